/*
 * Tests the calendar arithmetic behind TDateTime, a count of days from 1899-12-30 whose fraction
 * is the time of day, along with its QDateTime conversions and its formatter. Encoding comes in
 * throwing and Try forms, and a failed Try call leaves its result alone. Decoding rounds to the
 * millisecond and gives zero fields for values with no date. The formatter tests run tables of
 * patterns through ExpectFormats. Their settings replace separators, supply named short-date and
 * long-time forms, and set am/pm strings.
 */
#include "platform/date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

using namespace pelagon;

namespace {

struct CalendarCase {
    int year, month, day;
    double value;
};

struct Fields {
    int year, month, day, hour, min, sec, msec;
};

Fields Decode(TDateTime dateTime)
{
    Fields f{};
    DecodeDateTime(dateTime, f.year, f.month, f.day, f.hour, f.min, f.sec, f.msec);
    return f;
}

// Each field is checked on its own and tagged with the raw day value, so a failure names both the
// field and the input.
void ExpectFields(TDateTime dateTime, Fields expected)
{
    const Fields f = Decode(dateTime);
    EXPECT_EQ(f.year, expected.year) << dateTime.value;
    EXPECT_EQ(f.month, expected.month) << dateTime.value;
    EXPECT_EQ(f.day, expected.day) << dateTime.value;
    EXPECT_EQ(f.hour, expected.hour) << dateTime.value;
    EXPECT_EQ(f.min, expected.min) << dateTime.value;
    EXPECT_EQ(f.sec, expected.sec) << dateTime.value;
    EXPECT_EQ(f.msec, expected.msec) << dateTime.value;
}

// 2015-01-27 10:05:07.123, a Tuesday.
const TDateTime Sample = EncodeDateTime(2015, 1, 27, 10, 5, 7, 123);

// A time on the Sample day with zero seconds, for the am/pm cases.
TDateTime At(int hour, int min)
{
    return EncodeDateTime(2015, 1, 27, hour, min, 0, 0);
}

} // namespace

TEST(TDateTime, OrdersByDayValue)
{
    EXPECT_LT(TDateTime(1.0), TDateTime(2.5));
}

TEST(EncodeDate, CountsDaysFrom18991230)
{
    // 1900 has no 29 February, so 28 February is day 60 and 1 March day 61. Days before the epoch
    // count down, to -693593 for 0001-01-01, and 9999-12-31 is the top at 2958465.
    const CalendarCase cases[] = {
        {1899, 12, 30, 0},     {1899, 12, 31, 1},       {1900, 1, 1, 2},     {1900, 2, 28, 60},
        {1900, 3, 1, 61},      {2000, 1, 1, 36526},     {2000, 2, 29, 36585}, {2000, 3, 1, 36586},
        {2015, 1, 27, 42031},  {2023, 3, 15, 45000},    {2024, 2, 29, 45351}, {1899, 12, 29, -1},
        {1800, 1, 1, -36522},  {1, 1, 1, -693593},      {9999, 12, 31, 2958465},
    };
    for (const CalendarCase &c : cases) {
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day).value, c.value)
            << c.year << "-" << c.month << "-" << c.day;
        int year, month, day;
        DecodeDate(TDateTime(c.value), year, month, day);
        EXPECT_EQ(year, c.year) << c.value;
        EXPECT_EQ(month, c.month) << c.value;
        EXPECT_EQ(day, c.day) << c.value;
    }
}

// A century is a leap year only when divisible by 400: 1600 and 2000 take 29 February, but 1700,
// 1900 and 2100 do not.
TEST(EncodeDate, KnowsTheGregorianLeapYears)
{
    TDateTime result;
    EXPECT_TRUE(TryEncodeDate(1600, 2, 29, result));
    EXPECT_TRUE(TryEncodeDate(2000, 2, 29, result));
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, result));
    EXPECT_FALSE(TryEncodeDate(1700, 2, 29, result));
    EXPECT_FALSE(TryEncodeDate(1900, 2, 29, result));
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, result));
    EXPECT_FALSE(TryEncodeDate(2100, 2, 29, result));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
}

TEST(FullYearOfTwoDigits, PutsNinetyTwoToNinetyNineInThe1900s)
{
    // The pivot is 92: 0 to 91 go to the 2000s and 92 to 99 to the 1900s.
    const int cases[][2] = {{0, 2000}, {1, 2001}, {26, 2026}, {91, 2091}, {92, 1992}, {98, 1998}, {99, 1999}};
    for (const auto &c : cases)
        EXPECT_EQ(FullYearOfTwoDigits(c[0]), c[1]) << c[0];
}

