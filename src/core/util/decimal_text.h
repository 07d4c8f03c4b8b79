#pragma once

#include "platform/format_settings.h"

#include <string>

namespace pelagon {

// Appends, in UTF-8, exactly the text of
// FormatFloat(DecimalFormat(decimals), value, settings): the value with 0 to
// 5 decimals (clamped) and the settings' decimal separator, rounded half away
// from zero after taking 18 significant digits, never "-0". Ordinary values
// are written without the general pattern machinery; the writers of large
// data files depend on that speed.
void AppendDecimalFormat(std::string &out, int decimals, double value, const TFormatSettings &settings);

} // namespace pelagon
