/*
 * Tests the date-time parser against the formatter. Text written under a pattern and settings must
 * read back to the same value, while malformed or impossible text must be refused. Two-digit years
 * must land in the century given by the pivot.
 */
#include "platform/date_time_parse.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

TEST(DateTimeParseTest, ReadsWhatTheFormatterWrites)
{
    TFormatSettings dotted;
    dotted.DateSeparator = u'.';
    dotted.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    const TFormatSettings settings[] = {DefaultFormatSettings(), dotted};
    const TDateTime values[] = {EncodeDateTime(2026, 12, 10, 18, 15, 30, 0), EncodeDate(2000, 2, 29),
                                EncodeDateTime(1999, 1, 1, 23, 59, 59, 0)};
    for (const TFormatSettings &s : settings)
        for (const TDateTime value : values) {
            // Every sample has zero milliseconds, so the seconds-resolution text loses nothing and
            // the read value matches within rounding.
            const QString text = FormatDateTime(u"ddddd tt", value, s);
            TDateTime read;
            ASSERT_TRUE(TryParseDateTime(text, u"ddddd tt", read, s)) << text.toStdString();
            EXPECT_NEAR(read.value, value.value, 1e-9) << text.toStdString();
        }
}

TEST(DateTimeParseTest, RefusesWhatIsNoDateTime)
{
    struct Case {
        const char *text;
        bool valid;
    };
    // Under the default settings the date reads as year-month-day with dashes. Surrounding spaces
    // and a missing time are accepted. An impossible day or hour, trailing text, a partial date or
    // slashes are refused.
    const Case cases[] = {
        {"2026-12-10 18:15:30", true}, {"  2026-12-10 18:15:30 ", true}, {"2026-12-10", true},
        {"2026-02-30 00:00:00", false}, {"2026-12-10 25:00:00", false},   {"2026-12-10 18:15:30x", false},
        {"", false},                    {"tomorrow", false},             {"2026-12", false},
        {"2026/12/10 18:15:30", false},
    };
    for (const Case &c : cases) {
        TDateTime read;
        EXPECT_EQ(TryParseDateTime(QString::fromLatin1(c.text), u"ddddd tt", read), c.valid) << c.text;
    }
}

// The data files' dates have two-digit years; read back, each lands in the
// year the conversion's clock dated it: 92 to 99 in the 1900s, below 92 in
// the 2000s.
TEST(DateTimeParseTest, ReadsTwoDigitYearsAsTheClockDatesThem)
{
    TFormatSettings twoDigits;
    twoDigits.DateSeparator = u'.';
    twoDigits.ShortDateFormat = QStringLiteral("dd/mm/yy");
    struct Case {
        const char *text;
        TDateTime expected;
    };
    // Ninety-one is the last year put in the 2000s and ninety-two the first in the 1900s, so
    // 31.12.91 reads as 2091.
    const Case cases[] = {
        {"15.06.98 10:00:00", EncodeDateTime(1998, 6, 15, 10, 0, 0, 0)},
        {"31.12.99 23:59:59", EncodeDateTime(1999, 12, 31, 23, 59, 59, 0)},
        {"01.01.00 00:00:00", EncodeDateTime(2000, 1, 1, 0, 0, 0, 0)},
        {"01.01.92 00:00:00", EncodeDateTime(1992, 1, 1, 0, 0, 0, 0)},
        {"31.12.91 00:00:00", EncodeDateTime(2091, 12, 31, 0, 0, 0, 0)},
    };
    for (const Case &c : cases) {
        TDateTime read;
        ASSERT_TRUE(TryParseDateTime(QString::fromLatin1(c.text), u"ddddd tt", read, twoDigits)) << c.text;
        // Comparing the written fields rather than raw values keeps rounding in the day fraction
        // from failing the check.
        EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn:ss", read).toStdString(),
                  FormatDateTime(u"yyyy-mm-dd hh:nn:ss", c.expected).toStdString())
            << c.text;
    }
    // Typed short into a four-digit field, a year is read the same way.
    TDateTime read;
    ASSERT_TRUE(TryParseDateTime(u"98-06-15 10:00:00", u"ddddd tt", read));
    EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd", read).toStdString(), "1998-06-15");
}

} // namespace
} // namespace pelagon
