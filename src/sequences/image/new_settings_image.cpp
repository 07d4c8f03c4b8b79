/*
 * Fills a register image with the settings a new measurement sequence starts with, from the
 * sequence state and the current recorder's model and firmware. BuildNewSettingsImage edits an
 * image that already holds values: registers it does not write keep them, and some steps copy from
 * them. It runs its checks first, then the common registers. Next come the interval blocks, built
 * one way for the classic two-interval types and another for all other types. Last, the
 * type-specific blocks are added. Later steps overwrite registers 59 and 60 written by earlier
 * ones, so the order of the calls decides what those registers end up holding.
 */
#include "sequences/image/new_settings_image.h"

#include "core/groups/logger_group.h"
#include "core/images/bcd_codec.h"
#include "core/images/image_errors.h"
#include "core/images/interval_flags.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/state/core_state.h"
#include "platform/app_paths.h"
#include "sequences/image/new_settings_tables.h"
#include "sequences/sequence_state.h"

#include <QFile>

#include <algorithm>
#include <bit>
#include <cmath>

namespace pelagon {

namespace {

using Reg = RegisterImage::Register;

// How the interval registers are laid out. Coded applies from the model's IntervalFlagsVersion
// upward and takes precedence over IsNewFirmware.
enum class TFirmwareClass { Old, New, Coded };

TFirmwareClass FirmwareClass(const TCurrentLogger &logger)
{
    if (logger.FirmwareVersion >= IntervalFlagsVersion[logger.Model])
        return TFirmwareClass::Coded;
    // Below the coded version, IsNewFirmware picks between the packed-minutes layout (New) and the
    // one-byte-per-unit layout (Old).
    return logger.IsNewFirmware() ? TFirmwareClass::New : TFirmwareClass::Old;
}

// Keeps only the lowest byte, so 300 becomes 44.
std::uint8_t Low(std::uint32_t value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

// Little-endian 16-bit store: 1500 (0x05DC) puts 0xDC at n and 0x05 at n+1. Bits above 16 are
// dropped.
void PutWord(RegisterImage &image, Reg n, std::uint32_t value)
{
    image[n] = Low(value);
    image[n + 1] = Low(value >> 8);
}

// Both ends are inclusive: Fill(image, 51, 54, 0) clears four registers.
void Fill(RegisterImage &image, Reg first, Reg last, std::uint8_t value)
{
    for (Reg n = first; n <= last; ++n)
        image[n] = value;
}

// Registers the logic recorders keep their factory level in.
Reg FactoryLogicLevelRegister(TLoggerType type)
{
    switch (TypeNumber(type)) {
    case 9: return 324;
    case 10: return 654;
    case 14: return 334;
    // 0 means the type has no factory level register. HighestRegister relies on this to skip the
    // type.
    default: return 0;
    }
}

// The heart types whose image carries the filter block at 201, which pushes the highest register
// to 229.
bool HeartFilterBlock(const TCurrentLogger &logger)
{
    return logger.Model == TesselHeartRFnr || logger.Model == TesselSarvoHRTnr
           || (logger.Model == TesselHeartNr && logger.FirmwareVersion >= 7);
}

// The highest register the build writes or reads for the recorder.
Reg HighestRegister(const TCurrentLogger &logger)
{
    const TLoggerType type = logger.Model;
    // Each later match overrides the earlier one, except that TarnelTx and the logic types only
    // ever raise the limit.
    Reg last = 128;
    if (type == TesselGPSNr)
        last = 193;
    if (HeartFilterBlock(logger))
        last = 229;
    if (type == PTQuorvanNr)
        last = 276;
    if (type == TarnelTxNr)
        last = std::max<Reg>(last, 153);
    if (const Reg factory = FactoryLogicLevelRegister(type))
        last = std::max<Reg>(last, factory + 1);
    return last;
}

bool FlagApplies(const TIntervalFlagBit &bit, const TCurrentLogger &logger, TFirmwareClass firmware,
                 bool secondaryInterval)
{
    // Bits tied to a secondary interval apply only when the recorder has one. All other bits apply
    // only when their type mask includes the model.
    if (bit.WithSecondaryInterval ? !secondaryInterval : !bit.Types[logger.Model])
        return false;
    if (logger.FirmwareVersion < bit.MinFirmware)
        return false;
    switch (bit.Firmware) {
    case TFlagFirmware::Any: return true;
    case TFlagFirmware::NotCoded: return firmware != TFirmwareClass::Coded;
    case TFlagFirmware::Coded: return firmware == TFirmwareClass::Coded;
    case TFlagFirmware::StartDate: return logger.HasStartDate();
    }
    // Reached only for a Firmware value outside the four cases.
    return false;
}

std::uint8_t UnitBits(std::uint32_t h, std::uint32_t m, std::uint32_t s, TFirmwareClass firmware)
{
    // Seconds take precedence: any seconds give 1, whatever hours and minutes hold.
    if (s > 0)
        return 1;
    if (firmware != TFirmwareClass::Old)
        return (h > 0 || m > 0) ? 2 : 0;
    // Old firmware gives hours and minutes bits of their own: 1 h 30 min 0 s gives 6 on Old and 2
    // on New or Coded. An all-zero interval gives 0.
    return static_cast<std::uint8_t>((m > 0 ? 2 : 0) | (h > 0 ? 4 : 0));
}

std::uint8_t FlagByte(const TIntervalFlagInputs &inputs, std::uint32_t h, std::uint32_t m, std::uint32_t s)
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    const TFirmwareClass firmware = FirmwareClass(logger);
    const bool secondaryInterval = HasSecondaryInterval();
    std::uint8_t flags = UnitBits(h, m, s, firmware);
    // Each table bit names the input member it depends on. It is ORed in only when that input is
    // set and FlagApplies accepts the bit for this recorder and firmware.
    for (const TIntervalFlagBit &bit : IntervalFlagBits)
        if (inputs.*bit.Input && FlagApplies(bit, logger, firmware, secondaryInterval))
            flags |= bit.Bits;
    return flags;
}

void SetBurst(TIntervalFlagInputs &inputs, bool x5, bool x10, bool x15)
{
    // At most one burst multiple is set, with 5x before 10x before 15x. For example, 10x and 15x
    // both chosen give only Burst10.
    inputs.Burst5 = x5;
    inputs.Burst10 = !x5 && x10;
    inputs.Burst15 = !x5 && !x10 && x15;
}

TIntervalFlagInputs SingleFlagInputs()
{
    const SequenceState &seq = Sequences();
    const TSequenceSettings &s = seq.Nms.Settings;
    const TSingleIntervalOptions &o = seq.Nms.Options;
    TIntervalFlagInputs in;
    in.GpsPrimary = s.GpsPrimary;
    // SinglePrimary 0 means no secondary, and 2 makes the secondary primary. GpsDoSpecial 1 means
    // once, and GpsAfterGood 1 and 2 select swap or cancel.
    in.SecondaryChosen = s.SinglePrimary > 0;
    in.SecondaryPrimary = s.SinglePrimary == 2;
    in.GpsSpecial = s.GpsDoSpecial > 0;
    in.GpsSpecialOnce = s.GpsDoSpecial == 1;
    in.GpsSwapAfterGood = s.GpsAfterGood == 1;
    in.GpsCancelAfterGood = s.GpsAfterGood == 2;
    // The blink setting comes from a different dialog depending on the type number. Other types
    // leave Blink false.
    switch (TypeNumber(Core().CurrentLogger.Model)) {
    case 24: case 27: in.Blink = o.RfBlink; break;
    case 33: in.Blink = seq.TarnelTx.Blink; break;
    case 32: in.Blink = seq.QuorvanSettings.Blink; break;
    case 23: case 26: case 29: in.Blink = o.MeasurementBlink; break;
    default: break;
    }
    in.HeartSaveBuffer = o.HeartSaveBuffer;
    in.HeartRf = o.HeartRfOn;
    in.HeartExtra = o.HeartExtraMeasurements;
    in.UnfilteredAcc = o.UnfilteredAcc;
    in.TiltBurst = o.BurstOn;
    in.DepthBurst = o.BurstOn;
    SetBurst(in, o.Burst5x, o.Burst10x, o.Burst15x);
    in.BurstBlink = o.BurstBlink;
    return in;
}

TIntervalFlagInputs RowFlagInputs(std::size_t k)
{
    const SequenceState &seq = Sequences();
    const TSequenceSettings &s = seq.Nms.Settings;
    const TSingleIntervalOptions &o = seq.Nms.Options;
    const TIntervalRow &row = s.IntervalRows[k];
    TIntervalFlagInputs in;
    // The same mapping as SingleFlagInputs, taken from row k's per-row arrays. Heart RF is on when
    // either the global option or the row asks for it.
    in.GpsPrimary = s.MgpsPrimary[k] != 0;
    in.SecondaryChosen = s.IntervalPrimary[k] > 0;
    in.SecondaryPrimary = s.IntervalPrimary[k] == 2;
    in.GpsSpecial = s.MgpsSpecial[k] > 0;
    in.GpsSpecialOnce = s.MgpsSpecial[k] == 1;
    in.GpsSwapAfterGood = s.MgpsAfterGood[k] == 1;
    in.GpsCancelAfterGood = s.MgpsAfterGood[k] == 2;
    in.Blink = row.Dbl;
    in.HeartSaveBuffer = row.Dsb;
    in.HeartRf = o.HeartRfOn || row.Drf;
    in.HeartExtra = o.HeartExtraMeasurements;
    in.UnfilteredAcc = row.Dacc;
    in.TiltBurst = row.DB5;
    in.DepthBurst = row.DB10;
    SetBurst(in, row.DB5, row.DB10, row.DB15);
    return in;
}

// Registers +1..+4 of a row block: the interval and its secondary counter.
void PutInterval(RegisterImage &image, Reg block, std::uint32_t h, std::uint32_t m, std::uint32_t s,
                 std::uint32_t g, bool withSecondary, bool single)
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    const TLoggerType type = logger.Model;
    switch (FirmwareClass(logger)) {
    case TFirmwareClass::Coded: {
        if (h > 0 || m > 0) {
            // Coded: a nonzero hours or minutes value is stored as total minutes, so 2 h 15 min
            // gives 135, and seconds are not written. Otherwise the seconds go in +1 with +2
            // cleared.
            PutWord(image, block + 1, h * 60 + m);
        } else {
            image[block + 1] = Low(s);
            image[block + 2] = 0;
        }
        const bool heartCoding = HeartRateTypes[type] || (type == TarnelTxNr && single);
        image[block + 3] = heartCoding ? 0x21 : 0;
        // In the coded layout the secondary count is written whether or not withSecondary is set.
        image[block + 4] = Low(g);
        break;
    }
    case TFirmwareClass::New:
        // New: minutes word in +1 and +2, then the secondary count (or 0) and the seconds. Old:
        // hours, count, minutes and seconds, one byte each. Values above 255 keep only their low
        // byte.
        PutWord(image, block + 1, h * 60 + m);
        image[block + 3] = withSecondary ? Low(g) : 0;
        image[block + 4] = Low(s);
        break;
    case TFirmwareClass::Old:
        image[block + 1] = Low(h);
        image[block + 2] = withSecondary ? Low(g) : 0;
        image[block + 3] = Low(m);
        image[block + 4] = Low(s);
        break;
    }
}

void PutSpecialInterval(RegisterImage &image)
{
    const auto &special = SequenceSettings().GpsSpecialInterval;
    const std::uint16_t h = special[0], m = special[1], s = special[2];
    // Clears the whole GPS area first, so the callers must write their correction bytes after this
    // call.
    Fill(image, 133, 193, 0);
    // Same unit bits as the Old layout: 0 h 10 min 0 s gives 2.
    image[165] = static_cast<std::uint8_t>(s > 0 ? 1 : ((m > 0 ? 2 : 0) | (h > 0 ? 4 : 0)));
    image[166] = Low(h);
    image[167] = 0;
    image[168] = Low(m);
    image[169] = Low(s);
    PutWord(image, 170, special[3]);
}

void PutLogicLevel(RegisterImage &image)
{
    const TLoggerType type = Core().CurrentLogger.Model;
    const TLogicLevelSetting &logic = Sequences().LogicLevel;
    if (logic.Change) {
        const std::uint16_t value = LogicLevelRegisterValue(logic.Value, logic.Resolution, logic.Offset);
        // The computed level is stored high byte first in 59, the reverse of PutWord's order.
        image[59] = static_cast<std::uint8_t>(value >> 8);
        image[60] = Low(value);
        return;
    }
    const Reg factory = FactoryLogicLevelRegister(type);
    // With no change requested, the recorder's own factory level is copied from the registers the
    // image already holds, and register 32 is cleared.
    image[59] = image[factory];
    image[60] = image[factory + 1];
    image[32] = 0;
}

void PutTypeRegisters(RegisterImage &image)
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    const TLoggerType type = logger.Model;
    // The checks run in sequence, and each later match overwrites 59 and 60. An RF type therefore
    // always ends with 20 and the group radio slot, whatever an earlier case wrote.
    if (LogicTypes[type])
        PutLogicLevel(image);
    if (logger.IsTiltType() || type == TesselCompassNr) {
        image[59] = 250;
        image[60] = 1;
    }
    if (type == TesselSonicNr && logger.FirmwareVersion > 6) {
        image[59] = 0;
        image[60] = Sequences().Nms.Options.LevelReference;
    }
    if (type == TesselBirdNr) {
        image[59] = 0;
        image[60] = 80;
    }
    if (RFTypes[type]) {
        image[59] = 20;
        image[60] = Sequences().LastGroupRadioSlot;
    }
}

