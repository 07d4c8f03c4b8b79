/*
 * Moves and checks the register images of the current recorder: copies between the core images and
 * the link's receive buffer, builds the update block that a settings write sends, compares written
 * and read-back settings, stamps clock bytes, tests the recorder's ID and clock, and derives the
 * clock drift of a finished measurement. Every routine reads the model and firmware from
 * Core().CurrentLogger. Many of them work on Link().ReceiveBuffer, so a caller fills the buffer by
 * a link exchange before a check and fills it by a copy before a write. Image access runs inside
 * DecodeImage under a label that names the step, and the per-type choices come from the type
 * tables and from two ordered clock-byte rule lists.
 */
#include "sequences/recorder_checks.h"

#include "core/images/bcd_codec.h"
#include "core/state/core_state.h"
#include "core/images/image_errors.h"
#include "core/util/kelvara_utils.h"
#include "core/state/link_state.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "link/device/link_object.h"
#include "link/download/memory_used.h"
#include "link/exchange/command_exchange.h"
#include "sequences/battery_estimate.h"
#include "sequences/sequence_state.h"

#include <algorithm>
#include <span>
#include <cmath>
#include <cstdlib>

namespace pelagon {

namespace {

// The heart-rate update block: registers 16..132, then the tail of the image.
constexpr std::size_t HeartUpdateBlockLength = 117;
// Register 201 onward is the image tail; an image of 256 registers has a 56-register tail, sent
// after the 117-register block.
constexpr RegisterImage::Register HeartImageTail = 201;
// The first heart-rate recorders write a shorter settings block.
constexpr std::uint8_t OldHeartFirmware = 7;
constexpr std::size_t OldHeartWriteLength = 117;

// The information-image length in the model-table row of the current recorder's type; every
// whole-image copy and the comparison run over registers 1 up to this length.
std::size_t ImageLength()
{
    return RecorderTypes[Core().CurrentLogger.Model].RIDLength;
}

// Every range is checked before the first byte moves.
void CopyRegisters(const QString &what, const RegisterImage &from, RegisterImage::Register fromFirst,
                   RegisterImage &to, RegisterImage::Register toFirst, std::size_t count)
{
    DecodeImage(what, [&] {
        const auto source = from.Range(fromFirst, count);
        const auto target = to.Range(toFirst, count);
        std::copy(source.begin(), source.end(), target.begin());
    });
}

// True for the types whose longer image is sent in two pieces: the heart-rate type from firmware
// 7, the heart-rate RF type and the sarvo HRT type. The same test makes the comparison skip
// registers 205..207.
bool HeartUpdateBlock(const TCurrentLogger &logger)
{
    return (logger.Model == TesselHeartNr && logger.FirmwareVersion >= 7) || logger.Model == TesselHeartRFnr
           || logger.Model == TesselSarvoHRTnr;
}

// Error box for a bad measurement start; DecodeMeasurementStart may show it more than once for one
// decode.
void ShowStartError(const QString &text)
{
    ShowLoggedFailure(text, QString(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

} // namespace

// Runs right after the recorder's image has been read into the receive buffer; byte 1 of the
// buffer becomes register 1 of ReadBackImage.
void CopyLinkBufferToRecorderImage()
{
    CopyRegisters(QStringLiteral("Copy of the link buffer to the read-back image"), Link().ReceiveBuffer, 1,
                  Core().ReadBackImage, 1, ImageLength());
}

// Overwrites buffer bytes 1..image length, so anything received there earlier is lost.
void CopyNewImageToLinkBuffer()
{
    CopyRegisters(QStringLiteral("Copy of the new settings to the link buffer"), Core().NewSettingsImage, 1,
                  Link().ReceiveBuffer, 1, ImageLength());
}

void CopyRidImageToNewImage()
{
    CopyRegisters(QStringLiteral("Copy of the RID image to the new settings"), Core().RidImage, 1,
                  Core().NewSettingsImage, 1, ImageLength());
}

void CopyRecorderImageToNewImage()
{
    CopyRegisters(QStringLiteral("Copy of the read-back image to the new settings"), Core().ReadBackImage, 1,
                  Core().NewSettingsImage, 1, ImageLength());
}

void CopyRbdImageToNewImage()
{
    CopyRegisters(QStringLiteral("Copy of the RBD image to the new settings"), Core().RbdImage, 1,
                  Core().NewSettingsImage, 1, ImageLength());
}

void CopyUpdateBlockToLinkBuffer()
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    const RegisterImage &image = Core().NewSettingsImage;
    RegisterImage &buffer = Link().ReceiveBuffer;
    const QString what = QStringLiteral("Update block of the new settings");
    // Type 32 starts its block one register earlier, at 15; every other type starts at 16.
    const RegisterImage::Register first = logger.Model == PTQuorvanNr ? 15 : 16;

    // Types outside the heart-rate rule send one contiguous run of the type's write length, placed
    // from buffer byte 1.
    if (!HeartUpdateBlock(logger)) {
        CopyRegisters(what, image, first, buffer, 1, RecorderTypes[logger.Model].WriteLength);
        return;
    }
    const std::size_t length = ImageLength();
    // Registers 201..length: with a length of 256 the tail is 56 registers and the buffer fills
    // bytes 1..173. Images shorter than 201 registers send no tail.
    const std::size_t tail = length >= std::size_t(HeartImageTail) ? length - HeartImageTail + 1 : 0;
    DecodeImage(what, [&] {
        // Check both parts before either is copied.
        image.Range(HeartImageTail, tail);
        buffer.Range(1, HeartUpdateBlockLength + tail);
    });
    // The pieces land back to back: the block at bytes 1..117, the tail from byte 118.
    CopyRegisters(what, image, first, buffer, 1, HeartUpdateBlockLength);
    CopyRegisters(what, image, HeartImageTail, buffer, HeartUpdateBlockLength + 1, tail);
}

bool WriteSettingsBlock()
{
    const CoreState &core = Core();
    const TCurrentLogger &logger = core.CurrentLogger;
    const TLoggerType type = logger.Model;
    const TRec &row = RecorderTypes[type];
    // The buffer must hold the block before any send command reads it.
    CopyUpdateBlockToLinkBuffer();
    if (type == TesselSarvoNr && core.TesselSarvoFirstSeries)
        return SendCommandWriteEchoed(row.SettingsWriteCommand, row.WriteLength, 2, true);
    if (TrimTypes[type] && logger.FirmwareVersion >= 1) {
        // Heart-rate firmware below 7 sends 117 bytes instead of the row's write length; the other
        // trim types use the row's length.
        const std::size_t length =
            type == TesselHeartNr && logger.FirmwareVersion < OldHeartFirmware ? OldHeartWriteLength : row.WriteLength;
        return SendCommandWriteAcknowledged(row.SettingsWriteCommand, length, 1);
    }
    return SendCommandWriteAcknowledged(row.SettingsWriteCommand, row.WriteLength, 2);
}

bool CompareNewWithRecorderImage()
{
    const CoreState &core = Core();
    const TCurrentLogger &logger = core.CurrentLogger;
    std::uint16_t &mismatch = Sequences().CompareMismatchRegister;
    // Reset before the decode, so a full match, or a decode that throws, leaves 0 and not a
    // register from an earlier comparison.
    mismatch = 0;

    std::size_t last = ImageLength();
    bool skipHeartBlock = false;
    if (HeartUpdateBlock(logger))
        skipHeartBlock = true;
    else if (SoundTypes[logger.Model])
        last = 319;

    return DecodeImage(QStringLiteral("Comparison of the new settings with the read-back image"), [&] {
        const auto a = core.NewSettingsImage.Range(1, last);
        const auto b = core.ReadBackImage.Range(1, last);
        for (std::size_t n = 1; n <= last; ++n) {
            // Register 9 is never compared, so images that differ only at register 9 still count
            // as equal.
            if (n == 9 || (skipHeartBlock && n >= 205 && n <= 207))
                continue;
            if (a[n - 1] != b[n - 1]) {
                // Registers are 1-based and the spans 0-based, hence n - 1; a first difference at
                // register 12 stores 12 and ends the scan.
                mismatch = static_cast<std::uint16_t>(n);
                return false;
            }
        }
        return true;
    });
}

void PutPcClockIntoLinkBuffer()
{
    PutPcClockIntoLinkBuffer(Now());
}

void PutPcClockIntoLinkBuffer(TDateTime now)
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    const TLoggerType type = logger.Model;
    const std::uint8_t fw = logger.FirmwareVersion;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(now, year, month, day, hour, minute, second, msec);

    // Two-digit year in BCD: 2031 gives 0x31.
    std::uint8_t yearByte = IntToBCD(static_cast<std::uint16_t>(year % 100));
    // With a start date, the RF hulma below firmware 7 and the hulma with firmware 17 always get
    // BCD 2 as the year byte, whatever the PC year.
    if (logger.HasStartDate() && ((type == TesselHulmaRFNr && fw < 7) || (type == TesselHulmaNr && fw == 17)))
        yearByte = IntToBCD(2);
    // Older firmware, and the bird type below firmware 7, take the hour on a 12-hour clock through
    // Hour24ToHour12; the rest get 0..23.
    if (!logger.IsNewFirmware() || (type == TesselBirdNr && fw < 7))
        hour = Hour24ToHour12(hour);

    RegisterImage &buffer = Link().ReceiveBuffer;
    DecodeImage(QStringLiteral("PC clock in the link buffer"), [&] {
        // Example: 3 March 2031 at 14:05:09 on new firmware fills 0x03, 0x03, 0x31, 0x09, 0x05,
        // 0x14.
        const auto bytes = buffer.Range(1, 6);
        bytes[0] = IntToBCD(static_cast<std::uint16_t>(day));
        bytes[1] = IntToBCD(static_cast<std::uint16_t>(month));
        bytes[2] = yearByte;
        bytes[3] = IntToBCD(static_cast<std::uint16_t>(second));
        bytes[4] = IntToBCD(static_cast<std::uint16_t>(minute));
        bytes[5] = IntToBCD(static_cast<std::uint16_t>(hour));
    });
}

void SetStartDateTimeToNow()
{
    SetStartDateTimeToNow(Now());
}

void SetStartDateTimeToNow(TDateTime now)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(now, year, month, day, hour, minute, second, msec);
    // Unlike the link-buffer clock these registers are plain binary, not BCD: 2031 stores 31, and
    // the hour stays in 24-hour form for every firmware.
    DecodeImage(QStringLiteral("Start time of the new settings"), [&] {
        const auto registers = Core().NewSettingsImage.Range(18, 6);
        registers[0] = static_cast<std::uint8_t>(day);
        registers[1] = static_cast<std::uint8_t>(month);
        registers[2] = static_cast<std::uint8_t>(year % 100);
        registers[3] = static_cast<std::uint8_t>(second);
        registers[4] = static_cast<std::uint8_t>(minute);
        registers[5] = static_cast<std::uint8_t>(hour);
    });
}

void ClearRunStatusRegisters()
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    RegisterImage &image = Core().NewSettingsImage;
    RegisterImage::Register first = 32;
    RegisterImage::Register last = 39;
    // Default run-status range 32..39; type number 0 uses 30..41, and types 1, 30 and 35 use
    // 24..29.
    switch (TypeNumber(logger.Model)) {
    case 0: first = 30; last = 41; break;
    case 1: case 30: case 35: first = 24; last = 29; break;
    default: break;
    }
    // Registers 24..29 are also zeroed, but only when the recorder has no start date; for types 1,
    // 30 and 35 that range is cleared twice.
    const bool withStartDate = !logger.HasStartDate();
    DecodeImage(QStringLiteral("Run-status registers of the new settings"), [&] {
        const auto status = image.Range(first, std::size_t(last - first + 1));
        // An empty span fills nothing, so both fills can run unconditionally once both ranges have
        // been taken.
        const auto start = withStartDate ? image.Range(24, 6) : std::span<std::uint8_t>();
        std::fill(status.begin(), status.end(), 0);
        std::fill(start.begin(), start.end(), 0);
    });
}

