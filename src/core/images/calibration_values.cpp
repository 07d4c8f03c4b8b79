/*
 * Decodes calibration constants and conductivity reference ranges from register images into the
 * core state. Each reader runs inside DecodeImage, so a register past the end of the image becomes
 * EImageTooShort naming what was read. The float readers zero values that are not numbers, or are
 * Negligible, and report whether every value was a number. ReadTcrDvRanges falls back to fixed
 * defaults and returns 3 when the stored ranges fail their checks. CheckCalibrationRangesFound
 * combines the per-sensor flags by recorder type.
 */
#include "core/images/calibration_values.h"

#include "core/state/core_state.h"
#include "core/images/image_errors.h"
#include "core/images/image_sources.h"
#include "platform/extended_codec.h"

#include <bit>
#include <optional>
#include <cmath>
#include <cstring>

namespace pelagon {

namespace {

// Magnitudes the recorders never hold in a constant: left-over bit patterns.
bool Negligible(long double value)
{
    const long double magnitude = std::fabs(value);
    // The negated comparison is also true for infinities, so an infinite value counts as
    // negligible and becomes 0.
    return !(magnitude <= 1e50L) || magnitude < 1e-50L;
}

long double DecodeDouble(std::span<const std::uint8_t, 8> bytes)
{
    std::uint64_t bits = 0;
    // The double is stored little-endian. Byte 7 is shifted in first and ends up as the top byte
    // before the bits are reinterpreted.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | bytes[static_cast<std::size_t>(i)];
    return std::bit_cast<double>(bits);
}

bool IsTcrPairValid(int max, int min)
{
    const int difference = max - min;
    // Max 3000 and min 1000 pass: the difference is 2000, and both lie inside the 12-bit limits.
    return difference > 0 && difference < 4085 && min > 10 && max > 20 && min < 4085 && max <= 4095;
}

} // namespace

bool CopyValidExtendedValues(const RegisterImage &image, RegisterImage::Register offset,
                             std::span<long double> out)
{
    return DecodeImage(QStringLiteral("Calibration constants at register %1").arg(offset), [&] {
        // The whole block is fetched at once, so a short image throws before out is changed.
        const auto bytes = image.Range(offset, out.size() * ExtendedSize);
        bool valid = true;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::uint8_t *value = bytes.data() + i * ExtendedSize;
            const ExtendedKind kind = ClassifyExtended(value);
            // The loop goes on after a bad value, so every slot of out is still filled.
            if (kind == ExtendedKind::NaN || kind == ExtendedKind::Unsupported) {
                out[i] = 0;
                valid = false;
                continue;
            }
            const long double v = DecodeExtended(value);
            // Negligible values are zeroed but do not make the set invalid.
            out[i] = Negligible(v) ? 0 : v;
        }
        return valid;
    });
}

bool CopyValidDoubleValues(const RegisterImage &image, RegisterImage::Register offset,
                           std::span<long double> out)
{
    return DecodeImage(QStringLiteral("Calibration constants at register %1").arg(offset), [&] {
        const auto bytes = image.Range(offset, out.size() * 8);
        bool valid = true;
        for (std::size_t i = 0; i < out.size(); ++i) {
            // Fixed-extent view of the i-th 8-byte value.
            const long double v = DecodeDouble(bytes.subspan(i * 8).first<8>());
            if (std::isnan(v)) {
                out[i] = 0;
                valid = false;
                continue;
            }
            out[i] = Negligible(v) ? 0 : v;
        }
        return valid;
    });
}

bool ReadCoefficients12(const RegisterImage &image)
{
    // The length of Coefficients12 sets how many extended values are read.
    return CopyValidExtendedValues(image, 530, Core().Coefficients12);
}

bool ReadImageCoefficients(std::uint8_t source, RegisterImage::Register offset, int degree,
                           std::span<long double> out)
{
    // A negative degree asks for none, and degree 4 asks for 5. Only the first count entries of
    // out are written.
    const std::size_t count = degree < 0 ? 0 : static_cast<std::size_t>(degree) + 1;
    if (count > out.size())
        throw EKelvaraError(QStringLiteral("%1 coefficients asked for a set of %2").arg(count).arg(out.size()));
    return CopyValidExtendedValues(CalibrationSourceImage(source), offset, out.first(count));
}

std::uint8_t ReadTcrDvRanges(std::uint8_t source)
{
    const RegisterImage &image = CalibrationSourceImage(source);
    const QString what = QStringLiteral("Conductivity reference ranges of the %1 image").arg(CalibrationSourceName(source));
    return DecodeImage(what, [&]() -> std::uint8_t {
        TTcrRanges &result = Core().TcrRanges;
        // This model keeps its four ranges as words. A TcrMax of 0 means none were stored, and the
        // defaults are taken.
        if (Core().CurrentLogger.Model == VostrelCTDnr) {
            const TTcrRanges ranges{image.Word(841), image.Word(843), image.Word(845), image.Word(847)};
            if (ranges.TcrMax != 0) {
                result = ranges;
                return source;
            }
            result = {14200, 10200, 8300, 12800};
            return 3;
        }
        auto pair = [&](RegisterImage::Register at, std::uint16_t &max, std::uint16_t &min) {
            // Two 12-bit values share three bytes. Bytes 0xB8, 0x2F, 0x20 give max 0xB8 + 0xF *
            // 256 = 4024 and min 0x20 + 2 * 256 = 544.
            max = static_cast<std::uint16_t>(image[at] + (image[at + 1] & 0x0F) * 256);
            min = static_cast<std::uint16_t>(image[at + 2] + (image[at + 1] >> 4) * 256);
            return IsTcrPairValid(max, min);
        };
        TTcrRanges ranges;
        // Both pairs are decoded before the check. Unless both are valid, all four defaults
        // replace the core's previous ranges.
        const bool tcrValid = pair(457, ranges.TcrMax, ranges.TcrMin);
        const bool tcr1Valid = pair(520, ranges.Tcr1Max, ranges.Tcr1Min);
        if (tcrValid && tcr1Valid) {
            result = ranges;
            return source;
        }
        result = {1500, 500, 3500, 2500};
        return 3;
    });
}

void CheckCalibrationRangesFound(const TSensorRangesFound &rid, const TSensorRangesFound &backup)
{
    CoreState &core = Core();
    auto combine = [&](const TSensorRangesFound &found) -> std::optional<bool> {
        // Each type number picks the flags its sensors need. A type that is not listed gives
        // nullopt.
        switch (TypeNumber(core.CurrentLogger.Model)) {
        case 0:
            return found.First;
        case 1: case 2: case 3: case 4: case 5: case 9: case 15: case 16: case 30:
        case 11: case 12: case 14: case 17: case 18: case 19: case 20:
            return found.First && found.Second;
        case 6: case 10: case 25:
            return found.First && found.Second && found.Conductivity;
        case 8:
            return found.First && found.TiltX && found.TiltY && found.TiltZ;
        case 22:
            return found.First && found.Light;
        default:
            return std::nullopt;
        }
    };
    // The RID and the backup image are judged by the same rule of the current type.
    if (const auto inRid = combine(rid))
        core.CalibrationRangesFoundInRid = *inRid;
    if (const auto inBackup = combine(backup))
        core.CalibrationRangesFoundInBackup = *inBackup;
}

} // namespace pelagon
