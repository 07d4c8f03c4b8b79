/*
 * Tests the readers for dat text rows. Separate functions read a date, a time and a number, each
 * either strictly as written or in a more tolerant mode, and TDatRowReader splits a whole line
 * into a record number, a date and time, and values, then appends one row to a TData. Each value
 * case lists what the strict and the tolerant reading should give, and nullopt means the text is
 * refused. Later tests cover other separators, the fallback to the current time, the cap on values
 * per row, the reuse of the previous row's day, and a randomized check that whole rows come out
 * bit for bit as the single-field readers give them.
 */
#include "core/results/dat_row_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace pelagon {
namespace {

// Every other setting keeps TDatFields' defaults. The tests here rely on these defaults reading
// tab-separated rows with '.' in dates and decimals and ':' in times.
TDatFields DatReaderFields(TDateOrder order, bool tolerant)
{
    TDatFields fields;
    fields.Order = order;
    fields.Tolerant = tolerant;
    return fields;
}

double DatDay(int year, int month, int day)
{
    // Dates are turned into plain day numbers so that cases can compare optional<double> values
    // directly.
    return EncodeDate(year, month, day).value;
}

double DatClock(int hour, int minute, int second, int msec)
{
    return EncodeTime(hour, minute, second, msec).value;
}

// Reads a case both ways and checks each reading against its expected value
// (nothing where the reading refuses the text).
template <typename TCase, typename TRead>
void CheckBothDatReadings(const TCase &c, TRead read)
{
    // Each case is run strictly first and then tolerantly, and is compared against the expected
    // value for that mode.
    for (const bool tolerant : {false, true}) {
        const std::optional<double> value = read(c, tolerant);
        const std::optional<double> expected = tolerant ? c.Tolerant : c.AsWritten;
        EXPECT_EQ(value, expected) << c.Text << " tolerant " << tolerant;
    }
}

struct TDatDateCase {
    const char *Text;
    TDateOrder Order;
    std::optional<double> AsWritten;
    std::optional<double> Tolerant;
};

TEST(DatRowReader, ReadsDatesInEitherOrderAndCentury)
{
    // Single-digit day and month fields are read in both modes. A day or month out of range for
    // the chosen order, 29 February in a non-leap year, a missing year, another separator,
    // trailing text and an empty string are all refused.
    const TDatDateCase cases[] = {
        {"27.01.15", TDateOrder::DayMonthYear, DatDay(2015, 1, 27), DatDay(2015, 1, 27)},
        {"01.27.15", TDateOrder::MonthDayYear, DatDay(2015, 1, 27), DatDay(2015, 1, 27)},
        {"2015.01.27", TDateOrder::YearMonthDay, DatDay(2015, 1, 27), DatDay(2015, 1, 27)},
        {"7.1.2015", TDateOrder::DayMonthYear, DatDay(2015, 1, 7), DatDay(2015, 1, 7)},
        {"01.27.15", TDateOrder::DayMonthYear, std::nullopt, std::nullopt},
        // Two-digit years as the conversion's clock writes them: 92 to 99
        // in the 1900s, the rest in the 2000s, whatever the year now.
        {"31.12.99", TDateOrder::DayMonthYear, DatDay(1999, 12, 31), DatDay(1999, 12, 31)},
        {"27.01.92", TDateOrder::DayMonthYear, DatDay(1992, 1, 27), DatDay(1992, 1, 27)},
        {"27.01.91", TDateOrder::DayMonthYear, DatDay(2091, 1, 27), DatDay(2091, 1, 27)},
        {"01.01.00", TDateOrder::DayMonthYear, DatDay(2000, 1, 1), DatDay(2000, 1, 1)},
        {"29.02.96", TDateOrder::DayMonthYear, DatDay(1996, 2, 29), DatDay(1996, 2, 29)},
        {"7.1.5", TDateOrder::DayMonthYear, DatDay(2005, 1, 7), DatDay(2005, 1, 7)},
        // A three-digit year and a four-digit day are the tolerant reading's only.
        {"27.01.015", TDateOrder::DayMonthYear, std::nullopt, DatDay(15, 1, 27)},
        {"0027.01.15", TDateOrder::DayMonthYear, std::nullopt, DatDay(2015, 1, 27)},
        {"29.02.15", TDateOrder::DayMonthYear, std::nullopt, std::nullopt},
        {"27.01.", TDateOrder::DayMonthYear, std::nullopt, std::nullopt},
        {"27/01/15", TDateOrder::DayMonthYear, std::nullopt, std::nullopt},
        {"27.01.15x", TDateOrder::DayMonthYear, std::nullopt, std::nullopt},
        {"", TDateOrder::DayMonthYear, std::nullopt, std::nullopt},
    };
    for (const TDatDateCase &c : cases) {
        CheckBothDatReadings(c, [](const TDatDateCase &entry, bool tolerant) -> std::optional<double> {
            const std::optional<TDateTime> read = ReadDatDate(entry.Text, DatReaderFields(entry.Order, tolerant));
            return read ? std::optional<double>(read->value) : std::nullopt;
        });
    }
}

struct TDatTextCase {
    const char *Text;
    char Decimal;
    std::optional<double> AsWritten;
    std::optional<double> Tolerant;
};

TEST(DatRowReader, ReadsTimesAsWrittenOrTolerantly)
{
    // A strict reading needs exactly three millisecond digits after the configured decimal
    // character. Times need at least hours and minutes, 23 and 59 are the top values, and a
    // trailing separator is refused.
    const TDatTextCase cases[] = {
        {"10:05", '.', DatClock(10, 5, 0, 0), DatClock(10, 5, 0, 0)},
        {"10:05:07", '.', DatClock(10, 5, 7, 0), DatClock(10, 5, 7, 0)},
        {"10:05:07.250", '.', DatClock(10, 5, 7, 250), DatClock(10, 5, 7, 250)},
        {"10:05:07,250", ',', DatClock(10, 5, 7, 250), DatClock(10, 5, 7, 250)},
        // One or two millisecond digits, or a point for a decimal comma.
        {"10:05:07.5", '.', std::nullopt, DatClock(10, 5, 7, 500)},
        {"10:05:07.250", ',', std::nullopt, DatClock(10, 5, 7, 250)},
        {"10:05:07.", '.', std::nullopt, std::nullopt},
        {"10:05.250", '.', std::nullopt, std::nullopt},
        {"25:00", '.', std::nullopt, std::nullopt},
        {"10:60", '.', std::nullopt, std::nullopt},
        {"10", '.', std::nullopt, std::nullopt},
        {"10:", '.', std::nullopt, std::nullopt},
        {"", '.', std::nullopt, std::nullopt},
    };
    for (const TDatTextCase &c : cases) {
        CheckBothDatReadings(c, [](const TDatTextCase &entry, bool tolerant) -> std::optional<double> {
            TDatFields fields = DatReaderFields(TDateOrder::DayMonthYear, tolerant);
            fields.Decimal = entry.Decimal;
            const std::optional<TDateTime> read = ReadDatTime(entry.Text, fields);
            return read ? std::optional<double>(read->value) : std::nullopt;
        });
    }
}

TEST(DatRowReader, ReadsNumbersWithTheDecimalSeparator)
{
    // With ',' as the decimal, "1.5" is taken as written but refused tolerantly, and "1,5,2" is
    // refused in both modes. Infinity, a value beyond double range, a lone sign and an empty
    // string are never numbers.
    const TDatTextCase cases[] = {
        {"12.5", '.', 12.5, 12.5},
        {"-0.001", '.', -0.001, -0.001},
        {"+3", '.', 3, 3},
        {"1,5", ',', 1.5, 1.5},
        {"1.5", ',', 1.5, std::nullopt},
        {"1,5,2", ',', std::nullopt, std::nullopt},
        // Without the decimal separator the tolerant reading takes whole numbers only.
        {"1e5", '.', 1e5, std::nullopt},
        {"1.5e2", '.', 150, 150},
        {"abc", '.', std::nullopt, std::nullopt},
        {"inf", '.', std::nullopt, std::nullopt},
        {"1e400", '.', std::nullopt, std::nullopt},
        {"+", '.', std::nullopt, std::nullopt},
        {"", '.', std::nullopt, std::nullopt},
    };
    for (const TDatTextCase &c : cases) {
        CheckBothDatReadings(c, [](const TDatTextCase &entry, bool tolerant) -> std::optional<double> {
            TDatFields fields = DatReaderFields(TDateOrder::DayMonthYear, tolerant);
            fields.Decimal = entry.Decimal;
            double value = 0;
            return ReadDatNumber(entry.Text, fields, value) ? std::optional<double>(value) : std::nullopt;
        });
    }
    // The derived files keep the reading in 80 bits.
    long double precise = 0;
    // The comparison is with 0.1L, not with 0.1 widened from double, so the test shows that the
    // long double overload converts the digits at full long double precision.
    ASSERT_TRUE(ReadDatNumber("0.1", DatReaderFields(TDateOrder::DayMonthYear, false), precise));
    EXPECT_EQ(precise, 0.1L);
}

// With Joined the date and the time share one field, split by a space; otherwise they are separate
// fields. Values holds the expected content of three columns (nullopt for a missing value), and
// BadField is the text the reader reports when a row fails.
struct TDatRowCase {
    const char *Line;
    char Separator;
    bool Joined;
    TDatRowReader::TResult Result;
    std::uint32_t Record;
    double Time;
    std::vector<std::optional<double>> Values; // of three columns
    const char *BadField;
};

// The rows are read tolerantly, so an exponent without a decimal point makes a row fail. Leading
// zeros, a bare trailing point and a missing whole part are accepted.
TEST(DatRowReader, ReadsRowsOfTheView)
{
    using TResult = TDatRowReader::TResult;
    const double day = DatDay(2015, 1, 27);
    const double at = day + DatClock(10, 5, 7, 0);
    // "_", "__" and a quoted empty string are missing values, and quotes around a number are
    // removed. A value beyond the three columns is read but not stored, while one that is not a
    // number still fails the row. Two tabs in a row act as one separator, unlike ';'. A record
    // number above the uint32 range, or a negative one, becomes MissingRecordNumber, and a
    // trailing space after a field is allowed.
    const TDatRowCase cases[] = {
        {"1\t27.01.15 10:05:07\t12.5\t_\t7", '\t', true, TResult::Row, 1, at, {12.5, std::nullopt, 7}, ""},
        // A missing time is midnight; values left out are missing.
        {"2\t27.01.15\t1", '\t', true, TResult::Row, 2, day, {1, std::nullopt, std::nullopt}, ""},
        {"3\t27.01.15", '\t', false, TResult::Row, 3, day, {std::nullopt, std::nullopt, std::nullopt}, ""},
        {"4\t27.01.15\t10:05:07\t\"4.5\"\t\"\"\t__", '\t', false, TResult::Row, 4, at,
         {4.5, std::nullopt, std::nullopt}, ""},
        // A record number that does not read is kept as the missing one.
        {"x\t27.01.15 10:05:07\t1\t2\t3\t4", '\t', true, TResult::Row, TDatRowReader::MissingRecordNumber, at,
         {1, 2, 3}, ""},
        {"-5 27.01.15 10:05:07 1", ' ', false, TResult::Row, TDatRowReader::MissingRecordNumber, at,
         {1, std::nullopt, std::nullopt}, ""},
        // From the first empty field on, the rest of the row is one field.
        {"6;27.01.15 10:05:07;1;;2", ';', true, TResult::NoNumber, 0, 0, {}, ";2"},
        {"7\t27.01.15 10:05:07\t1\t\t2", '\t', true, TResult::Row, 7, at, {1, 2, std::nullopt}, ""},
        {"8\t27.01.15 10:05:07\t1.2.3\t4", '\t', true, TResult::NoNumber, 0, 0, {}, "1.2.3"},
        {"9\t27.01.15 10:05:07\t1\t2\t3\tx", '\t', true, TResult::NoNumber, 0, 0, {}, "x"},
        {"10\t27.01.15 10:05:07\t1e5", '\t', true, TResult::NoNumber, 0, 0, {}, "1e5"},
        {"11\t27.01.15 10:05:07\t007\t1.\t-.5", '\t', true, TResult::Row, 11, at, {7, 1, -0.5}, ""},
        {"12\t27.01.15 10:05:07\t99999999999999999999", '\t', true, TResult::NoNumber, 0, 0, {}, "99999999999999999999"},
        {"13\t27.01.15 10:05:07\t-inf", '\t', true, TResult::NoNumber, 0, 0, {}, "-inf"},
        {"4294967296\t27.01.15 10:05:07\t1", '\t', true, TResult::Row, TDatRowReader::MissingRecordNumber, at,
         {1, std::nullopt, std::nullopt}, ""},
        {"4294967295 \t27.01.15 10:05:07\t1 ", '\t', true, TResult::Row, 4294967295U, at,
         {1, std::nullopt, std::nullopt}, ""},
    };
    // Each case gets a new reader and a three-column table, so no day or row carries over from the
    // case before.
    for (const TDatRowCase &c : cases) {
        TDatFields fields = DatReaderFields(TDateOrder::DayMonthYear, true);
        fields.Separator = c.Separator;
        TDatRowReader reader(fields, c.Joined);
        TData table;
        table.SetColumnCount(3);
        ASSERT_EQ(reader.Read(c.Line, table), c.Result) << c.Line;
        if (c.Result != TResult::Row) {
            // A refused line adds no row, and the reader names the field that stopped it.
            EXPECT_EQ(table.RowCount(), 0) << c.Line;
            EXPECT_EQ(reader.BadField(), c.BadField) << c.Line;
            continue;
        }
        ASSERT_EQ(table.RowCount(), 1) << c.Line;
        EXPECT_EQ(table.GetRecordNumber(0), c.Record) << c.Line;
        EXPECT_EQ(table.GetTimes()[0].value, c.Time) << c.Line;
        for (int column = 0; column < 3; ++column) {
            const std::optional<double> &expected = c.Values[static_cast<std::size_t>(column)];
            // A missing value is counted in the column's null count and stored as 0.
            const bool missing = table.GetNullCount(column) == 1;
            EXPECT_EQ(missing, !expected.has_value()) << c.Line << " column " << column;
            EXPECT_EQ(table.GetColumnValues(column)[0], expected.value_or(0)) << c.Line << " column " << column;
        }
    }
}

TEST(DatRowReader, ReadsOtherFormatsAndTellsWhatItCannotRead)
{
    // This reader uses another layout: month first, ';' between fields, ',' for decimals, '/' in
    // dates and '.' in times, with date and time in separate fields.
    TDatFields fields = DatReaderFields(TDateOrder::MonthDayYear, true);
    fields.Separator = ';';
    fields.Decimal = ',';
    fields.DateSeparator = '/';
    fields.TimeSeparator = '.';
    TDatRowReader reader(fields, false);
    TData table;
    table.SetColumnCount(1);
    ASSERT_EQ(reader.Read("1;01/27/2015;10.05.07,5;-1,25", table), TDatRowReader::TResult::Row);
    // The second row repeats the first row's date text, and it is the one checked, so a day taken
    // over from the row before must match too.
    ASSERT_EQ(reader.Read("2;01/27/2015;10.05.07,5;-1,25", table), TDatRowReader::TResult::Row);
    EXPECT_EQ(table.GetTimes()[1].value, DatDay(2015, 1, 27) + DatClock(10, 5, 7, 500));
    EXPECT_EQ(table.GetColumnValues(0)[1], -1.25);
    // A whole number is read as one: "-0" is zero, not minus zero.
    TDatRowReader points(DatReaderFields(TDateOrder::DayMonthYear, true), true);
    TData signs;
    signs.SetColumnCount(2);
    // A whole number goes through integer reading, so "-0" becomes +0, while "-0.0" is read as a
    // decimal and keeps its sign bit.
    ASSERT_EQ(points.Read("1\t27.01.15\t-0\t-0.0", signs), TDatRowReader::TResult::Row);
    EXPECT_FALSE(std::signbit(signs.GetColumnValues(0)[0]));
    EXPECT_TRUE(std::signbit(signs.GetColumnValues(1)[0]));

    // A date or time that does not read is the time of reading.
    const double before = Now().value;
    // "27/01/2015" has month 27 in month-first order. In the next row, a date followed by a time
    // inside the one date field does not read when date and time are separate fields. Both rows
    // are still kept, stamped with the current time.
    ASSERT_EQ(reader.Read("3;27/01/2015;10.05;1", table), TDatRowReader::TResult::Row);
    ASSERT_EQ(reader.Read("4;01/27/2015 10.05;10.05;1", table), TDatRowReader::TResult::Row);
    const double after = Now().value;
    // The stamps are only checked to lie between two clock readings taken around the reads, since
    // the exact moment cannot be known.
    for (int row = 2; row < 4; ++row) {
        EXPECT_GE(table.GetTimes()[static_cast<std::size_t>(row)].value, before);
        EXPECT_LE(table.GetTimes()[static_cast<std::size_t>(row)].value, after);
    }

    // The row holds exactly MaxRowValues values and is accepted even though the table has one
    // column. One value more is refused.
    std::string wide = "5;01/27/2015;10.05";
    for (std::size_t i = 0; i < TDatRowReader::MaxRowValues; ++i)
        wide += ";1";
    ASSERT_EQ(reader.Read(wide, table), TDatRowReader::TResult::Row);
    ASSERT_EQ(reader.Read(wide + ";1", table), TDatRowReader::TResult::TooManyValues);
    // The count is told before a value that is no number.
    ASSERT_EQ(reader.Read(wide + ";x", table), TDatRowReader::TResult::TooManyValues);
    // Rows 1 to 5 were appended; the two refused wide lines added nothing.
    EXPECT_EQ(table.RowCount(), 5);
}

// The day of the row before is taken again only for the same date text, not
// for one that merely starts with it.
TEST(DatRowReader, ADateThatOnlyStartsLikeTheOneBeforeIsReadAfresh)
{
    // In each group the first date text is a prefix of the second, such as "2015.1.2" and
    // "2015.1.27". The third row then goes back to the first date, so a wrong reuse in either
    // direction shows up, with date and time joined or separate and in both modes.
    const double clock = DatClock(10, 5, 7, 0);
    const struct {
        bool Joined;
        const char *Rows[3];
        double Days[3];
    } cases[] = {
        {true,
         {"1\t2015.1.2 10:05:07\t1", "2\t2015.1.27 10:05:07\t2", "3\t2015.1.2 10:05:07\t3"},
         {DatDay(2015, 1, 2), DatDay(2015, 1, 27), DatDay(2015, 1, 2)}},
        {false,
         {"1\t2015.1.2\t10:05:07\t1", "2\t2015.1.27\t10:05:07\t2", "3\t2015.1.2\t10:05:07\t3"},
         {DatDay(2015, 1, 2), DatDay(2015, 1, 27), DatDay(2015, 1, 2)}},
        {true,
         {"1\t2015.12.1 10:05:07\t1", "2\t2015.12.10 10:05:07\t2", "3\t2015.12.1 10:05:07\t3"},
         {DatDay(2015, 12, 1), DatDay(2015, 12, 10), DatDay(2015, 12, 1)}},
    };
    for (const auto &c : cases) {
        for (const bool tolerant : {false, true}) {
            TDatRowReader reader(DatReaderFields(TDateOrder::YearMonthDay, tolerant), c.Joined);
            TData table;
            table.SetColumnCount(1);
            for (int row = 0; row < 3; ++row) {
                ASSERT_EQ(reader.Read(c.Rows[row], table), TDatRowReader::TResult::Row) << c.Rows[row];
                EXPECT_EQ(table.GetTimes()[static_cast<std::size_t>(row)].value, c.Days[row] + clock)
                    << c.Rows[row] << " tolerant " << tolerant;
            }
        }
    }
}

// Rows of the common form are read straight from the text; every value and
// time must come out bit for bit as the field readers give them.
TEST(DatRowReader, ReadsCommonRowsAsTheFieldReadersDo)
{
    // A fixed seed makes the 20000 rows the same on every run, so a failing line can be
    // reproduced.
    std::mt19937 random(49);
    const auto digits = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += static_cast<char>('0' + random() % 10);
        return text;
    };
    const TDatFields fields = DatReaderFields(TDateOrder::DayMonthYear, true);
    TDatRowReader reader(fields, true);
    TData table;
    table.SetColumnCount(3);
    for (int row = 0; row < 20000; ++row) {
        // The day and month stay between 01 and 09, so every date is valid. The day changes every
        // 1000 rows, the month every 500, and the two year digits are random.
        const std::string date = "0" + std::to_string(1 + row / 1000 % 9) + ".0" + std::to_string(1 + row / 500 % 9) +
                                 "." + digits(2);
        // Hours run from 10 to 19, and minutes and seconds from 00 to 59, with the tens digit
        // drawn below 6.
        const std::string time = "1" + digits(1) + ":" + std::to_string(random() % 6) + digits(1) + ":" +
                                 std::to_string(random() % 6) + digits(1);
        std::string values[3];
        for (std::string &value : values) {
            // Built a piece at a time: gcc's -Wstringop-overflow misreads "x" + string.
            value = random() % 2 ? "-" : "";
            value += digits(1 + static_cast<int>(random() % 9));
            // Three times out of four a decimal point is added with 0 to 9 digits, so bare
            // trailing points such as "12." appear too.
            if (random() % 4 != 0)
                value += "." + digits(static_cast<int>(random() % 10));
        }
        const std::string line = std::to_string(row) + "\t" + date + " " + time + "\t" + values[0] + "\t" +
                                 values[1] + "\t" + values[2];
        ASSERT_EQ(reader.Read(line, table), TDatRowReader::TResult::Row) << line;
        // The expected time is built from the single-field readers, which the row reader must
        // match exactly.
        const double expectedTime = ReadDatDate(date, fields)->value + ReadDatTime(time, fields)->value;
        EXPECT_EQ(table.GetTimes()[static_cast<std::size_t>(row)].value, expectedTime) << line;
        for (int column = 0; column < 3; ++column) {
            double expected = 0;
            ASSERT_TRUE(ReadDatNumber(values[column], fields, expected)) << values[column];
            const double read = table.GetColumnValues(column)[static_cast<std::size_t>(row)];
            // The bytes are compared rather than the doubles, because == treats -0 and +0 as
            // equal. A generated "-0" or "-000" must come out with the same sign bit from both
            // readers.
            EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << line << " column " << column;
        }
    }
}

} // namespace
} // namespace pelagon
