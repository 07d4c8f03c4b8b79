/*
 * Moves the GPS calendar clock forward and formats it as text. Step splits a whole number of
 * seconds into days, hours, minutes and seconds and carries each field into the next. It then
 * rolls the date one day at a time through DaysInMonth, wrapping the two-digit year from 99 to 0.
 */
#include "conversion/gps/gps_calendar.h"

#include "conversion/intervals/time_stepping.h"
#include "conversion/values/date_time_text.h"

#include <cmath>
#include <cstdint>

namespace pelagon {

void TGpsCalendar::Step(long double seconds)
{
    // Fractions of a second are dropped.
    const auto x = static_cast<std::int64_t>(std::trunc(seconds));
    const std::int64_t d = x / 86400;
    const std::int64_t h = x / 3600 - 24 * d;
    const std::int64_t m = x / 60 - 60 * h - 1440 * d;
    // For 90061 s: d = 1, h = 25 - 24 = 1, m = 1501 - 60 - 1440 = 1 and s = 1.
    const std::int64_t s = x - 60 * m - 3600 * h - 86400 * d;
    Second += static_cast<int>(s);
    // Each part is below its limit and the fields start in range, so a single carry is enough.
    if (Second > 59) {
        Second -= 60;
        ++Minute;
    }
    Minute += static_cast<int>(m);
    if (Minute > 59) {
        Minute -= 60;
        ++Hour;
    }
    Hour += static_cast<int>(h);
    std::int64_t days = d;
    // Hour is at most 23 + 23 here, so one subtraction of 24 suffices.
    if (Hour >= 24) {
        Hour -= 24;
        ++days;
    }
    // Days are counted one at a time so that each month end, and each leap-year February through
    // DaysInMonth, is passed correctly.
    for (; days > 0; --days) {
        if (++Day <= DaysInMonth(Month, Year))
            continue;
        Day = 1;
        if (++Month > 12) {
            Month = 1;
            Year = Year >= 99 ? 0 : Year + 1;
        }
    }
}

QString TGpsCalendar::DateText(QChar separator, bool monthFirst) const
{
    const QString day = TwoDigitTimeText(Day);
    const QString month = TwoDigitTimeText(Month);
    // Day 5, month 3, year 7 with '/' give "05/03/07", or "03/05/07" when month first.
    return (monthFirst ? month : day) + separator + (monthFirst ? day : month) + separator + TwoDigitTimeText(Year);
}

QString TGpsCalendar::TimeText(QChar separator) const
{
    return TwoDigitTimeText(Hour) + separator + TwoDigitTimeText(Minute) + separator + TwoDigitTimeText(Second);
}

} // namespace pelagon