TEST(EncodeDate, RejectsFieldsOutsideTheCalendar)
{
    // Years 0, -1 and 10000 are out of range, as are month 0 or 13, day 0 or 32, and 31 April.
    const int bad[][3] = {{0, 1, 1},  {10000, 1, 1}, {2015, 0, 1},  {2015, 13, 1},
                          {2015, 1, 0}, {2015, 1, 32}, {2015, 4, 31}, {-1, 1, 1}};
    for (const auto &b : bad) {
        TDateTime result(7.0);
        EXPECT_FALSE(TryEncodeDate(b[0], b[1], b[2], result)) << b[0] << "-" << b[1] << "-" << b[2];
        // The 7.0 it was given shows that a failed Try call leaves the result untouched.
        EXPECT_EQ(result.value, 7.0);
        EXPECT_THROW(EncodeDate(b[0], b[1], b[2]), std::invalid_argument);
    }
}

TEST(EncodeTime, GivesTheFractionOfTheDay)
{
    EXPECT_EQ(EncodeTime(12, 0, 0, 0).value, 0.5);
    EXPECT_EQ(EncodeTime(6, 0, 0, 0).value, 0.25);
    EXPECT_EQ(EncodeTime(0, 0, 0, 0).value, 0.0);
    // Milliseconds count against the 86400000 in a day, so the last one is 86399999/86400000.
    EXPECT_DOUBLE_EQ(EncodeTime(23, 59, 59, 999).value, 86399999.0 / 86400000.0);

    const int bad[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
    for (const auto &b : bad) {
        TDateTime result;
        EXPECT_FALSE(TryEncodeTime(b[0], b[1], b[2], b[3], result));
        EXPECT_THROW(EncodeTime(b[0], b[1], b[2], b[3]), std::invalid_argument);
    }
}

// Before the epoch the time is added to the day's magnitude: 1899-12-29 is -1, and 06:00 makes it
// -1.25, not -0.75.
TEST(EncodeDateTime, AddsTheTimeAwayFromZero)
{
    EXPECT_EQ(EncodeDateTime(1899, 12, 30, 6, 0, 0, 0).value, 0.25);
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0).value, -1.25);
    EXPECT_EQ(EncodeDateTime(1800, 1, 1, 18, 0, 0, 0).value, -36522.75);
    EXPECT_EQ(EncodeDateTime(2023, 3, 15, 12, 0, 0, 0).value, 45000.5);
    TDateTime result;
    EXPECT_FALSE(TryEncodeDateTime(2023, 2, 29, 12, 0, 0, 0, result));
    EXPECT_FALSE(TryEncodeDateTime(2023, 3, 1, 12, 60, 0, 0, result));
    EXPECT_THROW(EncodeDateTime(2023, 3, 1, 24, 0, 0, 0), std::invalid_argument);
}

// 45000.9999999 lies 86399991.36 ms into the day and gives 23:59:59.991. 45000.999999999 lies
// 86399999.91 ms in and rounds up to the next midnight.
TEST(DecodeDateTime, RoundsToTheNearestMillisecond)
{
    const struct {
        double value;
        Fields expected;
    } cases[] = {
        {0.5, {1899, 12, 30, 12, 0, 0, 0}},
        {1.0 / 3.0, {1899, 12, 30, 8, 0, 0, 0}},
        {45000.75, {2023, 3, 15, 18, 0, 0, 0}},
        // A hair before midnight is midnight of the next day.
        {45000.999999999, {2023, 3, 16, 0, 0, 0, 0}},
        {45000.9999999, {2023, 3, 15, 23, 59, 59, 991}},
        {45000.0 + 86399999.4 / 86400000.0, {2023, 3, 15, 23, 59, 59, 999}},
        {45000.0 + 86399999.6 / 86400000.0, {2023, 3, 16, 0, 0, 0, 0}},
        {45000.0 + 0.4 / 86400000.0, {2023, 3, 15, 0, 0, 0, 0}},
        {45000.0 + 1.6 / 86400000.0, {2023, 3, 15, 0, 0, 0, 2}},
        // Before 1899-12-30 the integer part counts back and the fraction is
        // still the time of day.
        {-0.25, {1899, 12, 30, 6, 0, 0, 0}},
        {-1.25, {1899, 12, 29, 6, 0, 0, 0}},
        {-1.75, {1899, 12, 29, 18, 0, 0, 0}},
        {-36522.75, {1800, 1, 1, 18, 0, 0, 0}},
        {-1.999999999, {1899, 12, 28, 0, 0, 0, 0}},
        {-693593.5, {1, 1, 1, 12, 0, 0, 0}},
    };
    // For negative values the rounding works on the distance from zero. So -1.999999999 rounds to
    // -2, which is 1899-12-28 at midnight, and not a day later than 12-29.
    for (const auto &c : cases)
        ExpectFields(TDateTime(c.value), c.expected);
}

