#include "core/util/decimal_text.h"

#include "core/util/kelvara_utils.h"
#include "platform/format_float.h"

#include <algorithm>
#include <array>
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

char *PutDecimalFormat(char *p, int decimals, double value, char16_t separator)
{
    if (!std::isfinite(value) || separator >= 0x80)
        return nullptr;
    decimals = std::clamp(decimals, 0, 5);

    // The value scaled to whole units of the last decimal. The product is off
    // by at most 1.2e-16 of itself, and taking 18 significant digits first
    // moves it by at most 5e-18 of itself; only a fraction that close to one
    // half could round the other way, and those take the long way.
    const double scaled = std::fabs(value) * PowersOfTen[static_cast<std::size_t>(decimals)];
    if (!(scaled < 1e15))
        return nullptr;
    const auto whole = static_cast<std::uint64_t>(scaled);
    const double fraction = scaled - static_cast<double>(whole);
    if (std::fabs(fraction - 0.5) <= scaled * 4e-16)
        return nullptr;
    const std::uint64_t units = whole + (fraction > 0.5 ? 1 : 0);
    return WriteScaledDecimal(p, units, units != 0 && value < 0, decimals, static_cast<char>(separator));
}

void AppendDecimalFormat(std::string &out, int decimals, double value, const TFormatSettings &settings)
{
    char text[DecimalTextBound];
    if (const char *end = PutDecimalFormat(text, decimals, value, settings.DecimalSeparator.unicode()))
        out.append(text, static_cast<std::size_t>(end - text));
    else
        AppendByPattern(out, std::clamp(decimals, 0, 5), value, settings);
}

char *WriteScaledDecimal(char *buffer, std::uint64_t units, bool negative, int decimals, char point)
{
    static constexpr char Pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                    "8081828384858687888990919293949596979899";
    const auto putPair = [](char *p, std::uint64_t pair) { std::memcpy(p - 2, Pairs + 2 * pair, 2); };
    // The length first, so that the digits go straight to their places,
    // written backwards from the last decimal two at a time: put together
    // elsewhere and copied, the text would be read back in wide pieces from
    // the narrow stores that made it, which the processor cannot hand on
    // from its store queue and waits for.
    int digits = 1;
    for (std::uint64_t power = 10; digits < 20 && units >= power; power *= 10)
        ++digits;
    const int whole = std::max(digits - decimals, 1);
    char *const end = buffer + (negative ? 1 : 0) + whole + (decimals > 0 ? 1 + decimals : 0);
    char *p = end;
    int remaining = decimals;
    for (; remaining >= 2; remaining -= 2, p -= 2) {
        putPair(p, units % 100);
        units /= 100;
    }
    if (remaining > 0) {
        *--p = static_cast<char>('0' + units % 10);
        units /= 10;
    }
    if (decimals > 0)
        *--p = point;
    for (; units >= 100; p -= 2) {
        putPair(p, units % 100);
        units /= 100;
    }
    if (units >= 10)
        putPair(p, units);
    else
        p[-1] = static_cast<char>('0' + units);
    if (negative)
        *buffer = '-';
    return end;
}

} // namespace pelagon