bool TestRecorderId()
{
    const CoreState &core = Core();
    const TCurrentLogger &logger = core.CurrentLogger;
    const TLoggerType type = logger.Model;
    return DecodeImage(QStringLiteral("Recorder ID reply"), [&] {
        const auto reply = Link().ReceiveBuffer.Range(1, 4);
        // Serial from byte 3 (low) and byte 4 (high): 0x39 and 0x30 give 0x30 * 256 + 0x39 =
        // 12345.
        const int serial = reply[3] * 256 + reply[2];
        // Either of the two type codes listed for the type is accepted; any other code fails
        // before the serial is looked at.
        if (reply[0] != EpIdTypeCodes[0][type] && reply[0] != EpIdTypeCodes[1][type])
            return false;
        if (core.RecorderOnLine) {
            // Serials below 10000 are padded to four digits, so 42 reads "0042"; the type's file
            // ID letters go in front and the whole is upper-cased before the comparison.
            const QString text =
                serial < 10000 ? QStringLiteral("%1").arg(serial, 4, 10, QLatin1Char('0')) : QString::number(serial);
            return (TCurrentLogger::FileIDLetters(type, serial) + text).toUpper() == logger.RecorderID;
        }
        // Off line, the serial must equal the 16-bit word at register 4 of NewSettingsImage.
        return serial == core.NewSettingsImage.Word(4);
    });
}