TEST(DecodeDateTime, RoundTripsEveryDayOfFourCenturies)
{
    const double first = EncodeDate(1600, 1, 1).value;
    const double last = EncodeDate(2400, 12, 31).value;
    int expectedYear = 1600, expectedMonth = 1, expectedDay = 1;
    // The next expected date depends on whether day+1 still encodes in the month; if not, it rolls
    // to the next month or, after December, to the next year. Each day from 1600-01-01 to
    // 2400-12-31 is checked both ways.
    for (double day = first; day <= last; ++day) {
        int year, month, dayOfMonth;
        DecodeDate(TDateTime(day), year, month, dayOfMonth);
        ASSERT_EQ(year, expectedYear) << day;
        ASSERT_EQ(month, expectedMonth) << day;
        ASSERT_EQ(dayOfMonth, expectedDay) << day;
        ASSERT_EQ(EncodeDate(year, month, dayOfMonth).value, day);
        TDateTime next;
        if (TryEncodeDate(year, month, dayOfMonth + 1, next)) {
            ++expectedDay;
        } else if (month < 12) {
            ++expectedMonth;
            expectedDay = 1;
        } else {
            ++expectedYear;
            expectedMonth = 1;
            expectedDay = 1;
        }
    }
}

TEST(DecodeDateTime, RoundTripsTimesOnBothSidesOfZero)
{
    // The samples sit a millisecond after and before day 0 and at both ends of the calendar, where
    // rounding or sign handling would go wrong.
    const Fields samples[] = {
        {1899, 12, 30, 0, 0, 0, 1},    {1899, 12, 29, 23, 59, 59, 999}, {1752, 9, 14, 13, 14, 15, 16},
        {2000, 2, 29, 12, 0, 0, 500},  {2024, 12, 31, 23, 59, 59, 999}, {9999, 12, 31, 23, 59, 59, 999},
        {1, 1, 1, 0, 0, 0, 1},
    };
    for (const Fields &f : samples)
        ExpectFields(EncodeDateTime(f.year, f.month, f.day, f.hour, f.min, f.sec, f.msec), f);
}

TEST(DecodeDateTime, GivesZerosForValuesWithoutADate)
{
    // Before 0001-01-01 there is no date, though there is a time.
    ExpectFields(TDateTime(-693594.5), {0, 0, 0, 12, 0, 0, 0});
    // NaN, infinity and values too large to be a day give every field zero, the time included.
    ExpectFields(TDateTime(std::numeric_limits<double>::quiet_NaN()), {0, 0, 0, 0, 0, 0, 0});
    ExpectFields(TDateTime(std::numeric_limits<double>::infinity()), {0, 0, 0, 0, 0, 0, 0});
    ExpectFields(TDateTime(1e300), {0, 0, 0, 0, 0, 0, 0});
}

TEST(DayOfWeek, CountsFromSunday)
{
    // Numbering starts at 1 for Sunday, and day 0, 1899-12-30, is a Saturday. A negative fraction
    // stays with its whole day, so -1.75 is a Friday like -1, and NaN gives 0.
    EXPECT_EQ(DayOfWeek(TDateTime(0)), 7);  // Saturday
    EXPECT_EQ(DayOfWeek(TDateTime(-1)), 6);
    EXPECT_EQ(DayOfWeek(TDateTime(-1.75)), 6);
    EXPECT_EQ(DayOfWeek(TDateTime(1)), 1);
    EXPECT_EQ(DayOfWeek(Sample), 3);
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 2, 29)), 5);
    EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);
    EXPECT_EQ(DayOfWeek(TDateTime(std::numeric_limits<double>::quiet_NaN())), 0);
}

