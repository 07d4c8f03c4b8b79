/*
 * Table-driven checks of the small text, number and time helpers. They cover splitting and joining
 * strings, leading backup numbers and data file names, second differences between TDateTime
 * values, and binary search. Decimal patterns, the recorder's hour coding, version text,
 * true/false message parameters and byte comparison are covered too. Each test lists inputs with
 * their expected results and streams the input on a mismatch.
 */
#include "core/util/kelvara_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace pelagon;

namespace {

struct SplitCase {
    QString text;
    QChar separator;
    QStringList parts;
};

TEST(SplitString, SplitsAsTheDataFilesNeed)
{
    // A trailing separator adds no empty part, though an empty part before it stays, and an empty
    // text gives no parts. With "\r" as the separator, a "\n" right after it is dropped, while a
    // "\n" elsewhere stays in its part.
    const std::vector<SplitCase> cases = {
        {"a;;b;", u';', {"a", "", "b"}},
        {"a;;", u';', {"a", ""}},
        {";", u';', {""}},
        {"", u';', {}},
        {"abc", u';', {"abc"}},
        {"a\r\nb\r\n", u'\r', {"a", "b"}},
        {"a\r\n\r\nb", u'\r', {"a", "", "b"}},
        {"a\r\rb", u'\r', {"a", "", "b"}},
        {"a\nb", u'\r', {"a\nb"}},
        {"a;\nb", u';', {"a", "\nb"}},
    };
    for (const SplitCase &c : cases)
        EXPECT_EQ(SplitString(c.text, c.separator), c.parts) << c.text.toStdString();
}

TEST(JoinStrings, JoinsWithTheSeparatorAndKeepsEmptyParts)
{
    EXPECT_EQ(JoinStrings({"a", "", "b"}, u';'), "a;;b");
    EXPECT_EQ(JoinStrings({}, u';'), "");
    EXPECT_EQ(JoinStrings({"x"}, u','), "x");
}

TEST(LeadingNumber, IsTheNumberBeforeTheFirstDash)
{
    // The digits before the first dash, else -1. A number too big for int also gives -1, and
    // anything after the first dash is not looked at.
    const std::vector<std::pair<QString, int>> cases = {
        {"12-3M0057.DAT", 12},
        {"3M0057.DAT", -1},
        {"0-3M0057.DAT", 0},
        {"x-3M0057.DAT", -1},
        {"-3M0057.DAT", -1},
        {"1-2-3M0057.DAT", 1},
        {"99999999999-a.DAT", -1},
    };
    for (const auto &[name, number] : cases)
        EXPECT_EQ(LeadingNumber(name), number) << name.toStdString();
}

struct ParseCase {
    QString fileName;
    int backupNumber;
    int number;
    QChar letter;
    int serial;
};

TEST(ParseDataFileName, SplitsBackupSequenceLetterAndSerial)
{
    // A name is an optional numeric backup prefix with a dash, then a sequence number, one letter
    // and the serial's digits; folder and extension are dropped. A non-numeric prefix is ignored
    // and a missing sequence number reads as 0. When no letter is found, or the letter has nothing
    // after it as in "3M", the letter is "?" and the sequence number and serial are 0.
    const std::vector<ParseCase> cases = {
        {"3M0057", 0, 3, u'M', 57},
        {"2-3M0057", 2, 3, u'M', 57},
        {"3S3D0012", 0, 3, u'S', 0},
        {"/data/recorder/12-41T0123.DAT", 12, 41, u'T', 123},
        {"3M0057.DAT", 0, 3, u'M', 57},
        {"x-3M0057.DAT", 0, 3, u'M', 57},
        {"M0057", 0, 0, u'M', 57},
        {"3MX", 0, 3, u'M', 0},
        {"3M", 0, 0, u'?', 0},
        {"30057", 0, 0, u'?', 0},
        {"5-", 5, 0, u'?', 0},
        {"", 0, 0, u'?', 0},
        {".DAT", 0, 0, u'?', 0},
    };
    for (const ParseCase &c : cases) {
        const TDataFileName parsed = ParseDataFileName(c.fileName);
        EXPECT_EQ(parsed.BackupNumber, c.backupNumber) << c.fileName.toStdString();
        EXPECT_EQ(parsed.Number, c.number) << c.fileName.toStdString();
        EXPECT_EQ(parsed.Letter, c.letter) << c.fileName.toStdString();
        EXPECT_EQ(parsed.Serial, c.serial) << c.fileName.toStdString();
    }
}

TEST(TimeDiffSeconds, RoundsTheDifferenceHalfToEven)
{
    // 1/256 day is exactly 337.5 s.
    EXPECT_EQ(TimeDiffSeconds(TDateTime(1.5), TDateTime(1.0)), 43200);
    // Half to even: 337.5 rounds up to 338, and 3 × 337.5 = 1012.5 rounds down to 1012. The
    // negative half goes to -338.
    EXPECT_EQ(TimeDiffSeconds(TDateTime(1.0 / 256), TDateTime(0.0)), 338);
    EXPECT_EQ(TimeDiffSeconds(TDateTime(3.0 / 256), TDateTime(0.0)), 1012);
    EXPECT_EQ(TimeDiffSeconds(TDateTime(0.0), TDateTime(1.0 / 256)), -338);
    EXPECT_EQ(TimeDiffSeconds(TDateTime(2.0), TDateTime(2.0)), 0);
}

TEST(TimeDiffSeconds, RejectsADifferenceThatIsNoNumberOfSeconds)
{
    // NaN and a difference far beyond any int count of seconds both throw std::out_of_range.
    EXPECT_THROW(TimeDiffSeconds(TDateTime(std::nan("")), TDateTime(0.0)), std::out_of_range);
    EXPECT_THROW(TimeDiffSeconds(TDateTime(1e300), TDateTime(0.0)), std::out_of_range);
}

TEST(DateTimeDiffSeconds, AddsWholeDaysAndTheDayFractions)
{
    // 45000.75 - 0.25 gives 45000 whole days plus half a day; the total needs 64 bits, since 45000
    // × 86400 exceeds the int range.
    EXPECT_EQ(DateTimeDiffSeconds(TDateTime(45000.75), TDateTime(0.25)), 45000LL * 86400 + 43200);
    // One whole day plus 1/256 day, which rounds to 86400 + 338.
    EXPECT_EQ(DateTimeDiffSeconds(TDateTime(45000.0 + 1.0 / 256), TDateTime(44999.0)), 86400 + 338);
    // 1.25 - 3.5 = -2.25 days, which is -194400 s.
    EXPECT_EQ(DateTimeDiffSeconds(TDateTime(1.25), TDateTime(3.5)), -194400);
    EXPECT_EQ(DateTimeDiffSeconds(TDateTime(45123.5), TDateTime(45123.5)), 0);
}

TEST(BinarySearchValue, FindsTheValueOrTheLastOneBelow)
{
    const std::vector<double> values = {1.0, 2.0, 4.0, 8.0};
    struct Case {
        double x;
        bool found;
        int index;
    };
    const std::vector<Case> cases = {
        {4.0, true, 2}, {1.0, true, 0}, {8.0, true, 3},
        {3.0, false, 1}, {0.5, false, -1}, {9.0, false, 3},
    };
    for (const Case &c : cases) {
        int index = 99;
        EXPECT_EQ(BinarySearchValue(values, index, c.x), c.found) << c.x;
        EXPECT_EQ(index, c.index) << c.x;
    }
    int index = 99;
    EXPECT_FALSE(BinarySearchValue({}, index, 1.0));
    EXPECT_EQ(index, -1);
}

TEST(DecimalFormat, GivesAPatternForZeroToFiveDecimals)
{
    // The decimal count is held to 0..5: -1 gives no decimals and 6 gives five.
    const std::vector<std::pair<int, QString>> cases = {
        {-1, "0"}, {0, "0"}, {1, "0.0"}, {2, "0.00"}, {3, "0.000"},
        {4, "0.0000"}, {5, "0.00000"}, {6, "0.00000"},
    };
    for (const auto &[n, pattern] : cases)
        EXPECT_EQ(DecimalFormat(n), pattern) << n;
}

TEST(RecorderHourCoding, MapsNoonMidnightAndAfternoon)
{
    // Hours 1 to 11 keep their number and midnight is 12. An afternoon hour becomes 20 plus its
    // 12-hour number, so 13 → 21 and 23 → 31, and noon is 32.
    const std::vector<std::pair<int, int>> hour24To12 = {
        {0, 12}, {1, 1}, {11, 11}, {12, 32}, {13, 21}, {18, 26}, {23, 31},
    };
    for (const auto &[hour24, hour12] : hour24To12) {
        EXPECT_EQ(Hour24ToHour12(hour24), hour12) << hour24;
        EXPECT_EQ(Hour12ToHour24(hour12), hour24) << hour12;
    }
}

TEST(RecorderHourCoding, EveryHourOfTheDayRoundTrips)
{
    // All 24 hours map back, so no two hours share a code.
    for (int hour = 0; hour < 24; ++hour)
        EXPECT_EQ(Hour12ToHour24(Hour24ToHour12(hour)), hour) << hour;
}

TEST(FormatVersionText, WritesTheMinorWithTwoDigits)
{
    EXPECT_EQ(FormatVersionText(4, 7), "4.07");
    EXPECT_EQ(FormatVersionText(4, 12), "4.12");
    EXPECT_EQ(FormatVersionText(4, 0), "4.00");
    // The minor is padded to at least two digits and never cut.
    EXPECT_EQ(FormatVersionText(10, 100), "10.100");
}

TEST(MessageParam, CodesTrueAsMinusOne)
{
    // True goes out as -1; on the way back, any nonzero value counts as true.
    EXPECT_EQ(BoolToParam(true), -1);
    EXPECT_EQ(BoolToParam(false), 0);
    EXPECT_TRUE(ParamToBool(-1));
    EXPECT_TRUE(ParamToBool(1));
    EXPECT_FALSE(ParamToBool(0));
}

TEST(TCompare, SameBytesComparesTheFirstCountBytes)
{
    const std::vector<std::uint8_t> a = {1, 2, 3};
    const std::vector<std::uint8_t> b = {1, 2, 4};
    // Only the first count bytes are compared. A count of 0 matches any arrays, and a count past
    // the arrays' length fails even for the same array.
    EXPECT_TRUE(TCompare::SameBytes(a, b, 0));
    EXPECT_TRUE(TCompare::SameBytes(a, b, 2));
    EXPECT_FALSE(TCompare::SameBytes(a, b, 3));
    EXPECT_FALSE(TCompare::SameBytes(a, a, 4));
}

TEST(TCompare, SameArraysNeedsTheSameLengthAndBytes)
{
    using Bytes = std::vector<std::uint8_t>;
    EXPECT_TRUE(TCompare::SameArrays(RegisterImage(Bytes{5, 6}), RegisterImage(Bytes{5, 6})));
    EXPECT_FALSE(TCompare::SameArrays(RegisterImage(Bytes{5, 6}), RegisterImage(Bytes{5, 7})));
    // Lengths must match, so a trailing zero makes the arrays differ; two empty images count as
    // the same.
    EXPECT_FALSE(TCompare::SameArrays(RegisterImage(Bytes{5, 6}), RegisterImage(Bytes{5, 6, 0})));
    EXPECT_TRUE(TCompare::SameArrays(RegisterImage(), RegisterImage()));
}

} // namespace
