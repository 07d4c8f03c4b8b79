/*
 * Decodes the RID image's identity and dates, and each sensor's calibration range, into a single
 * shared TRidDecoding. Each range decoder builds a TRangeRule (position, packing, validity check,
 * version gate and defaults) and passes it to DecodeRange. DecodeRange tries the RID, then the
 * backup image, and keeps the defaults when neither holds a valid pair. A function passed with the
 * rule turns the raw pair found into engineering values from the core's coefficient sets. The
 * midpoint functions use ranges decoded earlier. The file also writes address registers back into
 * the RID image and loads GPS receive-code formats.
 */
#include "core/images/rid_ranges.h"

#include "core/calibration/calibration_sets.h"
#include "core/calibration/pressure_units.h"
#include "core/images/image_errors.h"
#include "core/model/model_table.h"
#include "core/model/type_tables.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"

#include <cmath>
#include <cstdlib>
#include <functional>

namespace pelagon {

TRidDecoding &RidDecoding()
{
    // One instance for the whole process, created on first use. ResetRidDecoding replaces it with
    // defaults, BackupImageLoaded among them.
    static TRidDecoding decoding;
    return decoding;
}

void ResetRidDecoding()
{
    RidDecoding() = TRidDecoding{};
}

QString ByteToHex2(std::uint8_t b)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    const QChar low = QLatin1Char(Digits[b & 15]);
    // The result is always two upper-case digits: 10 gives "0A" and 171 gives "AB".
    if (b < 16)
        return QStringLiteral("0") + low;
    return QString(QLatin1Char(Digits[b >> 4])) + low;
}

void DecodeRidDates()
{
    DecodeImage(QStringLiteral("Production and calibration dates"), [] {
        const RegisterImage &image = Core().RidImage;
        TRidIdentity &id = RidDecoding().Identity;
        // The decimal text is cut to capacity characters, so 123 with capacity 2 gives "12".
        auto number = [&](RegisterImage::Register at, int capacity) {
            return QString::number(image[at]).left(capacity);
        };
        auto year = [&](RegisterImage::Register at) {
            // Years of 100 or more become "0".
            return image[at] < 100 ? number(at, 2) : QStringLiteral("0");
        };
        auto inRange = [&](RegisterImage::Register at, int last) {
            // A day or month outside 1 to last reads "01".
            return image[at] >= 1 && image[at] <= last ? number(at, 2) : QStringLiteral("01");
        };
        id.ProductionSerialHex = ByteToHex2(image[3]);
        id.FirmwareVersion = number(9, 3);
        id.ProductionYear = year(8);
        id.ProductionMonth = inRange(7, 12);
        id.ProductionDay = inRange(6, 31);
        id.CalibrationYear = year(14);
        id.CalibrationMonth = inRange(13, 12);
        id.CalibrationDay = inRange(12, 31);
        id.CalibrationNumber = number(15, 1);
    });
}

bool IsValid12BitRange(std::uint16_t low, std::uint16_t high)
{
    // The bounds are strict: 1 and 4095 pass, while 0 or equal ends fail.
    return 0 < low && low < high && high < 4096;
}

bool IsValid10BitRange(std::uint16_t low, std::uint16_t high)
{
    return 0 < low && low < high && high < 1020;
}

bool IsValidRange(std::uint16_t low, std::uint16_t high, std::uint16_t lower, std::uint16_t upper)
{
    // span is high − low computed in int. With lower 0 and upper 65535 this demands 0 < low < high
    // < 65535.
    const int span = high - low;
    return lower < low && low < high && high < upper && lower < span && span < upper;
}