void PutHeartFilter(RegisterImage &image)
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    if (!HeartFilterBlock(logger))
        return;
    const TLoggerType type = logger.Model;
    const std::uint8_t fw = logger.FirmwareVersion;
    const bool tableA =
        (type == TesselHeartNr && fw > 10) || (type == TesselSarvoHRTnr && fw > 2) || type == TesselHeartRFnr;
    // Out-of-range filter choices are clamped, so 0 selects row 1 and 15 selects row 10.
    const std::size_t choice = std::clamp<std::size_t>(Sequences().Nms.Options.HeartFilter, 1, 10);
    const THeartFilterRow &row = (tableA ? HeartFilterTableA : HeartFilterTableB)[choice - 1];
    // The chosen row is copied into registers 201 onward, which the range check sized through
    // HeartFilterBlock.
    std::copy(row.begin(), row.end(), image.Range(201, row.size()).begin());
}

} // namespace

std::uint16_t LogicLevelRegisterValue(std::int32_t value, std::uint32_t resolution, std::int32_t offset)
{
    // Throws rather than dividing by zero.
    if (resolution == 0)
        throw ENewSettingsImage(QStringLiteral(
            "The logic level cannot be set: the recorder's logic resolution is 0.\rCheck its calibration constants."));
    // 64-bit arithmetic keeps value*100 from overflowing. Division truncates: value 5, resolution
    // 20 and offset 100 give 500/20 + 100 = 125. Any result outside 0..65535 is refused.
    const std::int64_t level = std::int64_t(value) * 100 / resolution + offset;
    if (level < 0 || level > 0xFFFF)
        throw ENewSettingsImage(QStringLiteral("The logic level %1 is out of this recorder's range (register value %2).")
                                    .arg(value)
                                    .arg(level));
    return static_cast<std::uint16_t>(level);
}

