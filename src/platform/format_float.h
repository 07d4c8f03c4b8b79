#pragma once

#include "platform/format_settings.h"

#include <QString>
#include <QStringView>

#include <string>

namespace pelagon {

// Number patterns:
//   0      a digit, always written;
//   #      a digit, written only when significant;
//   .      the decimal point (written as DecimalSeparator);
//   ,      anywhere among the placeholders: group the integer digits by
//          thousands with ThousandSeparator;
//   E+0 E-0 e+0 e-0
//          scientific notation; the zeros give the least number of exponent
//          digits (at most 4), "+" also writes the sign of positive exponents;
//   '...' "..."  text copied as it is;
//   ;      separates the sections for positive, negative and zero values; a
//          missing or empty section falls back to the first one, which then
//          writes the minus sign itself.
// Any other character is copied. The value is taken to 18 significant digits
// and then rounded half away from zero, so with "0.00" the double nearest to
// 1.005 (1.00499999999999989...) gives "1.00", and with "0" 2.5 gives "3". A
// value that rounds to zero is written by the zero section and never as "-0".
// An empty pattern, a fixed-point value of 1e18 or more, an infinity or NaN is
// written as FloatToStr writes it.
QString FormatFloat(QStringView format, long double value,
                    const TFormatSettings &settings = DefaultFormatSettings());
// The same text appended to out in UTF-8, for writers of large files.
void AppendFormatFloat(std::string &out, QStringView format, long double value,
                       const TFormatSettings &settings = DefaultFormatSettings());

// Up to 15 significant digits without trailing zeros; from 1e15 up and below
// 1e-4 in scientific form ("1.5E-5"); "INF", "-INF" and "NAN" for the
// non-finite values.
QString FloatToStr(long double value, const TFormatSettings &settings = DefaultFormatSettings());

} // namespace pelagon