namespace {

enum class Packing {
    Packed12,        // high = First, low = Second
    Words16,         // low = Word1, high = Word2
    Words16HighLow,  // high = Word1, low = Word2
};

enum class Check { Bits12, Bits10, Range16 };

// How one sensor's range is found and what it gives.
struct TRangeRule {
    const char *Name;
    RegisterImage::Register Position;
    Packing Pack;
    Check Valid;
    bool VersionGate;
    TRawPair RawDefaults;
    long double EngAtLowDefault;
    long double EngAtHighDefault;
};

TRawPair ReadPair(const RegisterImage &image, RegisterImage::Register at, Packing packing)
{
    switch (packing) {
    case Packing::Packed12: {
        // Three registers hold two 12-bit values: the middle register's low nibble tops the first
        // and its high nibble tops the second. Example: 0x34, 0x21, 0x78 give first 0x134 and
        // second 0x278.
        const auto first = static_cast<std::uint16_t>(image[at] + (image[at + 1] & 0x0F) * 256);
        const auto second = static_cast<std::uint16_t>(image[at + 2] + (image[at + 1] >> 4) * 256);
        return {second, first};
    }
    case Packing::Words16:
        return {image.Word(at), image.Word(at + 2)};
    case Packing::Words16HighLow:
        return {image.Word(at + 2), image.Word(at)};
    }
    return {};
}

bool PairValid(const TRawPair &pair, Check check)
{
    switch (check) {
    case Check::Bits12: return IsValid12BitRange(pair.Low, pair.High);
    case Check::Bits10: return IsValid10BitRange(pair.Low, pair.High);
    case Check::Range16: return IsValidRange(pair.Low, pair.High, 0, 65535);
    }
    return false;
}

// The 12-bit ranges of older firmware are left-overs: they are read only
// from the type's range version on, or once the recorder was calibrated a
// second time.
bool RidRangesReadable()
{
    const CoreState &core = Core();
    // Ranges are readable from the type's calibration range version on, or when RID register 15,
    // the calibration number, is at least 2.
    return core.CurrentLogger.FirmwareVersion >= CalibrationRangeVersion[core.CurrentLogger.Model]
        || core.RidImage[15] >= 2;
}

// Fills range by rule; engineering computes the engineering values of the
// pair found (fromRid tells which image gave it).
bool DecodeRange(TCalibrationRange &range, const TRangeRule &rule,
                 const std::function<void(TCalibrationRange &, bool fromRid)> &engineering)
{
    return DecodeImage(QStringLiteral("%1 calibration range").arg(QLatin1String(rule.Name)), [&] {
        const CoreState &core = Core();
        // The defaults are written first, so a search that finds nothing leaves the rule's
        // defaults and both found flags false.
        range.RawLow = rule.RawDefaults.Low;
        range.RawHigh = rule.RawDefaults.High;
        range.EngAtLow = rule.EngAtLowDefault;
        range.EngAtHigh = rule.EngAtHighDefault;
        range.FoundInRid = false;
        range.FoundInBackup = false;

        TRawPair pair;
        // Ungated rules always try the RID; gated ones try it only when its ranges are readable.
        if (!rule.VersionGate || RidRangesReadable()) {
            pair = ReadPair(core.RidImage, rule.Position, rule.Pack);
            if (PairValid(pair, rule.Valid)) {
                range.FoundInRid = true;
                range.SourceRaw[2] = pair;
            }
        }
        // The backup is read only when the RID gave no valid pair and a backup image is loaded.
        // Its pair replaces whatever the RID read gave.
        if (!range.FoundInRid && RidDecoding().BackupImageLoaded) {
            pair = ReadPair(core.RbdImage, rule.Position, rule.Pack);
            if (PairValid(pair, rule.Valid)) {
                range.FoundInBackup = true;
                range.SourceRaw[1] = pair;
            }
        }
        // With neither pair valid, the result is false and engineering is not called.
        if (!range.FoundInRid && !range.FoundInBackup)
            return false;
        range.RawLow = pair.Low;
        range.RawHigh = pair.High;
        // The raw pair is stored before engineering runs, so engineering computes from RawLow and
        // RawHigh.
        engineering(range, range.FoundInRid);
        return true;
    });
}

long double Rounded(const TCoefficientSet &set, int degree, std::uint16_t raw)
{
    // The polynomial value is rounded to an integer by lrintl (ties to even in the default mode)
    // and passed through int32.
    return static_cast<long double>(static_cast<std::int32_t>(std::lrintl(CalcPolynomial(set, degree, raw))));
}

long double Single(const TCoefficientSet &set, std::uint16_t raw)
{
    // The fifth-degree value is narrowed to float precision.
    return static_cast<float>(CalcPolynomial(set, 5, raw));
}

auto RoundedBy(const TCoefficientSet &set, int degree)
{
    // The set is captured by reference; the sets passed here are members of the core state.
    return [&set, degree](TCalibrationRange &range, bool) {
        range.EngAtLow = Rounded(set, degree, range.RawLow);
        range.EngAtHigh = Rounded(set, degree, range.RawHigh);
    };
}

void PressureDefaults(TCalibrationRange &range)
{
    // DecodeRange leaves the depth fields alone, so their defaults are set here first.
    // PressureEngineering replaces them when a pair is found.
    range.DepthAtHigh = 10000;
    range.DepthAtLow = 1;
}

void PressureEngineering(TCalibrationRange &range, bool)
{
    const TCoefficientSet &set = Core().Calibration.Pressure;
    range.EngAtLow = Single(set, range.RawLow);
    range.EngAtHigh = Single(set, range.RawHigh);
    // Depths are the pressure values times MetresPerBar, kept at float precision.
    range.DepthAtLow = static_cast<float>(MetresPerBar * range.EngAtLow);
    range.DepthAtHigh = static_cast<float>(MetresPerBar * range.EngAtHigh);
}

RegisterImage::Register TemperaturePosition()
{
    return RecorderTypes[Core().CurrentLogger.Model].Word72;
}

RegisterImage::Register PressurePosition()
{
    return RecorderTypes[Core().CurrentLogger.Model].Word74;
}

bool Is3D()
{
    return Core().CurrentLogger.Model == Vostrel3DNr;
}

bool DecodeAngle(TCalibrationRange &range, const char *name, RegisterImage::Register position,
                 std::uint16_t rawHighDefault, const TCoefficientSet &set)
{
    const TRangeRule rule{name, position, Packing::Packed12, Check::Bits12, true, {1, rawHighDefault}, 0, 180};
    return DecodeRange(range, rule, [&set](TCalibrationRange &r, bool) {
        // Only the 3D recorder below firmware 4 computes angles from coefficients; every other
        // case keeps a fixed 0 to 180.
        if (Is3D() && Core().CurrentLogger.FirmwareVersion < 4) {
            r.EngAtLow = Rounded(set, 5, r.RawLow);
            r.EngAtHigh = Rounded(set, 5, r.RawHigh);
        } else {
            r.EngAtHigh = 180;
            r.EngAtLow = 0;
        }
    });
}

void Midpoint(TAxisMidpoint &mid, const TCalibrationRange &range, bool onlyOrdered)
{
    // With onlyOrdered, a reversed or equal pair is skipped and mid keeps its earlier Low and
    // High, while Span and Mid are still recomputed.
    if (!onlyOrdered || range.RawLow < range.RawHigh) {
        mid.Low = range.RawLow;
        mid.High = range.RawHigh;
    }
    mid.Span = static_cast<std::uint16_t>(std::abs(mid.High - mid.Low));
    // Example: 1 and 4094 give a span of 4093. Half of it, 2046.5, rounds to 2046 under
    // ties-to-even, so the midpoint is 2047.
    mid.Mid = static_cast<std::uint16_t>(mid.Low + std::lrint(mid.Span / 2.0));
}

} // namespace