QString ArgosOrbitalPath()
{
    const QString &file = Sequences().ArgosOrbitalFile;
    // With no file chosen, the default file in the program folder is used.
    return file.isEmpty() ? ProgramFolder() + QStringLiteral("/ArgosOrbital.bin") : file;
}

QByteArray LoadArgosOrbital()
{
    const QString path = ArgosOrbitalPath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ENewSettingsImage(QStringLiteral("The Argos orbit data file %1 cannot be read: %2")
                                    .arg(path, file.errorString()));
    // Asks for one byte more than needed, so a longer file fails the size check as well as a
    // shorter one. The message reports the file's real size.
    const QByteArray bytes = file.read(ArgosOrbitalLength + 1);
    if (std::size_t(bytes.size()) != ArgosOrbitalLength || !file.atEnd())
        throw ENewSettingsImage(QStringLiteral("The Argos orbit data file %1 must hold %2 bytes; it holds %3.")
                                    .arg(path)
                                    .arg(ArgosOrbitalLength)
                                    .arg(file.size()));
    return bytes;
}

void BuildNewSettingsImage()
{
    BuildNewSettingsImage(Core().NewSettingsImage);
}

void ResetRunRegisters(RegisterImage &image, TLoggerType type)
{
    const TRec &row = RecorderTypes[type];
    // A zero StatusRegister in the type row means the type has neither a status nor a start
    // register to reset.
    if (row.StatusRegister != 0) {
        image[row.StatusRegister] = 0;
        image[row.StartRegister] = row.StartValue;
    }
    image[57] = 0;
    image[58] = 0;
    image[39] = 0;
}

