/*
 * Tests the readers and writers of the calibration files: the run list, salinity conversions, bath
 * reports, binary constants and tab-separated tables. Each test passes bytes straight to one
 * function and checks either the fields it returns or, through ErrorOf, the exact text of the
 * EKelvaraError it throws. That text names the file and, where one line is at fault, its line
 * number.
 */
#include "conversion/production/calibration_files.h"

#include "core/util/kelvara_utils.h"
#include "platform/extended_codec.h"

#include <gtest/gtest.h>

#include <limits>

namespace pelagon {
namespace {

// Returns the message of an EKelvaraError thrown by f, or "no error" when f returns normally, so
// that tests can compare messages with EXPECT_EQ; any other exception type passes through to the
// test.
QString ErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EKelvaraError &error) {
        return error.Message();
    }
    return QStringLiteral("no error");
}

QByteArray RunFile(const QByteArray &items)
{
    QByteArray text;
    for (int i = 1; i <= 12; ++i)
        text += "header " + QByteArray::number(i) + "\r\n";
    return text + items;
}

TEST(CalibrationRunFile, ReadsTheFixedWidthItemsAfterTheHeader)
{
    // Each item line is a three-digit number, a two-character code, a name at a fixed column,
    // three whole numbers and four reals. The second line has blanks where the code belongs and
    // yields no item. The last line ends in a bare "\n" and is still read.
    const std::vector<TCalibrationItem> items = ParseCalibrationRun(
        RunFile("001AB  S0001234  1 -2 3 1.5 2.5 3.5 4.5\r\n"
                "002      NOCODE  1 2 3\r\n"
                "003CD  ABCDEFGH\r\n"
                "004EF  TSL57\n"),
        QStringLiteral("RUN.SSM"));
    ASSERT_EQ(items.size(), 3u) << "the line without a code is not an item";
    EXPECT_EQ(items[0].Code, QStringLiteral("AB"));
    EXPECT_EQ(items[0].Name, QStringLiteral("S0001234"));
    EXPECT_EQ(items[0].Serial, 1234);
    EXPECT_EQ(items[0].Integers, (std::array<std::int16_t, 3>{1, -2, 3}));
    EXPECT_EQ(items[0].Reals[3], 4.5L);
    EXPECT_EQ(items[1].Name, QStringLiteral("ABCDEFGH"));
    // The serial is taken from a name that ends in four digits, so "S0001234" gives 1234.
    // "ABCDEFGH" has no digits and "TSL57" has only two, so both give 0.
    EXPECT_EQ(items[1].Serial, 0) << "a name that does not end in four digits";
    EXPECT_EQ(items[2].Name, QStringLiteral("TSL57"));
    EXPECT_EQ(items[2].Serial, 0);
}

TEST(CalibrationRunFile, RefusesNamesThatLeaveTheFolderAndNumbersThatAreNone)
{
    EXPECT_EQ(ErrorOf([] { ParseCalibrationRun(RunFile("001AB  ../x\r\n"), QStringLiteral("RUN.SSM")); }),
              QStringLiteral("RUN.SSM line 13: the recorder name is not a file name"));
    EXPECT_EQ(ErrorOf([] { ParseCalibrationRun(RunFile("001AB  S0001234  1 x\r\n"), QStringLiteral("RUN.SSM")); }),
              QStringLiteral("RUN.SSM line 13: a whole number was expected"));
    // A text too short to hold the header gives an empty list, not an error.
    EXPECT_TRUE(ParseCalibrationRun("short", QStringLiteral("RUN.SSM")).empty());
}

TEST(SalinityConversionFile, GathersTheCountsOfEachPoint)
{
    // "1 2" declares one item with two points. Each later line gives item, point, reference and
    // count. A repeated pair (1, 1) adds its count to the same point, giving {2000, 2004}. Items
    // and points count from one in the file and from zero in Values, and the trailing blank line
    // is ignored.
    const TSalinityConversions scd =
        ParseSalinityConversions("1 2\r\n1 1 1.25 2000\r\n1 1 1.25 2004\r\n1 2 1.9 3100\r\n\r\n", QStringLiteral("A.SCD"));
    EXPECT_EQ(scd.Items, 1);
    EXPECT_EQ(scd.Points, 2);
    EXPECT_EQ(scd.Values[0][0].Reference, 1.25L);
    EXPECT_EQ(scd.Values[0][0].Counts, (std::vector<std::int32_t>{2000, 2004}));
    EXPECT_EQ(scd.Values[0][1].Counts, (std::vector<std::int32_t>{3100}));
}