TEST(QDateTimeConversion, KeepsTheCalendarFields)
{
    const QDateTime expected(QDate(2015, 1, 27), QTime(10, 5, 7, 123), Qt::UTC);
    EXPECT_EQ(ToQDateTime(Sample), expected);
    EXPECT_EQ(FromQDateTime(expected), Sample);
    // Fields are taken as shown, whatever the time zone setting.
    const QDateTime local(QDate(2015, 1, 27), QTime(10, 5, 7, 123), Qt::LocalTime);
    EXPECT_EQ(FromQDateTime(local), Sample);
    const QDateTime before1900(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC);
    EXPECT_EQ(ToQDateTime(TDateTime(-1.25)), before1900);
    EXPECT_EQ(FromQDateTime(before1900).value, -1.25);
}

TEST(QDateTimeConversion, RejectsWhatHasNoDate)
{
    // -700000 lies before 0001-01-01 and gives an invalid QDateTime rather than throwing. In the
    // other direction, an invalid value or one in year 10000 throws.
    EXPECT_FALSE(ToQDateTime(TDateTime(-700000)).isValid());
    EXPECT_THROW(FromQDateTime(QDateTime()), std::invalid_argument);
    EXPECT_THROW(FromQDateTime(QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC)), std::invalid_argument);
}