void DecodeMeasurementStart(TDateTime &date, TDateTime &time)
{
    const RegisterImage &mid = Core().MidImage;
    DecodeImage(QStringLiteral("Measurement start of the MID image"), [&] {
        bool error = false;
        // A field outside its range takes a fallback (month and day 1, second and minute 0, hour
        // 12) and sets error, so one box at the end covers all such fields.
        auto checked = [&](int value, bool valid, int fallback) {
            if (valid)
                return value;
            error = true;
            return fallback;
        };
        // The year is not range-checked: any byte gives 2000..2255.
        const int year = mid[20] + 2000;
        const int month = checked(mid[19], mid[19] >= 1 && mid[19] <= 12, 1);
        const int day = checked(mid[18], mid[18] >= 1 && mid[18] <= 31, 1);
        const int second = checked(mid[21], mid[21] <= 59, 0);
        const int minute = checked(mid[22], mid[22] <= 59, 0);
        const int hour = checked(mid[23], mid[23] <= 23, 12);

        // Day and month can each pass their own checks yet form no date, such as 31 April; the
        // date box then appears and 1 January 2000 is used.
        if (!TryEncodeDate(year, month, day, date)) {
            ShowStartError(QStringLiteral("Error in recorder RID start date"));
            date = EncodeDate(2000, 1, 1);
        }
        if (!TryEncodeTime(hour, minute, second, 0, time)) {
            ShowStartError(QStringLiteral("Error in recorder RID start time"));
            time = TDateTime(0);
        }
        if (error)
            ShowStartError(QStringLiteral("Error in recorder RID start time"));
    });
}