void BuildNewSettingsImage(RegisterImage &image)
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    const TLoggerType type = logger.Model;
    const std::uint8_t fw = logger.FirmwareVersion;
    const TRec &row = RecorderTypes[type];
    SequenceState &seq = Sequences();
    const TSequenceSettings &settings = seq.Nms.Settings;

    // Everything that can refuse the build does so before a register moves.
    DecodeImage(QStringLiteral("New settings image"), [&] { image.Range(1, HighestRegister(logger)); });
    // Called only for its exceptions; the value itself is recomputed later by PutLogicLevel.
    if (LogicTypes[type] && seq.LogicLevel.Change)
        LogicLevelRegisterValue(seq.LogicLevel.Value, seq.LogicLevel.Resolution, seq.LogicLevel.Offset);
    QByteArray orbital;
    // The orbit file is read here, before any register is written, so a missing or wrong-sized
    // file leaves the image as it was.
    if (type == PTQuorvanNr)
        orbital = LoadArgosOrbital();

    // Sequence number as a little-endian word in 43 and 44.
    PutWord(image, 43, seq.NewSequenceNumber);
    image[45] = 0;
    image[47] = 0;
    image[48] = 0;
    image[49] = row.Reg49Default;
    // Firmware exceptions override the type's default for register 49, set just before.
    if (type == TesselCTDNr && fw < 8)
        image[49] = 1;
    if (type == TesselMagneticNr && fw < 5)
        image[49] = 2;
    // 51 is cleared here for USB types, but both interval builders write 51 again.
    image[50] = (type == VostrelQVnr && fw == 1) ? 0x8E : row.Reg50Default;
    if (UsbTypes[type])
        image[51] = 0;
    ResetRunRegisters(image, type);
    image[56] = UsbTypes[type] ? 20 : 29;
    image[61] = 6;
    // Only the low bytes of the single interval's hours and minutes go here, in either interval
    // mode.
    image[62] = Low(settings.SingleInterval[0]);
    image[63] = 0;
    image[64] = Low(settings.SingleInterval[1]);
    image[65] = 0;

    // Classic types get two 8-register blocks. All others get seven 7-register blocks, written by
    // BuildIntervalBlocks together with the type and heart-filter registers.
    if (ClassicVostrelTypes[type])
        BuildTwoIntervalBlock(image);
    else
        BuildIntervalBlocks(image);

    if (type == PTQuorvanNr) {
        BuildQuorvanBlock(image);
        // The orbit data goes after the Quorvan block, which ends at register 194.
        std::copy(orbital.begin(), orbital.end(), image.Range(195, ArgosOrbitalLength).begin());
    }
    // Runs last, so its values in 59 and 60 replace those from PutTypeRegisters.
    if (type == TarnelTxNr)
        BuildTarnelTxBlock(image);
}

