#include "core/util/decimal_text.h"

#include "core/util/kelvara_utils.h"
#include "platform/format_float.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace pelagon {

namespace {

constexpr std::array<double, 6> PowersOfTen{1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0};

void AppendByPattern(std::string &out, int decimals, double value, const TFormatSettings &settings)
{
    static const std::array<QString, 6> patterns{DecimalFormat(0), DecimalFormat(1), DecimalFormat(2),
                                                 DecimalFormat(3), DecimalFormat(4), DecimalFormat(5)};
    AppendFormatFloat(out, patterns[static_cast<std::size_t>(decimals)], value, settings);
}

} // namespace

void AppendDecimalFormat(std::string &out, int decimals, double value, const TFormatSettings &settings)
{
    decimals = std::clamp(decimals, 0, 5);
    const char16_t separator = settings.DecimalSeparator.unicode();
    if (!std::isfinite(value) || separator >= 0x80) {
        AppendByPattern(out, decimals, value, settings);
        return;
    }

    // The value scaled to whole units of the last decimal. The product is off
    // by at most 1.2e-16 of itself, and taking 18 significant digits first
    // moves it by at most 5e-18 of itself; only a fraction that close to one
    // half could round the other way, and those take the long way.
    const double scaled = std::fabs(value) * PowersOfTen[static_cast<std::size_t>(decimals)];
    if (!(scaled < 1e15)) {
        AppendByPattern(out, decimals, value, settings);
        return;
    }
    const auto whole = static_cast<std::uint64_t>(scaled);
    const double fraction = scaled - static_cast<double>(whole);
    if (std::fabs(fraction - 0.5) <= scaled * 4e-16) {
        AppendByPattern(out, decimals, value, settings);
        return;
    }
    const std::uint64_t units = whole + (fraction > 0.5 ? 1 : 0);

    char text[32];
    out.append(text, WriteScaledDecimal(text, units, units != 0 && value < 0, decimals, static_cast<char>(separator)));
}

char *WriteScaledDecimal(char *buffer, std::uint64_t units, bool negative, int decimals, char point)
{
    char digits[24];
    const int count = static_cast<int>(std::to_chars(digits, digits + sizeof digits, units).ptr - digits);
    char *p = buffer;
    if (negative)
        *p++ = '-';
    const int integerDigits = count - decimals;
    if (integerDigits > 0) {
        std::memcpy(p, digits, static_cast<std::size_t>(integerDigits));
        p += integerDigits;
    } else {
        *p++ = '0';
    }
    if (decimals > 0) {
        *p++ = point;
        for (int i = integerDigits; i < 0; ++i)
            *p++ = '0';
        const int from = std::max(integerDigits, 0);
        std::memcpy(p, digits + from, static_cast<std::size_t>(count - from));
        p += count - from;
    }
    return p;
}

} // namespace pelagon