TEST(SalinityConversionFile, RefusesWhatItCannotPlace)
{
    struct Case {
        QByteArray Text;
        const char *Error;
    };
    // Zero items and 99999 points are both refused, point 3 is out of range when two points were
    // declared, and "nan" does not count as one of the four numbers.
    const Case cases[] = {
        {"", "A.SCD line 1: the file is empty"},
        {"0 2\r\n", "A.SCD line 1: the numbers of items and points are wrong"},
        {"1 99999\r\n", "A.SCD line 1: the numbers of items and points are wrong"},
        {"1 2\r\n1 3 1.0 5\r\n", "A.SCD line 2: the item or point is out of range"},
        {"1 2\r\n1 1 1.0\r\n", "A.SCD line 2: four numbers were expected"},
        {"1 2\r\n1 1 nan 5\r\n", "A.SCD line 2: four numbers were expected"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ErrorOf([&] { ParseSalinityConversions(c.Text, QStringLiteral("A.SCD")); }),
                  QString::fromLatin1(c.Error))
            << c.Text.toStdString();
}

TEST(BathFile, TakesTheLastBlockAfterTheRule)
{
    const QByteArray rule(79, '-');
    const QByteArray label = QByteArray("Bath temperature").leftJustified(28, ' ');
    // Each block is a rule of 79 dashes, a subtitle, then three labelled lines with their values
    // at column 28. The first value is the bath temperature and the third is the reading
    // temperature; the middle 99 shows up in neither result.
    const QByteArray first = rule + "\r\nsubtitle\r\n" + label + "12.5\r\n" + label + "99\r\n" + label + "20.25\r\n";
    const QByteArray last = QByteArray(first).replace("12.5", "14.0");
    // Two blocks are given and the last one wins, so the bath temperature is 14.0 rather than
    // 12.5.
    const TBathValues bath = ParseBathValues("title\r\n" + first + last, QStringLiteral("A.SCS"));
    EXPECT_EQ(bath.BathTemperature, 14.0L);
    EXPECT_EQ(bath.ReadingTemperature, 20.25L);
    EXPECT_EQ(ErrorOf([] { ParseBathValues("nothing\r\n", QStringLiteral("A.SCS")); }),
              QStringLiteral("A.SCS: no bath values found"));
    EXPECT_EQ(ErrorOf([&] { ParseBathValues(rule + "\r\nsub\r\n" + label + "1\r\n", QStringLiteral("A.SCS")); }),
              QStringLiteral("A.SCS line 1: the bath values are missing"));
}

TEST(ConstantsFile, TwelveExtendedValuesRoundTripAndNoneThatAreNotNumbers)
{
    TCoefficientSet set{};
    // The values run -3, -1.5, 0 and so on, all exact in binary, so the round trip can be compared
    // with plain equality.
    for (std::size_t i = 0; i < set.size(); ++i)
        set[i] = 1.5L * static_cast<long double>(i) - 3;
    const QByteArray bytes = EncodeConstants(set);
    // Twelve ten-byte extended values make 120 bytes.
    ASSERT_EQ(bytes.size(), 120);
    EXPECT_EQ(DecodeConstants(bytes, QStringLiteral("A.SCK")), set);

    QByteArray nan = bytes;
    const auto encoded = EncodeExtended(std::numeric_limits<long double>::quiet_NaN());
    // Bytes 30 to 39 are the fourth ten-byte slot, and the error calls it constant 3, so constants
    // are numbered from zero.
    nan.replace(30, 10, QByteArray(reinterpret_cast<const char *>(encoded.data()), 10));
    EXPECT_EQ(ErrorOf([&] { DecodeConstants(nan, QStringLiteral("A.SCK")); }),
              QStringLiteral("A.SCK: constant 3 is not a number"));
    EXPECT_EQ(ErrorOf([&] { DecodeConstants(bytes.left(119), QStringLiteral("A.SCK")); }),
              QStringLiteral("A.SCK does not hold 12 constants"));
}

TEST(TableFile, ColumnsWithFiveDecimalsAndShortColumnsPadded)
{
    // Each inner list is a column. Rows are written tab-separated with five decimals and CRLF
    // endings, and a shorter column is padded with "NA", so -0.125 shows as -0.12500.
    EXPECT_EQ(TableFileText({{1, 2.5L}, {-0.125L}}), QByteArray("1.00000\t-0.12500\r\n2.50000\tNA\r\n"));
}

} // namespace
} // namespace pelagon