void BuildTwoIntervalBlock(RegisterImage &image)
{
    const SequenceState &seq = Sequences();
    const TSequenceSettings &s = seq.Nms.Settings;
    image[51] = 0;
    image[52] = 2;
    image[55] = 16;
    image[59] = 0;
    image[60] = 3;

    std::array<std::array<std::uint32_t, 4>, 2> intervals{};
    // In multi mode each interval takes hours, minutes, seconds and count from TwoIntervals. In
    // single mode both share the single interval and differ only in the counts taken from the NMS
    // file.
    if (s.MultiIntervalMode) {
        intervals[0] = {s.TwoIntervals[0], s.TwoIntervals[1], s.TwoIntervals[2], s.TwoIntervals[3]};
        intervals[1] = {s.TwoIntervals[4], s.TwoIntervals[5], s.TwoIntervals[6], s.TwoIntervals[7]};
    } else {
        const auto &i = s.SingleInterval;
        intervals[0] = {i[0], i[1], i[2], seq.Nms.File.NmsFileInterval1[3]};
        intervals[1] = {i[0], i[1], i[2], seq.Nms.File.NmsFileInterval2[3]};
    }
    for (std::size_t k = 0; k < 2; ++k) {
        const auto [h, m, sec, count] = intervals[k];
        // Blocks start at 66 and 74: flag, hours, 0, minutes, seconds, then the count word in +5
        // and +6. Register +7 is left as it was.
        const Reg base = k == 0 ? 66 : 74;
        std::uint8_t flag = 0;
        if (sec > 0)
            flag = 1;
        else
            flag = static_cast<std::uint8_t>((m > 0 ? 2 : 0) | (h > 0 ? 4 : 0));
        image[base] = flag;
        image[base + 1] = Low(h);
        image[base + 2] = 0;
        image[base + 3] = Low(m);
        image[base + 4] = Low(sec);
        PutWord(image, base + 5, count);
    }
}

