#include "platform/date_time.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pelagon {
namespace {

TFormatSettings Settings(QChar date, QChar time, const QString &shortDate, const QString &longTime)
{
    TFormatSettings settings;
    settings.DateSeparator = date;
    settings.TimeSeparator = time;
    settings.ShortDateFormat = shortDate;
    settings.LongTimeFormat = longTime;
    return settings;
}

// Times across centuries and on both sides of day 0, at odd milliseconds,
// and the values that decode to no date at all.
std::vector<TDateTime> Times()
{
    std::vector<TDateTime> times{TDateTime(0), TDateTime(-1.25), TDateTime(0.999999999), TDateTime(2958465.99999),
                                 TDateTime(-693594.5), TDateTime(1e12), TDateTime(-1e12)};
    std::mt19937 random(17);
    std::uniform_real_distribution<double> day(-700000, 2958466);
    for (int i = 0; i < 3000; ++i)
        times.emplace_back(day(random));
    for (int s = 0; s < 200; ++s)
        times.emplace_back(45000 + s / 86400.0);
    return times;
}

TEST(DateTimePattern, WritesWhatTheGeneralFormatterWrites)
{
    const std::vector<TFormatSettings> settings{
        TFormatSettings(),
        Settings(u'.', u':', QStringLiteral("dd.mm.yy"), QStringLiteral("hh:mm:ss")),
        Settings(u'-', u'.', QStringLiteral("mm-dd-yy"), QStringLiteral("hh.mm.ss")),
        Settings(u'/', u':', QStringLiteral("yyyy/mm/dd"), QStringLiteral("hh:nn:ss")),
        Settings(u'\u00b7', u'h', QStringLiteral("dd/mm/yyyy"), QStringLiteral("hh:mm")),
        // Forms left to the general writer: a 12-hour clock, names, one digit.
        Settings(u'/', u':', QStringLiteral("d/m/yy"), QStringLiteral("h:mm:ss am/pm")),
        Settings(u'/', u':', QStringLiteral("ddd dd mmm"), QStringLiteral("hh:mm:ss.zzz")),
    };
    const std::vector<QString> patterns{QStringLiteral("ddddd tt"), QStringLiteral("ddddd t"), QString(),
                                        QStringLiteral("yyyy-mm-dd hh:nn:ss"), QStringLiteral("'at' hh"),
                                        // Quoted letters and letters of no meaning are text; an hour
                                        // before or after a marker is on the 12-hour clock.
                                        QStringLiteral("dd.mm.yyyy 'am' x hh:nn"), QStringLiteral("hh:nn am/pm"),
                                        QStringLiteral("a/p hh 'h' nn"), QStringLiteral("c")};
    for (const TFormatSettings &s : settings) {
        for (const QString &pattern : patterns) {
            const TDateTimePattern prepared(pattern, s);
            for (const TDateTime time : Times()) {
                std::string expected = "x";
                AppendFormatDateTime(expected, pattern, time, s);
                std::string written = "x";
                prepared.Append(written, time);
                ASSERT_EQ(written, expected) << pattern.toStdString() << " " << s.ShortDateFormat.toStdString() << " "
                                             << s.LongTimeFormat.toStdString() << " at " << time.value;
            }
        }
    }
}

} // namespace
} // namespace pelagon
