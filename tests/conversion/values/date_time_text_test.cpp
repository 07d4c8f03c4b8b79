/*
 * Tests ParseDateTimeText, which reads date and time texts into a TDateTime, TwoDigitTimeText,
 * which pads numbers, and JoinDateTime, whose separator follows the data-file preferences.
 */
#include "conversion/values/date_time_text.h"

#include "conversion_fixture.h"

namespace pelagon {
namespace {

struct ParseCase {
    const char *name;
    const char16_t *date;
    const char16_t *time;
    bool monthFirst;
    TDateTime expected;
};

class ParseDateTimeTextCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseDateTimeTextCases, ReadsTheFields)
{
    const ParseCase &c = GetParam();
    // The value counts days, with the time of day as its fraction, so 1e-9 is far below one
    // second.
    EXPECT_NEAR(ParseDateTimeText(QString::fromUtf16(c.date), QString::fromUtf16(c.time), c.monthFirst).value,
                c.expected.value, 1e-9);
}

// Two-digit years up to 91 land in the 2000s and 92 onwards in the 1900s. A date that is
// unreadable or impossible gives a date part of 0, leaving only the fraction: 06:00:00 is 0.25. An
// unreadable or impossible time gives a time part of 0. The monthFirst flag swaps day and month.
INSTANTIATE_TEST_SUITE_P(
    Values, ParseDateTimeTextCases,
    ::testing::Values(
        ParseCase{"year_91_is_2091", u"31.12.91", u"23:59:58", false, EncodeDateTime(2091, 12, 31, 23, 59, 58, 0)},
        ParseCase{"year_92_is_1992", u"31.12.92", u"00:00:00", false, EncodeDate(1992, 12, 31)},
        ParseCase{"ten_characters_keep_the_year", u"31.12.2014", u"12:00:00", false,
                  EncodeDateTime(2014, 12, 31, 12, 0, 0, 0)},
        ParseCase{"month_first", u"02/03/15", u"01:02:03", true, EncodeDateTime(2015, 2, 3, 1, 2, 3, 0)},
        ParseCase{"day_first", u"02/03/15", u"01:02:03", false, EncodeDateTime(2015, 3, 2, 1, 2, 3, 0)},
        ParseCase{"texts_are_trimmed", u"  05.06.07 ", u" 08:09:10  ", false,
                  EncodeDateTime(2007, 6, 5, 8, 9, 10, 0)},
        ParseCase{"milliseconds_are_ignored", u"05.06.07", u"08:09:10,200", false,
                  EncodeDateTime(2007, 6, 5, 8, 9, 10, 0)},
        ParseCase{"no_date_gives_date_part_zero", u"xx.06.07", u"06:00:00", false, TDateTime(0.25)},
        ParseCase{"no_time_gives_time_part_zero", u"05.06.07", u"", false, EncodeDate(2007, 6, 5)},
        ParseCase{"impossible_day_gives_date_part_zero", u"31.02.07", u"12:00:00", false, TDateTime(0.5)},
        ParseCase{"impossible_hour_gives_time_part_zero", u"05.06.07", u"25:00:00", false, EncodeDate(2007, 6, 5)}),
    [](const ::testing::TestParamInfo<ParseCase> &info) { return std::string(info.param.name); });

TEST(TwoDigitTimeText, PadsOneDigit)
{
    EXPECT_EQ(TwoDigitTimeText(0), "00");
    EXPECT_EQ(TwoDigitTimeText(7), "07");
    EXPECT_EQ(TwoDigitTimeText(42), "42");
    // Values of three digits are written in full, not cut to two.
    EXPECT_EQ(TwoDigitTimeText(123), "123");
}

class JoinedDateTime : public FreshConversion {};

TEST_F(JoinedDateTime, UsesTheColumnSeparatorOnlyForTwoColumns)
{
    // Preference 0 joins date and time with a space, and 1 with the column separator, a tab here.
    Core().DataFormat = BuildDataFileFormatSettings(TDataFilePrefs{.SeparateDateTimePref = 0});
    EXPECT_EQ(JoinDateTime("01.02.03", "04:05:06"), "01.02.03 04:05:06");
    Core().DataFormat = BuildDataFileFormatSettings(TDataFilePrefs{.SeparateDateTimePref = 1});
    EXPECT_EQ(JoinDateTime("01.02.03", "04:05:06"), "01.02.03\t04:05:06");
}

} // namespace
} // namespace pelagon