void BuildIntervalBlocks(RegisterImage &image)
{
    SequenceState &seq = Sequences();
    TSequenceSettings &s = seq.Nms.Settings;
    const TCurrentLogger &logger = Core().CurrentLogger;
    const TLoggerType type = logger.Model;
    const bool secondaryInterval = HasSecondaryInterval();

    if (type == TarnelTxNr)
        s.SingleSecondaryCount = 0;
    Fill(image, 51, 54, 0);
    const bool sarvoFlag =
        (type == TesselSarvoNr && logger.FirmwareVersion >= 9) || type == TesselSarvoRNr;
    image[60] = sarvoFlag ? 1 : 0;
    // For GPS recorders, 59 and 60 hold the good-fix count and the digital filter.
    // PutTypeRegisters, called later, may overwrite them.
    if (type == TesselGPSNr) {
        image[59] = Low(static_cast<std::uint16_t>(s.GpsGood));
        image[60] = Low(s.GpsDigitalFilter);
    }

    if (!s.MultiIntervalMode) {
        const std::uint32_t h = s.SingleInterval[0], m = s.SingleInterval[1], sec = s.SingleInterval[2];
        const std::uint8_t flags = FlagByte(SingleFlagInputs(), h, m, sec);
        if (type == TesselGPSNr)
            PutGpsBlockSingle(image);
        const bool withSecondary =
            type == TesselGPSNr || type == TesselHulmaRFNr || type == TesselIrvaRFnr || secondaryInterval;
        // Single mode repeats the same flags and interval in all seven blocks, 66 to 114. Each
        // block's count word is 255,255, and the sequence registers 115 to 128 all point at 1.
        for (Reg k = 0; k < 7; ++k) {
            const Reg block = 66 + 7 * k;
            image[block] = flags;
            PutInterval(image, block, h, m, sec, s.SingleSecondaryCount, withSecondary, true);
            image[block + 5] = 255;
            image[block + 6] = 255;
        }
        Fill(image, 115, 128, 1);
    } else {
        for (std::size_t k = 0; k < 7; ++k) {
            const TIntervalRow &row = s.IntervalRows[k];
            const Reg block = 66 + 7 * static_cast<Reg>(k);
            image[block] = FlagByte(RowFlagInputs(k), row.Dh, row.Dm, row.Ds);
            // In multi mode the secondary counter is written only when the recorder has a
            // secondary interval and this row chose one, or for GPS recorders.
            const bool withSecondary = type == TesselGPSNr || (secondaryInterval && s.IntervalPrimary[k] > 0);
            PutInterval(image, block, row.Dh, row.Dm, row.Ds, row.Dg, withSecondary, false);
            PutWord(image, block + 5, row.Dn);
        }
        if (type == TesselGPSNr)
            PutGpsBlockMulti(image);
        // The 14 entries of the interval sequence go into registers 115 to 128.
        for (Reg i = 0; i < 14; ++i)
            image[115 + i] = s.IntervalSequence[i];
    }
    PutTypeRegisters(image);
    PutHeartFilter(image);
}

void PutGpsBlockSingle(RegisterImage &image)
{
    PutSpecialInterval(image);
    const auto &correction = SequenceSettings().GpsCorrection;
    // Four correction bytes at 133 to 136, written after PutSpecialInterval has cleared the area.
    for (Reg i = 0; i < 4; ++i)
        image[133 + i] = Low(correction[i]);
}

