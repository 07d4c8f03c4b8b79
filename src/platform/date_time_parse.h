#pragma once

#include "platform/date_time.h"
#include "platform/format_settings.h"

#include <QStringView>

namespace pelagon {

// Reads text written with a date-time pattern made of the numeric fields
// (d dd m mm yy yyyy h hh n nn s ss z zzz, ddddd for the short date and
// tt / t for the long and short time, "/" and ":" for the separators, am/pm).
// Surrounding blanks are ignored; a missing time part is midnight; a year of
// one or two digits is made full by FullYearOfTwoDigits. False for
// text that does not match or names no valid date-time.
bool TryParseDateTime(QStringView text, QStringView format, TDateTime &result,
                      const TFormatSettings &settings = DefaultFormatSettings());

} // namespace pelagon
