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

} // namespace
} // namespace pelagon