void PutGpsBlockMulti(RegisterImage &image)
{
    PutSpecialInterval(image);
    const auto &corrections = SequenceSettings().MgpsCorrection;
    // Seven rows of four corrections fill 133 to 160. These do not overlap the special interval at
    // 165 to 171.
    for (Reg k = 0; k < 7; ++k)
        for (Reg i = 0; i < 4; ++i)
            image[133 + 4 * k + i] = Low(corrections[k][i]);
}

void BuildQuorvanBlock(RegisterImage &image)
{
    const TQuorvanSettings &q = Sequences().QuorvanSettings;
    // A RunMode outside 0..2 leaves register 37 as it was.
    switch (q.RunMode) {
    case 0: image[37] = 1; break;
    case 1: image[37] = 16; break;
    case 2: image[37] = 32; break;
    default: break;
    }
    image[133] = q.TransmitMode;
    image[134] = q.TimeSlot;
    PutWord(image, 135, q.BulkStorageCount);
    // Years from 2000 upward are stored as two BCD digits, so 2024 gives 24. Smaller values are
    // taken as already offset.
    image[137] = IntToBCD(static_cast<std::uint16_t>(q.ReleaseYear >= 2000 ? q.ReleaseYear - 2000 : q.ReleaseYear));
    image[138] = IntToBCD(q.ReleaseMonth);
    image[139] = IntToBCD(q.ReleaseDay);
    image[140] = IntToBCD(q.ReleaseHour);
    image[141] = IntToBCD(q.ReleaseMinute);
    image[142] = 0;
    Fill(image, 143, 174, 0);
    // Outside production mode, registers 175 to 186 keep the values the image already held.
    if (Core().ProductionMode)
        for (Reg i = 0; i < 6; ++i)
            PutWord(image, 175 + 2 * i, q.ReleaseLimits[i]);
    const auto putFloat = [&](Reg n, float value) {
        // Only the magnitude is stored, because fabs drops the sign. Low half first: -12.5 gives
        // bits 0x41480000, so 187 and 188 hold 0 and 189 and 190 hold 0x48 and 0x41.
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(std::fabs(value));
        PutWord(image, n, bits & 0xFFFF);
        PutWord(image, n + 2, bits >> 16);
    };
    putFloat(187, q.ReleaseLatitude);
    putFloat(191, q.ReleaseLongitude);
}

void BuildTarnelTxBlock(RegisterImage &image)
{
    const TTarnelTxSequenceSettings &tx = Sequences().TarnelTx;
    const TLoggerGroup *group = TLoggerGroup::Current();
    image[59] = 10;
    // The size of the current group, or 1 when there is no group. Only the low byte is kept, so
    // 300 recorders give 44.
    image[60] = group ? Low(static_cast<std::uint32_t>(group->Count())) : 1;
    PutWord(image, 133, tx.Pulse.Pulse);
    PutWord(image, 135, tx.Pulse.PulseInterval);
    image[137] = Low(tx.Pulse.PackageInterval);
    image[138] = tx.TestTP ? 1 : 0;
    // Five BCD bytes of the transmission time fill registers 139 to 143.
    const std::array<std::uint8_t, 5> when = DateTimeToBCD(tx.TransmissionTime);
    std::copy(when.begin(), when.end(), image.Range(139, 5).begin());
    image[144] = 0;
    image[145] = 0xAB;
    image[146] = 0;
    image[147] = 0;
    image[148] = 0xAB;
    // Clears up to 153, the register HighestRegister guarantees for this type.
    Fill(image, 149, 153, 0);
}

void PutGpsPositionIntoImage()
{
    const TGpsOptionBlock &position = SequenceSettings().GpsPosition;
    RegisterImage &image = Core().NewSettingsImage;
    // Copies the position block into registers 25 onward of the core's new settings image. The
    // copy runs inside DecodeImage under its own label.
    DecodeImage(QStringLiteral("GPS position of the new settings"), [&] {
        std::copy(position.begin(), position.end(), image.Range(25, position.size()).begin());
    });
}

} // namespace pelagon
