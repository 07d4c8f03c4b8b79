/*
 * Turns converted values into fixed-decimal text without locale formatting. A value is checked
 * against a magnitude limit, scaled by a power of ten and rounded to an integer, then handed to
 * WriteScaledDecimal, which places the decimal point. The QString, std::string and raw-buffer
 * entry points all share that path. The per-quantity helpers only take decimals from the Core()
 * unit settings and pass the text through ApplyDecimalSeparator.
 */
#include "conversion/values/decimal_value_text.h"

#include "core/state/core_state.h"
#include "core/util/decimal_text.h"
#include "core/util/text_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace pelagon {

namespace {

// Bounds the magnitude before scaling, so the rounded integer cannot overflow long long.
constexpr long double ValueLimit = 1000000.0L;
// Indexed by the clamped decimals, so indexes 0 to 5 always exist.
constexpr std::array<long double, 6> PowersOfTen{1.0L, 10.0L, 100.0L, 1000.0L, 10000.0L, 100000.0L};

// Writes into buffer (at least 24 characters); returns the length.
int WriteDecimalText(char *buffer, int decimals, long double x, char point = '.')
{
    if (!(x >= -ValueLimit && x <= ValueLimit)) { // also catches NaN
        buffer[0] = '0';
        return 1;
    }
    decimals = std::clamp(decimals, 0, 5);
    // |x| <= 1e6, so the scaled value stays below 1e11 and fits easily.
    // Rounded as the current rounding mode says, one instruction without errno.
    const long long units = std::llrintl(x * PowersOfTen[static_cast<std::size_t>(decimals)]);
    // The negation is done in unsigned arithmetic, so no signed overflow can occur; the sign
    // travels separately as units < 0.
    const unsigned long long magnitude = units < 0 ? 0ULL - static_cast<unsigned long long>(units)
                                                   : static_cast<unsigned long long>(units);
    return static_cast<int>(WriteScaledDecimal(buffer, magnitude, units < 0, decimals, point) - buffer);
}

} // namespace

QString FloatToDecimalText(int decimals, long double x)
{
    // 32 characters leaves room above the 24 that the writer may use.
    char buffer[32];
    const int length = WriteDecimalText(buffer, decimals, x);
    return QString::fromLatin1(buffer, length);
}

void AppendFloatToDecimalText(std::string &out, int decimals, long double x)
{
    char buffer[32];
    const int length = WriteDecimalText(buffer, decimals, x);
    out.append(buffer, static_cast<std::size_t>(length));
}

char *WriteFloatToDecimalText(char *buffer, int decimals, long double x, char decimalPoint)
{
    return buffer + WriteDecimalText(buffer, decimals, x, decimalPoint);
}

void AppendFloatToDecimalText(std::string &out, int decimals, long double x, char decimalPoint)
{
    char buffer[32];
    const int length = WriteDecimalText(buffer, decimals, x, decimalPoint);
    out.append(buffer, static_cast<std::size_t>(length));
}

QString ValueToText(int decimals, long double x)
{
    // The separator preference is applied after formatting, so the writer itself always works with
    // '.'.
    return ApplyDecimalSeparator(FloatToDecimalText(decimals, x));
}

QString TemperatureToText(long double x)
{
    // Decimals are read from Core() on every call, so a change to the unit settings takes effect
    // from the next value on.
    return ValueToText(Core().TemperatureUnits.Decimals, x);
}

QString InnerTemperatureToText(long double x)
{
    return ValueToText(Core().InnerTemperatureUnits.Decimals, x);
}

QString PressureToText(long double x)
{
    return ValueToText(Core().PressureUnits.Decimals, x);
}

QString SalinityToText(long double x)
{
    return ValueToText(Core().SalinityUnits.Decimals, x);
}

QString LightToText(long double x)
{
    return ValueToText(Core().LightUnits.Decimals, x);
}

} // namespace pelagon