bool DecodeRidTemperatureRange12()
{
    const TRangeRule rule{"Temperature", TemperaturePosition(), Packing::Packed12, Check::Bits12, true, {1, 4094},
                          TemperatureAtRawLowDefault, TemperatureAtRawHighDefault};
    return DecodeRange(RidDecoding().Temperature, rule, RoundedBy(Core().Calibration.Temperature, 5));
}

bool DecodeRidTemperatureRange16()
{
    // The Orvi type reads its 16-bit temperature range at register 84.
    const RegisterImage::Register position = Core().CurrentLogger.Model == VostrelOrviNr ? 84 : TemperaturePosition();
    const TRangeRule rule{"Temperature", position, Packing::Words16, Check::Range16, false, {1, 65534},
                          TemperatureAtRawLowDefault, TemperatureAtRawHighDefault};
    return DecodeRange(RidDecoding().Temperature, rule, RoundedBy(Core().Calibration.Temperature, 5));
}

bool DecodeRidInnerTempRange()
{
    const TLoggerType type = Core().CurrentLogger.Model;
    // The CTD and TD types keep this range at 830, all others at 38.
    const RegisterImage::Register position = type == VostrelCTDnr || type == VostrelTDNr ? 830 : 38;
    const TRangeRule rule{"Inner temperature", position, Packing::Packed12, Check::Bits12, true, {1, 4094}, 100, -5};
    return DecodeRange(RidDecoding().InnerTemperature, rule, [](TCalibrationRange &range, bool fromRid) {
        RoundedBy(Core().Calibration.InnerTemperature, 5)(range, fromRid);
        if (fromRid) {
            // Only values found in the RID are clamped to 0 to 1000; values from the backup are
            // kept as computed.
            range.EngAtLow = std::clamp(range.EngAtLow, 0.0L, 1000.0L);
            range.EngAtHigh = std::clamp(range.EngAtHigh, 0.0L, 1000.0L);
        }
    });
}

