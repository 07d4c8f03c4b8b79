#pragma once

#include "platform/format_settings.h"

#include <cstdint>
#include <string>

namespace pelagon {

// Appends, in UTF-8, exactly the text of
// FormatFloat(DecimalFormat(decimals), value, settings): the value with 0 to
// 5 decimals (clamped) and the settings' decimal separator, rounded half away
// from zero after taking 18 significant digits, never "-0". Ordinary values
// are written without the general pattern machinery; the writers of large
// data files depend on that speed.
void AppendDecimalFormat(std::string &out, int decimals, double value, const TFormatSettings &settings);

// Writes units of the last of decimals places (0 to 5) as a decimal text:
// "-" when negative, at least one digit before point, the decimals padded
// with zeros. buffer has room for 24 characters; returns the text's end.
char *WriteScaledDecimal(char *buffer, std::uint64_t units, bool negative, int decimals, char point);

} // namespace pelagon