void CalcRecorderClockDrift()
{
    SequenceState &seq = Sequences();
    // The results are reset first, so an exception thrown later leaves the drift invalid with both
    // texts at "0".
    seq.ClockDriftValid = false;
    seq.ClockDriftSecText = QStringLiteral("0");
    seq.ClockDriftPpmText = QStringLiteral("0");

    CoreState &core = Core();
    LinkState &link = Link();
    TDateTime date, time;
    DecodeMeasurementStart(date, time);
    // The start as whole seconds: the TDateTime day count plus the time fraction, times 86400,
    // rounded.
    const auto startSeconds = static_cast<std::int64_t>(std::nearbyint((static_cast<long double>(date.value) + time.value) * 86400));

    // The measurement's .MED listing must load; a failed load only makes the drift invalid.
    const bool listed = MainWindow().LoadListingImage(link.MeasurementBaseName + QStringLiteral(".MED"));
    // A clock that could not be read is no reading to measure a drift from.
    const bool clockRead = link.CurrentClockRecord.Valid == 1;
    bool valid = DecodeImage(QStringLiteral("Clock drift"), [&] {
        // Also required: MidImage register 45 equal to 0 and ListingImage register 47 equal to 7.
        return listed && clockRead && core.MidImage[45] == 0 && core.ListingImage[47] == 7 && !ExtraMeasurementTaken();
    });

    std::int64_t drift = 0;
    std::int64_t pcSeconds = 0;
    if (valid) {
        // The recorder's run counter and the unit of its clock, from the
        // registers read at the connection.
        std::int64_t counter = 0;
        std::uint8_t unit = 0;
        DecodeImage(QStringLiteral("Clock drift"), [&] {
            const RegisterImage &buffer = link.ReceiveBuffer;
            // Registers 33..39: the word from 33 (low) and 34 (high), single bytes at 35 and 36,
            // the flags at 39.
            const auto registers = buffer.Range(33, 7);
            const std::uint8_t flags = registers[6];
            const std::int64_t word = registers[1] * 256 + registers[0];
            // The flag bits choose the parts added to the counter: bit 0 adds register 36; new
            // firmware adds the word on bit 1; older firmware adds register 35 on bit 1 and the
            // word on bit 2.
            if (flags & 0x01)
                counter += registers[3];
            if (core.CurrentLogger.IsNewFirmware()) {
                if (flags & 0x02)
                    counter += word;
            } else {
                if (flags & 0x02)
                    counter += registers[2];
                if (flags & 0x04)
                    counter += word;
            }
            unit = buffer[46];
        });

        // Fills BatteryCalcResult.EndTime, whose seconds start the drift sum below.
        CalcBatteryAndMemoryUsage(2);
        const long double end = core.BatteryCalcResult.EndTime.value;
        const long double pc = link.CurrentClockRecord.PCTime.value;
        // The PC time is rounded to the recorder's clock unit: unit 2 gives whole minutes, so
        // 10:00:40 becomes 10:01:00; units 4 and 6 give whole hours.
        switch (unit) {
        case 1: pcSeconds = static_cast<std::int64_t>(std::nearbyint(pc * 86400)); break;
        case 2: pcSeconds = static_cast<std::int64_t>(std::nearbyint(pc * 1440)) * 60; break;
        case 4: case 6: pcSeconds = static_cast<std::int64_t>(std::nearbyint(pc * 24)) * 3600; break;
        // A clock unit it does not know leaves no PC time to set against the
        // recorder's: the difference would be the end date itself.
        default: valid = false; break;
        }
        if (valid)
            drift = static_cast<std::int64_t>(std::nearbyint(end * 86400)) + counter - pcSeconds;
    }
    // The span runs from the measurement start to the PC reading; a drift of 3 s over 864000 s (10
    // days) gives 3 ppm, because the integer division truncates 3.47.
    const std::int64_t span = std::llabs(pcSeconds - startSeconds);
    // A zero span gives 0 ppm instead of a division by zero; an invalid drift stays 0, and so does
    // its ppm.
    const std::int64_t ppm = span == 0 ? 0 : drift * 1000000 / span;

    seq.ClockDriftValid = valid;
    seq.ClockDriftSecText = QString::number(drift);
    seq.ClockDriftPpmText = QString::number(ppm);
}

} // namespace pelagon