bool DecodeRidPressureRange12()
{
    TCalibrationRange &range = RidDecoding().Pressure;
    PressureDefaults(range);
    const TRangeRule rule{"Pressure", PressurePosition(), Packing::Packed12, Check::Bits12, true, {1, 4094}, 0, 900};
    return DecodeRange(range, rule, PressureEngineering);
}

bool DecodeRidPressureRange16()
{
    TCalibrationRange &range = RidDecoding().Pressure;
    PressureDefaults(range);
    const TRangeRule rule{"Pressure", PressurePosition(), Packing::Words16, Check::Range16, false, {1, 65535}, 0, 900};
    return DecodeRange(range, rule, PressureEngineering);
}

bool DecodeRidLightRange()
{
    // Light reads at the pressure position and is checked as a 10-bit pair.
    const TRangeRule rule{"Light", PressurePosition(), Packing::Packed12, Check::Bits10, true, {1, 1023}, 0, 10000};
    return DecodeRange(RidDecoding().Light, rule, [](TCalibrationRange &range, bool) {
        const TCoefficientSet &set = Core().Calibration.Light;
        range.EngAtLow = Single(set, range.RawLow);
        range.EngAtHigh = Single(set, range.RawHigh);
    });
}

bool DecodeRidConductivityRange()
{
    const CoreState &core = Core();
    // Degree 11 is used from firmware 9 unless the old CTD image is switched on; otherwise degree
    // 5.
    const int degree = core.CurrentLogger.FirmwareVersion >= 9 && !core.OldImageCTD ? 11 : 5;
    const TRangeRule rule{"Conductivity", 446, Packing::Packed12, Check::Bits12, true, {1, 4094}, 100, 1};
    return DecodeRange(RidDecoding().Conductivity, rule, RoundedBy(core.Coefficients12, degree));
}

bool DecodeRidConductivityRange16()
{
    const TRangeRule rule{"Conductivity", 837, Packing::Words16HighLow, Check::Bits12, false, {1, 50000}, 100, 1};
    return DecodeRange(RidDecoding().Conductivity, rule, RoundedBy(Core().Coefficients12, 11));
}

bool DecodeRidXAngleRange()
{
    // The 3D recorder keeps X at 510 and Y at 513; the others at 324 and 327.
    return DecodeAngle(RidDecoding().XAngle, "X angle", Is3D() ? 510 : 324, 4094, Core().Calibration.XAngle);
}

bool DecodeRidYAngleRange()
{
    return DecodeAngle(RidDecoding().YAngle, "Y angle", Is3D() ? 513 : 327, 4094, Core().Calibration.YAngle);
}

