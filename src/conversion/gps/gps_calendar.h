#pragma once

#include <QChar>
#include <QString>

namespace pelagon {

// The GPS conversion's own calendar clock, with a year of the century.
struct TGpsCalendar {
    int Second = 0;
    int Minute = 0;
    int Hour = 0;
    int Day = 1;
    int Month = 1;
    int Year = 0; // 0..99

    // Moves the clock on by seconds (not negative).
    void Step(long double seconds);
    // Day, month and year (month first when asked), two digits each.
    QString DateText(QChar separator, bool monthFirst) const;
    QString TimeText(QChar separator) const;
};

} // namespace pelagon