namespace pelagon {

namespace {

// Type-0 recorders from this serial number on use the newer command forms.
constexpr int NewGenerationSerial = 550;
constexpr int ClockTestPauseMs = 500;
constexpr std::uint8_t ClockWriteCommand = 0x18;
constexpr std::uint8_t ClockReadCommand = 0x19;

// The clock control bytes: the first rule that matches the recorder gives
// the byte.
enum class TClockFirmware : std::uint8_t { Any, New, NewOnCable, NewOnBox };

// One row of a rule list: the types it covers, a firmware window FirmwareFrom <= fw <
// FirmwareBelow (255 means no upper bound), a firmware condition, and the byte it yields.
struct TClockByteRule {
    TypeTable<bool> Types;
    std::uint8_t FirmwareFrom;
    std::uint8_t FirmwareBelow;
    TClockFirmware Firmware;
    std::uint8_t Value;
};

constexpr TypeTable<bool> AnyType = TypeSet("0-35");

// Types, FirmwareFrom, FirmwareBelow, Firmware, Value
constexpr std::array<TClockByteRule, 5> ClockByteARules{{
    {TypeSet("22"), 0, 6,   TClockFirmware::Any,        0x30},
    {TypeSet("22"), 6, 7,   TClockFirmware::Any,        0x20},
    {AnyType,       0, 255, TClockFirmware::NewOnBox,   0x20},
    {AnyType,       0, 255, TClockFirmware::NewOnCable, 0x30},
    {AnyType,       0, 255, TClockFirmware::Any,        0x06},
}};
constexpr std::array<TClockByteRule, 6> ClockByteBRules{{
    {TypeSet("32"),                      0, 255, TClockFirmware::Any, 0},
    {TypeSet("25, 31"),                  0, 255, TClockFirmware::Any, 0x28},
    {TypeUnion(TypeSet("15"), CableTypes), 0, 255, TClockFirmware::Any, 0x28},
    {TypeSet("22"),                      0, 6,   TClockFirmware::Any, 0x08},
    {AnyType,                            0, 255, TClockFirmware::New, 0},
    {AnyType,                            0, 255, TClockFirmware::Any, 0x20},
}};

// The lists are searched top down and the first match wins, so the type-specific rows must stay
// above the catch-all rows; type 22 with firmware 5 gets A = 0x30 from the first row even on new
// firmware.
bool RuleMatches(const TClockByteRule &rule, const TCurrentLogger &logger)
{
    const std::uint8_t fw = logger.FirmwareVersion;
    // Type and firmware window are checked before the firmware condition; a window of 6..7 matches
    // only firmware 6.
    if (!rule.Types[logger.Model] || fw < rule.FirmwareFrom || (rule.FirmwareBelow != 255 && fw >= rule.FirmwareBelow))
        return false;
    const bool cable = CableTypes[logger.Model];
    switch (rule.Firmware) {
    case TClockFirmware::Any: return true;
    case TClockFirmware::New: return logger.IsNewFirmware();
    case TClockFirmware::NewOnCable: return logger.IsNewFirmware() && cable;
    case TClockFirmware::NewOnBox: return logger.IsNewFirmware() && !cable;
    }
    return false;
}

bool OldCommandForms()
{
    // Only the Vostrel Orvi type with the link's OldRecorderFlag set uses the old command forms.
    return Core().CurrentLogger.Model == VostrelOrviNr && Link().OldRecorderFlag;
}

} // namespace

bool CompareBackupIdGeneration(QString &text, bool &oldCommandForms)
{
    // The backup serial is the word at register 4 of NewSettingsImage; the recorder serial comes
    // from receive-buffer bytes 3 (low) and 4 (high) of the ID reply.
    const int backup = DecodeImage(QStringLiteral("Serial number of the backup image"),
                                   [] { return int(Core().NewSettingsImage.Word(4)); });
    const int recorder = DecodeImage(QStringLiteral("Recorder ID reply"), [] {
        const RegisterImage &reply = Link().ReceiveBuffer;
        return reply[4] * 256 + reply[3];
    });
    // A recorder at 420 with a backup at 600 is New/Old: the backup takes the new forms, so
    // oldCommandForms becomes false.
    if (recorder < NewGenerationSerial && backup >= NewGenerationSerial) {
        text = QStringLiteral("The RBD-ID/Recorder-ID are New/Old types");
        oldCommandForms = false;
        return false;
    }
    if (recorder >= NewGenerationSerial && backup < NewGenerationSerial) {
        text = QStringLiteral("The RBD-ID/Recorder-ID are Old/New types");
        oldCommandForms = true;
        return false;
    }
    text = QStringLiteral("----------------------");
    return true;
}

std::array<std::uint8_t, 2> ClockTestControlBytes()
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    // Returns the Value of the first matching rule, or 0 when none matches.
    auto first = [&](std::span<const TClockByteRule> rules) {
        for (const TClockByteRule &rule : rules)
            if (RuleMatches(rule, logger))
                return rule.Value;
        return std::uint8_t(0);
    };
    return {first(ClockByteARules), first(ClockByteBRules)};
}