bool DecodeRidZAngleRange()
{
    return DecodeAngle(RidDecoding().ZAngle, "Z angle", 516, 4095, Core().Calibration.ZAngle);
}

void ReadTiltAxisRanges16()
{
    DecodeImage(QStringLiteral("Tilt axis ranges"), [] {
        const RegisterImage &image = Core().RidImage;
        TRidDecoding &decoding = RidDecoding();
        auto axis = [&](TCalibrationRange &range, RegisterImage::Register at) {
            // The high word comes first and the low word second. Nothing is validated, the found
            // flags stay as they were, and engineering is a fixed −90 to 90.
            range.RawHigh = image.Word(at);
            range.RawLow = image.Word(at + 2);
            range.EngAtHigh = 90;
            range.EngAtLow = -90;
        };
        axis(decoding.XAngle, 326);
        axis(decoding.YAngle, 330);
        axis(decoding.ZAngle, 334);
    });
}

void ReadMagneticAxisRanges16()
{
    DecodeImage(QStringLiteral("Magnetic axis ranges"), [] {
        const RegisterImage &image = Core().RidImage;
        TRidDecoding &decoding = RidDecoding();
        auto axis = [&](TCalibrationRange &range, RegisterImage::Register at) {
            range.RawHigh = image.Word(at);
            range.RawLow = image.Word(at + 2);
        };
        axis(decoding.UField, 344);
        axis(decoding.VField, 348);
        axis(decoding.WField, 352);
    });
}

void ComputeTiltRangeMidpoints2()
{
    TRidDecoding &d = RidDecoding();
    // Tilt midpoints take only ordered pairs.
    Midpoint(d.XMid, d.XAngle, true);
    Midpoint(d.YMid, d.YAngle, true);
}

void ComputeTiltRangeMidpoints()
{
    ComputeTiltRangeMidpoints2();
    TRidDecoding &d = RidDecoding();
    Midpoint(d.ZMid, d.ZAngle, true);
}

void ComputeMagneticRangeMidpoints()
{
    TRidDecoding &d = RidDecoding();
    // Magnetic midpoints accept either order, since the span is absolute.
    Midpoint(d.UMid, d.UField, false);
    Midpoint(d.VMid, d.VField, false);
    Midpoint(d.WMid, d.WField, false);
}

void RestoreRidAddressRegisters()
{
    DecodeImage(QStringLiteral("Address registers"), [] {
        CoreState &core = Core();
        const LinkState &link = Link();
        RegisterImage &image = core.RidImage;
        // The address comes from the link state, and register 53 from the receive buffer.
        image[48] = link.AddressBank;
        image[49] = link.AddressHigh;
        image[50] = link.AddressLow;
        image[53] = link.ReceiveBuffer[53];
        const TLoggerType type = core.CurrentLogger.Model;
        const bool oldVostrel = type == VostrelOrviNr || type == VostrelQVnr || type == Vostrel3DNr
            || type == VostrelJXnr || type == VostrelLCnr;
        // The listed older types keep their own registers 51, 52 and 54.
        if (!oldVostrel) {
            for (const RegisterImage::Register n : {51, 52, 54})
                image[n] = link.ReceiveBuffer[n];
        }
    });
}

namespace {

void LoadOptionBlock(const RegisterImage &image)
{
    DecodeImage(QStringLiteral("GPS receive-code formats"), [&] {
        CoreState &core = Core();
        // The five bytes at registers 25-29 are taken only for serials above 645 with register 29
        // below 4; otherwise the default block is used.
        if (core.CurrentLogger.Serial > 645 && image[29] < 4)
            core.GpsReceiveFormatBlock = {image[25], image[26], image[27], image[28], image[29]};
        else
            core.GpsReceiveFormatBlock = DefaultGpsOptionBlock;
        // The changed flag is cleared on both paths.
        core.GpsReceiveFormatChanged = false;
    });
}

} // namespace

void LoadOptionBlockFromRid()
{
    LoadOptionBlock(Core().RidImage);
}

void LoadOptionBlockFromMid()
{
    LoadOptionBlock(Core().MidImage);
}

} // namespace pelagon
