/*
 * Works out how much of the recorder's memory holds data, in bytes, and how many measurements that
 * is, from address registers in the link's receive buffer, and stores both in the link state
 * through SetResult. ComputeMemoryUsed picks one of five formulas by recorder type;
 * ComputeMemoryUsedFromImage first copies a stored image's address registers into the receive
 * buffer and then takes the same path, except for PTQuorvan, which it computes directly. Most
 * formulas add one measurement when an extra measurement is valid, so LoadExtraMeasurements has to
 * run before them. Other functions set firmware, serial and identity flags from the RID or MID
 * image. Each step runs inside DecodeImage under a label.
 */
#include "link/download/memory_used.h"

#include "core/state/core_state.h"
#include "core/images/image_errors.h"
#include "core/state/link_state.h"
#include "core/services/main_window_services.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "link/device/link_messages.h"
#include "link/exchange/recorder_identification.h"

#include <cmath>

namespace pelagon {

namespace {


// Trunc(bytes / the type's bytes per measurement).
std::int64_t MeasurementsIn(std::int64_t bytes)
{
    // Divides in long double and truncates: 1000 bytes at 3 a measurement give 333. A size that is
    // zero, negative or NaN gives 0.
    const long double perMeasurement = BytesPerMeasurement[Core().CurrentLogger.Model];
    if (!(perMeasurement > 0))
        return 0;
    return static_cast<std::int64_t>(std::trunc(bytes / perMeasurement));
}

std::int32_t Clamp32(std::int64_t value)
{
    // Saturates instead of wrapping: 3000000000 becomes INT32_MAX.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

void SetResult(std::int64_t bytes, std::int64_t count)
{
    LinkState &link = Link();
    link.MemoryUsedBytes = Clamp32(bytes);
    link.MeasurementCount = Clamp32(count);
    // The text shows the clamped count, matching MeasurementCount.
    link.MeasurementCountText = QString::number(link.MeasurementCount);
}

// Bank, high and low address bytes from the receive buffer.
void ReadAddress()
{
    LinkState &link = Link();
    const auto address = link.ReceiveBuffer.Range(48, 3);
    link.AddressBank = address[0];
    link.AddressHigh = address[1];
    link.AddressLow = address[2];
}

bool TVariantWithoutOwnCapacity()
{
    return Core().CurrentLogger.IsTVariant() && Core().ModelNameSuffixIndex != 3;
}

void LoadExtraMeasurement(std::size_t index, RegisterImage::Register at)
{
    DecodeImage(QStringLiteral("Extra measurement in the RAM image"), [&] {
        LinkState &link = Link();
        const RegisterImage &buffer = link.ReceiveBuffer;
        const std::uint8_t status = buffer[RecorderTypes[Core().CurrentLogger.Model].StatusRegister];
        // Loads only when status bit 0x40 is set and no power-down was registered; otherwise the
        // slot keeps its old value, which ResetExtraMeasurements clears.
        if (!(status & 0x40) || link.PowerDownRegistered)
            return;
        const std::uint16_t value = buffer.Word(at);
        // Valid only strictly between 100 and 4000: 100 and 4000 themselves are not.
        link.ExtraMeasurements[index] = TExtraMeasurement{value, value > 100 && value < 4000};
    });
}

// Firmware version, serial number and the identification flags from a stored image.
void DeriveFlagsFromImage(const RegisterImage &image)
{
    image.Range(1, 11); // every register read below, before anything changes
    TCurrentLogger &logger = Core().CurrentLogger;
    logger.FirmwareVersion = image[9];
    Link().FirmwareVersionText = QString::number(logger.FirmwareVersion);
    logger.SetSerial(image.Word(4));
    // The recorder ID is rebuilt after the firmware version and serial are stored.
    logger.UpdateRecorderID();
    SetVariantFromSubType(image);
    SetMemoryVariantFlags(image);
    SetOldFirmwareFlags();
}

} // namespace

void ComputeMemoryUsedBanked()
{
    DecodeImage(QStringLiteral("Memory used"), [] {
        const CoreState &core = Core();
        const TCurrentLogger &logger = core.CurrentLogger;
        const TLoggerType type = logger.Model;
        const std::uint8_t fw = logger.FirmwareVersion;
        ReadAddress();
        const LinkState &link = Link();

        // s is one bank's size, by firmware version.
        const std::int64_t s = fw < LargeMemoryMinVersion[type] ? 32767 : 65535;
        std::int64_t r = RecorderTypes[type].RIDLength;
        // Older image formats override the type's RID length with a fixed one.
        if (type == TesselCTDNr && core.OldImageCTD)
            r = 475;
        else if (type == TesselMagneticNr && core.OldImageMagnetic)
            r = 575;
        else if (type == VostrelQVnr && core.OldImageQV)
            r = 397;
        const bool oldLayout = fw < IntervalFlagsVersion[type];
        // In the old layout the RID occupies the start of memory, so the first full bank holds s -
        // r data bytes.
        const std::int64_t c = oldLayout ? s - r : s;
        const std::int64_t b = link.AddressBank;
        const std::int64_t address = link.AddressHigh * 256 + link.AddressLow;

        // After a power-down, registers pointing into the image area are corrupt.
        if (oldLayout && link.PowerDownRegistered && RecorderTypes[type].RIDLength >= address + s * b) {
            SetResult(0, 0);
            const bool online = core.RecorderOnLine;
            ShowLinkMessage(QStringLiteral("The data file size registers\rin the RID-file are corrupted\r")
                                + (online ? QStringLiteral("There may be data in the recorder\r"
                                                           "Please try to retreive the whole eeprom file")
                                          : QString()),
                            online ? QStringLiteral("Error in RID") : QStringLiteral("Error in MID"),
                            TLinkMessageIcon::Error);
            return;
        }

        const bool classic = ClassicVostrelTypes[type];
        const std::int64_t g = address - 1;
        std::int64_t bytes = 0;
        // Examples: bank 0, address 1000, r 475 give 999 - 475 = 524 bytes; bank 1 in the new
        // layout of a classic type, s 65535, address 100 give 65535 + 99 - 2 = 65632. Banks above
        // 31 leave 0.
        if (b == 0)
            bytes = g - r;
        else if (b == 1)
            bytes = c + g - (classic ? 2 : 0);
        else if (b == 2)
            bytes = s + c + g - (classic ? 3 : 1);
        else if (b == 3)
            bytes = c + g + 2 * s - (classic ? 4 : 2);
        else if (b <= 31)
            bytes = c + g + s * (b - 1) - (b - 1);
        bytes = std::max<std::int64_t>(bytes, 0);

        std::int64_t count = MeasurementsIn(bytes);
        // These adjustments run in order, so the CTD T-variant rule below overrides the doubling.
        if (HasTVariant[type] && TVariantWithoutOwnCapacity() && core.Edition != 3)
            count *= 2;
        if (type == TesselCTDNr && logger.IsTVariant())
            count = bytes / 3;
        // RingPosition takes the computed bytes before the large-memory override replaces them.
        if (type == TesselSarvoRNr)
            Link().RingPosition = Clamp32(bytes);
        if (type == TesselSarvoRNr && link.LargeMemoryFlag) {
            bytes = RecorderTypes[type].MemorySize;
            count = RecorderTypes[type].MaxMeasurements;
        }
        if (type == VostrelOrviNr && core.OrviGen22)
            count = bytes / 2;
        // One more measurement when slot 0 or 1 is valid.
        if (ExtraMeasurementTaken())
            ++count;
        SetResult(bytes, count);
    });
}

void ComputeMemoryUsedFlash()
{
    DecodeImage(QStringLiteral("Memory used"), [] {
        ReadAddress();
        const LinkState &link = Link();
        std::int64_t bytes = 0;
        std::int64_t count = 0;
        // Requires an address of at least 512, so bytes cannot go negative: bank 0, high 4, low 0
        // give 1024 - 512 = 512. An extra measurement adds one to the count and 3 bytes.
        if (link.AddressBank > 0 || link.AddressHigh > 1) {
            bytes = std::int64_t(link.AddressBank) * 65536 + link.AddressHigh * 256 + link.AddressLow - 512;
            count = MeasurementsIn(bytes);
            if (TVariantWithoutOwnCapacity())
                count *= 2;
            if (ExtraMeasurementTaken()) {
                ++count;
                bytes += 3;
            }
        }
        SetResult(bytes, count);
    });
}

void ComputeMemoryUsedCounter32()
{
    DecodeImage(QStringLiteral("Memory used"), [] {
        // The address fields are filled for others; the result here comes from the 32-bit counter.
        ReadAddress();
        const RegisterImage &buffer = Link().ReceiveBuffer;
        const auto counter = buffer.Range(293, 4);
        // Four little-endian bytes at 293 to 296, read as signed: a counter with its top bit set
        // becomes negative and gives zero below.
        std::int64_t bytes = static_cast<std::int32_t>(std::uint32_t(counter[0]) | std::uint32_t(counter[1]) << 8
                                                       | std::uint32_t(counter[2]) << 16
                                                       | std::uint32_t(counter[3]) << 24);
        // The second memory chip of the extended recorder counts on from 32 MiB.
        if (buffer[335] == 2 && (buffer[320] & 1))
            bytes += 33554432;
        if (bytes < 0) {
            SetResult(0, 0);
            return;
        }
        // T variants count 8 bytes a measurement.
        SetResult(bytes, Core().CurrentLogger.IsTVariant() ? bytes / 8 : MeasurementsIn(bytes));
    });
}

void ComputeMemoryUsedHeartRate()
{
    DecodeImage(QStringLiteral("Memory used"), [] {
        ReadAddress();
        const LinkState &link = Link();
        const TCurrentLogger &logger = Core().CurrentLogger;
        std::int64_t bytes = link.AddressHigh * 256 + link.AddressLow;
        // Bank 1 adds one bank of 32 KiB or 64 KiB by firmware: high 0x10, low 0 on older firmware
        // give 4096 + 32768 = 36864.
        if (link.AddressBank == 1)
            bytes += logger.FirmwareVersion < LargeMemoryMinVersion[logger.Model] ? 0x8000 : 0x10000;
        else if (link.AddressBank > 1)
            bytes = 0;
        // Fewer than 3 bytes count as empty.
        if (bytes < 3)
            bytes = 0;
        SetResult(bytes, MeasurementsIn(bytes));
    });
}

void ComputeMemoryUsedTarnelTx()
{
    DecodeImage(QStringLiteral("Memory used"), [] {
        ReadAddress();
        LinkState &link = Link();
        // Each package counts 6 bytes.
        link.MesPackageCount = link.ReceiveBuffer.Word(108);
        link.MesByteCount = 6 * std::int32_t(link.MesPackageCount);
        // Bank 0 and bank 1 give the same bytes; any higher bank gives 0.
        std::int64_t bytes = link.AddressBank <= 1 ? link.AddressHigh * 256 + link.AddressLow : 0;
        if (bytes < 3)
            bytes = 0;
        SetResult(bytes, MeasurementsIn(bytes));
    });
}

void ComputeMemoryUsed()
{
    const TLoggerType type = Core().CurrentLogger.Model;
    // SarvoF is tested before the type families, so it always takes the flash formula.
    if (type == TesselSarvoFNr)
        ComputeMemoryUsedFlash();
    else if (VostrelCtdLayoutTypes[type])
        ComputeMemoryUsedCounter32();
    else if (HeartRateTypes[type])
        ComputeMemoryUsedHeartRate();
    else if (type == TarnelTxNr)
        ComputeMemoryUsedTarnelTx();
    else
        ComputeMemoryUsedBanked();
}

void ComputeMemoryUsedFromImage(const RegisterImage &image)
{
    const TLoggerType type = Core().CurrentLogger.Model;
    LinkState &link = Link();
    DecodeImage(QStringLiteral("Memory used of the image"), [&] {
        const bool counter32 = VostrelCtdLayoutTypes[type];
        // Counter types copy four bytes into the counter registers at 293; the others copy three
        // into 48, where ReadAddress finds them.
        const auto from = counter32 ? image.Range(48, 4) : image.Range(48, 3);
        const auto to = link.ReceiveBuffer.Range(counter32 ? 293 : 48, from.size());
        // Read from the stored image before anything in the link state changes.
        const bool largeMemory = type == TesselSarvoRNr && image[32] != 0;
        std::copy(from.begin(), from.end(), to.begin());
        link.LargeMemoryFlag = largeMemory;
        if (type == PTQuorvanNr) {
            // PTQuorvan images hold the address low byte first: 48 is low, 50 the bank.
            link.AddressBank = image[50];
            link.AddressHigh = image[49];
            link.AddressLow = image[48];
            // Four bytes: the 32 MiB memory passes 2^24, and a three-byte
            // count would leave everything beyond it in the recorder.
            const std::int64_t bytes = image[48] + 256 * image[49] + 65536 * image[50] + 16777216LL * image[51];
            // Example: bytes 0, 0, 0, 2 at 48 to 51 give 33554432.
            SetResult(bytes, MeasurementsIn(bytes));
        }
    });
    // Runs after DecodeImage returns, on the copied registers.
    if (type != PTQuorvanNr)
        ComputeMemoryUsed();
}

void ResetExtraMeasurements()
{
    Link().ExtraMeasurements = {};
}

void LoadExtraMeasurement1()
{
    LoadExtraMeasurement(0, 80);
}

void LoadExtraMeasurement2()
{
    LoadExtraMeasurement(1, 84);
}

void LoadExtraMeasurement3()
{
    LoadExtraMeasurement(2, 82);
}

void LoadExtraMeasurements()
{
    const CoreState &core = Core();
    const TCurrentLogger &logger = core.CurrentLogger;
    const bool powerDown = Link().PowerDownRegistered;
    const bool tVariant = logger.IsTVariant();
    // At most one slot is loaded; a registered power-down blocks all but TesselLogicCTD.
    if ((logger.Model == VostrelOrviNr || (tVariant && core.ModelNameSuffixIndex == 1)) && !powerDown)
        LoadExtraMeasurement1();
    else if (tVariant && core.ModelNameSuffixIndex == 2 && !powerDown)
        LoadExtraMeasurement2();
    else if ((logger.Model == TesselCTDNr && !tVariant && !powerDown) || logger.Model == TesselLogicCTDNr)
        LoadExtraMeasurement3();
}

bool ExtraMeasurementTaken()
{
    const auto &extra = Link().ExtraMeasurements;
    // Only slots 0 and 1 count; slot 2, filled by LoadExtraMeasurement3, does not.
    return extra[0].Valid || extra[1].Valid;
}

void DeriveRecorderFlagsFromRid()
{
    DecodeImage(QStringLiteral("Recorder identity of the RID image"), [] { DeriveFlagsFromImage(Core().RidImage); });
}

void DeriveRecorderFlagsFromMid()
{
    DecodeImage(QStringLiteral("Recorder identity of the MID image"), [] {
        CoreState &core = Core();
        const RegisterImage &mid = core.MidImage;
        // Reaches register 44 so the word at 43 is covered before anything changes.
        mid.Range(1, 44);
        const std::uint16_t sequence = mid.Word(43);
        DeriveFlagsFromImage(mid);
        TCurrentLogger &logger = core.CurrentLogger;
        logger.SetSeqNumber(sequence);
        // Uses the RecorderID that DeriveFlagsFromImage just rebuilt.
        Link().MeasurementBaseName = MainWindow().GetDataPath() + QString::number(sequence) + logger.RecorderID;
    });
}

} // namespace pelagon
