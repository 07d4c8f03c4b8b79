#pragma once

#include <string_view>

namespace pelagon {

// The whole of text as a finite floating-point number, read as
// std::from_chars reads it: a point as the decimal separator, an optional
// exponent, no leading "+" and no blanks. False for anything else, "nan" and
// "inf" included.
//
// Safe on a field cut out of a larger buffer: the standard library hands
// some texts (every "nan" and "inf", and long doubles) to strtod or strtold,
// which read on until a NUL that such a field does not have. Every reading
// of a floating-point number from outside text goes through here.
bool ReadFiniteNumber(std::string_view text, double &value);
bool ReadFiniteNumber(std::string_view text, long double &value);

} // namespace pelagon
