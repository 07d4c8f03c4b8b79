#pragma once

#include <QString>

#include <string>

namespace pelagon {

// The text of a converted value with a column's decimals, as every result
// row writes it: rounded half to even, with "." as the decimal point and no
// padding. Magnitudes above 1000000 and values that are not numbers are
// written as "0" (a sensor fault gives such values; the column stays
// readable). Decimals below 0 count as 0, above 5 as 5.
QString FloatToDecimalText(int decimals, long double x);
// The same text appended to out, for writers of large files.
void AppendFloatToDecimalText(std::string &out, int decimals, long double x);
// The same with decimalPoint for the ".".
void AppendFloatToDecimalText(std::string &out, int decimals, long double x, char decimalPoint);
// Into buffer, which has room for FloatTextCapacity characters, all of
// which may be written; returns the end of the text.
inline constexpr int FloatTextCapacity = 24;
char *WriteFloatToDecimalText(char *buffer, int decimals, long double x, char decimalPoint);

// FloatToDecimalText with the user's decimal-point preference.
QString ValueToText(int decimals, long double x);
// ValueToText with the decimals of one quantity.
QString TemperatureToText(long double x);
QString InnerTemperatureToText(long double x);
QString PressureToText(long double x);
QString SalinityToText(long double x);
QString LightToText(long double x);

} // namespace pelagon