int TestRecorderClock(const TLineCallback &addLine, const TLineCallback &replaceLastLine)
{
    const auto [a, b] = ClockTestControlBytes();
    addLine(QStringLiteral("Testing CLK-Write"));

    RegisterImage &buffer = Link().ReceiveBuffer;
    // Structured bindings are captured by name: clang 14 cannot capture them implicitly.
    DecodeImage(QStringLiteral("Clock test bytes"), [&buffer, a = a, b = b] {
        buffer[1] = a;
        buffer[2] = b;
    });
    TDelay &delay = ComForm().Delay();
    delay.Wait(ClockTestPauseMs);
    // A failed write marks its line Fault and returns 1 without reading.
    if (!SendCommandWriteEchoed(ClockWriteCommand, 2, 1, !OldCommandForms())) {
        replaceLastLine(QStringLiteral("Testing CLK-Write \tFault"));
        return 1;
    }

    replaceLastLine(QStringLiteral("Testing CLK-Write/Read"));
    delay.Wait(ClockTestPauseMs);
    // Old command forms read plainly; the other forms read through the acknowledged read.
    const bool read = OldCommandForms() ? SendCommandReadData(ClockReadCommand, 2)
                                        : SendCommandAckReadData(ClockReadCommand, 2);
    if (!read) {
        replaceLastLine(QStringLiteral("Testing CLK-Write/Read \tFault"));
        return 1;
    }

    replaceLastLine(QStringLiteral("Testing CLK-Write/Read Compare"));
    // The first byte must come back exactly. For the second, only the bits set in B must be set: B
    // = 0x28 passes a reply of 0x2C but not 0x08, and B = 0 passes any byte.
    if (buffer[1] == a && (buffer[2] & b) == b) {
        replaceLastLine(QStringLiteral("Testing CLK-Write/Read Compare\tOK"));
        return 2;
    }
    // A mismatch leaves the Compare line with no verdict and returns 0.
    return 0;
}

void LoadQuorvanLimitsFromImage(const RegisterImage &image)
{
    if (Core().CurrentLogger.Model != PTQuorvanNr)
        return;
    std::array<std::uint16_t, 6> limits{};
    DecodeImage(QStringLiteral("Release limits of the Quorvan image"), [&] {
        // Words at 175, 177, … 185 fill limits 0..5; the settings take all six together, and only
        // after every read has succeeded.
        for (RegisterImage::Register i = 0; i < 6; ++i)
            limits[i] = image.Word(175 + 2 * i);
    });
    Sequences().QuorvanSettings.ReleaseLimits = limits;
}

} // namespace pelagon