TEST(Now, ReadsTheLocalClock)
{
    // The two samples bracket Now, which shows it reads the same local clock as
    // QDateTime::currentDateTime.
    const TDateTime before = FromQDateTime(QDateTime::currentDateTime());
    const TDateTime now = Now();
    const TDateTime after = FromQDateTime(QDateTime::currentDateTime());
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

namespace {

struct FormatCase {
    const char16_t *format;
    TDateTime value;
    const char16_t *expected;
};

TFormatSettings Separators(QChar date, QChar time, const char16_t *shortDate = u"dd/mm/yyyy")
{
    TFormatSettings settings;
    settings.DateSeparator = date;
    settings.TimeSeparator = time;
    settings.ShortDateFormat = QString::fromUtf16(shortDate);
    return settings;
}

void ExpectFormats(const FormatCase *begin, const FormatCase *end, const TFormatSettings &settings)
{
    for (const FormatCase *c = begin; c != end; ++c) {
        const QString format = QString::fromUtf16(c->format);
        EXPECT_EQ(FormatDateTime(format, c->value, settings), QString::fromUtf16(c->expected))
            << format.toStdString();
    }
}

} // namespace

TEST(FormatDateTime, WritesTheDefaultShortDateAndLongTime)
{
    // In a pattern, ddddd is the short date, tt the long time, t the short time and dddddd the
    // long date.
    EXPECT_EQ(FormatDateTime(u"ddddd tt", Sample), u"2015-01-27 10:05:07");
    EXPECT_EQ(FormatDateTime(u"ddddd t", Sample), u"2015-01-27 10:05");
    EXPECT_EQ(FormatDateTime(u"dddddd", Sample), u"Tuesday, 27 January 2015");
}

TEST(FormatDateTime, ReplacesSlashAndColonBySeparators)
{
    // A slash becomes the date separator and a colon the time separator, both inside named forms
    // and beside milliseconds.
    const FormatCase cases[] = {
        {u"ddddd tt", Sample, u"27/01/2015 10.05.07"},
        {u"hh:nn:ss", Sample, u"10.05.07"},
        {u"dd/mm/yyyy", Sample, u"27/01/2015"},
        {u"yyyy/mm/dd hh:nn:ss.zzz", Sample, u"2015/01/27 10.05.07.123"},
    };
    ExpectFormats(std::begin(cases), std::end(cases), Separators(u'/', u'.'));

    const FormatCase dotted[] = {
        {u"ddddd tt", Sample, u"27.01.2015 10:05:07"},
        {u"hh:nn:ss", Sample, u"10:05:07"},
        {u"dd/mm/yyyy", Sample, u"27.01.2015"},
    };
    ExpectFormats(std::begin(dotted), std::end(dotted), Separators(u'.', u':'));
}

TEST(FormatDateTime, KeepsSeparatorsWrittenIntoTheFormats)
{
    // Date orders and separators spelled out, as the data-file settings build them.
    TFormatSettings settings = Separators(u'/', u'.', u"mm.dd.yy");
    settings.LongTimeFormat = QStringLiteral("hh.mm.ss");
    EXPECT_EQ(FormatDateTime(u"ddddd tt", Sample, settings), u"01.27.15 10.05.07");
    settings.ShortDateFormat = QStringLiteral("dd-mm-yy");
    settings.LongTimeFormat = QStringLiteral("hh:mm:ss");
    EXPECT_EQ(FormatDateTime(u"ddddd tt", Sample, settings), u"27-01-15 10.05.07");
}

TEST(FormatDateTime, WritesEachField)
{
    const TDateTime early = EncodeDateTime(2009, 3, 5, 7, 8, 9, 5);
    // y and yy give two digits, and three or more give four. hhh, nnn and sss stay at two. z
    // writes the milliseconds unpadded, zzz or more pads them to three, and upper case reads the
    // same as lower.
    const FormatCase cases[] = {
        {u"d dd ddd dddd", early, u"5 05 Thu Thursday"},
        {u"m mm mmm mmmm", early, u"3 03 Mar March"},
        {u"MMM MMMM", Sample, u"Jan January"},
        {u"y yy yyy yyyy yyyyy", early, u"09 09 2009 2009 2009"},
        {u"h hh hhh n nn nnn s ss sss", early, u"7 07 07 8 08 08 9 09 09"},
        {u"z zz zzz zzzz", early, u"5 05 005 005"},
        {u"z", Sample, u"123"},
        {u"YYYY-MM-DD HH:NN:SS", Sample, u"2015-01-27 10:05:07"},
        {u"yyyy.mm.dd hh:nn:ss", Sample, u"2015.01.27 10:05:07"},
        {u" dd.mm hh:nn ", Sample, u" 27.01 10:05 "},
        {u" hh:nn:ss ", Sample, u" 10:05:07 "},
        {u"yyyy", Sample, u"2015"},
        {u"yyyy", EncodeDate(12, 6, 1), u"0012"},
        {u"yy", EncodeDate(2000, 6, 1), u"00"},
    };
    ExpectFormats(std::begin(cases), std::end(cases), TFormatSettings());
}

TEST(FormatDateTime, ReadsMAfterAnHourAsMinutes)
{
    // An mm after an hour, with only a colon or quoted text between, reads as minutes, and so does
    // mmm. A day field or the stray x between turns it back into the month.
    const FormatCase cases[] = {
        {u"hh:mm", Sample, u"10:05"},
        {u"h:m", Sample, u"10:5"},
        {u"hh:mm:ss", Sample, u"10:05:07"},
        {u"hh'h'mm", Sample, u"10h05"},
        {u"mm/dd hh:mm", Sample, u"01-27 10:05"},
        {u"hh dd mm", Sample, u"10 27 01"},
        {u"hh x mm", Sample, u"10 x 01"},
        {u"hh:mmm", Sample, u"10:05"},
    };
    ExpectFormats(std::begin(cases), std::end(cases), TFormatSettings());
}

TEST(FormatDateTime, SwitchesToThe12HourClockForAmPm)
{
    TFormatSettings settings;
    settings.TimeAMString = QStringLiteral("vorm.");
    settings.TimePMString = QStringLiteral("nachm.");
    // The marker keeps the case it is written in, and ampm takes its strings from the settings.
    // Midnight and noon both show as 12.
    const FormatCase cases[] = {
        {u"h:nn am/pm", At(0, 30), u"12:30 am"},
        {u"h:nn am/pm", At(11, 59), u"11:59 am"},
        {u"h:nn am/pm", At(12, 0), u"12:00 pm"},
        {u"h:nn am/pm", At(13, 5), u"1:05 pm"},
        {u"hh:nn AM/PM", At(9, 5), u"09:05 AM"},
        {u"hh:nn AM/PM", At(23, 59), u"11:59 PM"},
        {u"hh:nn Am/Pm", At(15, 0), u"03:00 Pm"},
        {u"h:nn a/p", At(15, 0), u"3:00 p"},
        {u"h:nn A/P", At(3, 0), u"3:00 A"},
        {u"hh:nn ampm", At(15, 0), u"03:00 nachm."},
        {u"hh:nn ampm", At(3, 0), u"03:00 vorm."},
        {u"ampm hh", At(15, 0), u"nachm. 03"},
        // Only an am/pm before the next hour counts, and not one in quotes.
        {u"hh hh am/pm", At(15, 0), u"15 03 pm"},
        {u"hh 'am/pm'", At(15, 0), u"15 am/pm"},
        {u"hh a", At(15, 0), u"15 a"},
        {u"hh:nn", At(15, 0), u"15:00"},
        {u"aaa aaaa", Sample, u"Tue Tuesday"},
    };
    ExpectFormats(std::begin(cases), std::end(cases), settings);
}

TEST(FormatDateTime, CopiesQuotedTextAndOtherCharacters)
{
    // Text in single or double quotes is copied without its quotes, and an unclosed quote runs to
    // the end. An empty pair writes nothing, and characters with no meaning are copied as they
    // are.
    const FormatCase cases[] = {
        {u"'Date:' dd", Sample, u"Date: 27"},
        {u"\"hh\"hh", Sample, u"hh10"},
        {u"'it\"s' dd", Sample, u"it\"s 27"},
        {u"dd 'open", Sample, u"27 open"},
        {u"''dd", Sample, u"27"},
        {u"dd\tmm", Sample, u"27\t01"},
        {u"dd°mm €", Sample, u"27°01 €"},
        {u"[dd] #x", Sample, u"[27] #x"},
    };
    ExpectFormats(std::begin(cases), std::end(cases), TFormatSettings());
}

TEST(FormatDateTime, LeavesOutTheTimeOfCAtMidnight)
{
    // c writes the short date and long time, but drops the time at exact midnight, judged on
    // hours, minutes and seconds. An empty pattern acts as c, and cc writes it only once.
    const FormatCase cases[] = {
        {u"c", EncodeDateTime(2015, 1, 27, 10, 5, 7, 0), u"2015-01-27 10:05:07"},
        {u"c", EncodeDate(2015, 1, 27), u"2015-01-27"},
        // Milliseconds alone do not count as a time.
        {u"c", EncodeDateTime(2015, 1, 27, 0, 0, 0, 500), u"2015-01-27"},
        {u"", EncodeDateTime(2015, 1, 27, 0, 0, 1, 0), u"2015-01-27 00:00:01"},
        {u"cc", EncodeDate(2015, 1, 27), u"2015-01-27"},
    };
    ExpectFormats(std::begin(cases), std::end(cases), TFormatSettings());
}

TEST(FormatDateTime, WritesValuesBefore1900)
{
    EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn", TDateTime(-1.25)), u"1899-12-29 06:00");
    EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn", TDateTime(-0.25)), u"1899-12-30 06:00");
    // The value rounds up to the next midnight before the fields are written, so the date moves on
    // too.
    EXPECT_EQ(FormatDateTime(u"ddddd tt", TDateTime(45000.999999999)), u"2023-03-16 00:00:00");
}

TEST(FormatDateTime, ExpandsNamedFormatsOnlyOneLevelDeep)
{
    TFormatSettings settings;
    // Named forms inside the settings' own forms write nothing, so the inner ddddd and tt drop out
    // and leave only the spaces around them.
    settings.ShortDateFormat = QStringLiteral("dd ddddd");
    settings.LongTimeFormat = QStringLiteral("hh tt");
    EXPECT_EQ(FormatDateTime(u"ddddd|tt", Sample, settings), u"27 |10 ");
}

TEST(FormatDateTime, WritesEmptyFieldsForAValueWithoutADate)
{
    const TDateTime nothing(std::numeric_limits<double>::quiet_NaN());
    // With no date, numbers are written as zeros and names as empty, which leaves three spaces
    // between dd and hh.
    EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd mmm ddd hh:nn", nothing), u"0000-00-00   00:00");
}

TEST(AppendFormatDateTime, AppendsUtf8)
{
    TFormatSettings settings = Separators(QChar(0x00B7), u':', u"dd/mm/yyyy");
    // Output is appended to what the string already holds, and U+00B7 becomes C2 B7. The literal
    // is split so the hex escape does not swallow the digits after it.
    std::string out = "#0\t";
    AppendFormatDateTime(out, u"ddddd tt", Sample, settings);
    EXPECT_EQ(out, "#0\t27\xC2\xB7" "01\xC2\xB7" "2015 10:05:07");
    out.clear();
    AppendFormatDateTime(out, u"'é' dd \U0001F600", Sample);
    // A character outside the 16-bit range is written as its four UTF-8 bytes.
    EXPECT_EQ(out, "\xC3\xA9 27 \xF0\x9F\x98\x80");
}
