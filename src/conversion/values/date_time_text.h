#pragma once

#include "platform/date_time.h"

#include <QString>
#include <QStringView>

namespace pelagon {

// n in decimal, with a leading "0" when it has one digit.
QString TwoDigitTimeText(int n);

// The row's date-time text: date and time joined by the column separator
// when the data files keep them in two columns, else by one blank.
QString JoinDateTime(const QString &dateText, const QString &timeText);

// Reads back the date and time texts the conversion writes: day (or, month
// first, the month) in characters 1-2, the other in 4-5, the year in 7-10 of
// a 10-character date, else a two-digit year in 7-8 (FullYearOfTwoDigits);
// hours, minutes and seconds in 1-2, 4-5 and 7-8 of the time. Both
// texts are trimmed first. A field that is not a number counts as 0; a date
// that names no day of the calendar gives date part 0, a time that names no
// time of day gives time part 0, so this never fails.
TDateTime ParseDateTimeText(QStringView dateText, QStringView timeText, bool monthFirst);

} // namespace pelagon
