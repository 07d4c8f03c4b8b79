#pragma once

#include "platform/format_settings.h"

#include <cstddef>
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

// The most PutDecimalFormat writes.
inline constexpr std::size_t DecimalTextBound = 24;

// AppendDecimalFormat's text for the usual value, written at p; returns its
// end, or nullptr when the value needs the general pattern (not finite, too
// large, a fraction too close to one half, a separator beyond ASCII), in
// which case nothing at p is part of the text.
char *PutDecimalFormat(char *p, int decimals, double value, char16_t separator);

// Writes units of the last of decimals places (0 to 5) as a decimal text:
// "-" when negative, at least one digit before point, the decimals padded
// with zeros. buffer has room for 24 characters, all of which may be
// written (past the text's end too); returns the text's end.
char *WriteScaledDecimal(char *buffer, std::uint64_t units, bool negative, int decimals, char point);

} // namespace pelagon
