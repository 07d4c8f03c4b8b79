/*
 * Tests the output side of a conversion. Row builders are checked: a .DAT row writes formatted
 * values with a placeholder for missing ones, a .DAB row writes raw counts, and the value text
 * must match FloatToDecimalText. Also checked are the .OOR lines written per channel for a DV
 * result and a UV result, the window test that decides which measurements a conversion includes,
 * and the switches that follow an interval flag row and a running count. The .OOR tests read back
 * a real file written through FileWriter into a temporary directory.
 */
#include "conversion/output/conversion_window.h"
#include "conversion/output/oor_lines.h"
#include "conversion/output/record_rows.h"

#include "conversion/values/decimal_value_text.h"
#include "conversion_fixture.h"
#include "platform/file_writer.h"

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <random>

namespace pelagon {
namespace {

TEST(RecordRows, DatRowWritesValuesAndThePlaceholder)
{
    // Field separator first, then the decimal point character.
    const TRowFormat format{'\t', ','};
    // A value with its decimals; the false flag marks a missing value, written as "____". 12.3456
    // at 3 decimals gives "12,346"; -0.5 at 0 decimals gives "0".
    const std::array<TRowValue, 3> values{TRowValue{12.3456L, 3}, TRowValue{0, 2, false}, TRowValue{-0.5L, 0}};
    std::string row;
    AppendDatRow(row, format, 7, "01.02.24\t10:00:00", values);
    EXPECT_EQ(row, "7\t01.02.24\t10:00:00\t12,346\t____\t0");
    row.clear();
    const std::array<std::uint16_t, 2> counts{4095, 0};
    // Counts are written as plain integers, unaffected by the decimal point.
    AppendDabRow(row, TRowFormat{' ', '.'}, 8, "01.02.24 10:00:00", counts);
    EXPECT_EQ(row, "8 01.02.24 10:00:00 4095 0");
}

TEST(RecordRows, ValueTextIsFloatToDecimalText)
{
    // A fixed seed keeps the 20000 values the same on every run.
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> spread(-1.2e6, 1.2e6);
    for (int i = 0; i < 20000; ++i) {
        // Every seventh value is divided by 1000 to reach small magnitudes with many digits.
        const long double x = static_cast<long double>(spread(random)) / (i % 7 == 0 ? 1000 : 1);
        // Decimals run from -1 to 5 as i goes through its residues.
        const int decimals = i % 7 - 1;
        std::string text;
        AppendValueText(text, TRowFormat{}, decimals, x);
        ASSERT_EQ(QString::fromStdString(text), FloatToDecimalText(decimals, x)) << static_cast<double>(x);
    }
}

class OorLinesTest : public ConversionTest {
protected:
    // Writes through FileWriter, commits, and returns the bytes read back as Latin-1, CR LF
    // included.
    QString Lines(const std::function<void(FileWriter &)> &write)
    {
        FileWriter file;
        EXPECT_TRUE(file.open(dir.filePath("x.OOR")));
        write(file);
        EXPECT_TRUE(file.commit());
        QFile read(dir.filePath("x.OOR"));
        EXPECT_TRUE(read.open(QIODevice::ReadOnly));
        return QString::fromLatin1(read.readAll());
    }
    QTemporaryDir dir;
    // Record number 5 and its date and time, which head every .OOR line as "\t5\t01.02.24
    // 10:00:00".
    TOorLinePlace place{5, "01.02.24", "10:00:00"};
};

TEST_F(OorLinesTest, DvLineComesFirstAndEmptyCorrectionsLeaveTheLastFieldEmpty)
{
    Core().DataFilePrefs.DecimalPointPref = 1;
    Core().TemperatureUnits = {0, 2};
    TOOR record;
    record.DV.Text = "4000";
    record.UV.Tested = 56.125L;
    // With both correction methods at 0 the last field stays empty. 56.125 is printed with the
    // unit's two decimals as 56.12, with '.' from DecimalPointPref 1.
    EXPECT_EQ(Lines([&](FileWriter &f) { WriteOORLinesT(f, place, OorAbove, OorAbove, record, 4095, 55); }),
              "\t5\t01.02.24 10:00:00\tTemp\t4095\tDV-max  \t\r\n"
              "\t5\t01.02.24 10:00:00\tTemp\t56.12\tUV-max  \t\r\n");
    Conversion().OutOfRange.DvCorrectionMethod = 1;
    Conversion().OutOfRange.UvCorrectionMethod = 2;
    // Method 1 writes the DV replacement text; UV method 2 writes the substitute 55 with two
    // decimals.
    EXPECT_EQ(Lines([&](FileWriter &f) { WriteOORLinesT(f, place, OorBelow, OorBelow, record, 3, 55); }),
              "\t5\t01.02.24 10:00:00\tTemp\t3\tDV-min  \t4000\r\n"
              "\t5\t01.02.24 10:00:00\tTemp\t56.12\tUV-min  \t55.00\r\n");
    // Two inside results write no line.
    EXPECT_EQ(Lines([&](FileWriter &f) { WriteOORLinesT(f, place, OorInside, OorInside, record, 3, 55); }), "");
}

TEST_F(OorLinesTest, FahrenheitLabelsAndDecimalsPerChannel)
{
    Core().DataFilePrefs.DecimalPointPref = 0;
    Core().TemperatureUnits = {1, 1};
    Core().SalinityUnits = {0, 3};
    TOOR record;
    record.UV.Tested = 60;
    // Unit 1 prints Fahrenheit: 60 °C is 60 × 9 / 5 + 32 = 140, with one decimal and a comma.
    EXPECT_EQ(Lines([&](FileWriter &f) { WriteOORLinesT(f, place, OorInside, OorAbove, record, 1, 0); }),
              "\t5\t01.02.24 10:00:00\tTemp\t140,0\tUV-max  \t\r\n");
    // The salinity call labels its DV line "Conduc" and its UV line "Salinty", with three
    // decimals.
    EXPECT_EQ(Lines([&](FileWriter &f) { WriteOORLinesS(f, place, OorAbove, OorAbove, record, 9, 0); }),
              "\t5\t01.02.24 10:00:00\tConduc\t9\tDV-max  \t\r\n"
              "\t5\t01.02.24 10:00:00\tSalinty\t60,000\tUV-max  \t\r\n");
    EXPECT_EQ(Lines([&](FileWriter &f) { WriteOORLinesP(f, place, OorBelow, OorInside, record, -70000, 0); }),
              "\t5\t01.02.24 10:00:00\tPress\t-70000\tDV-min  \t\r\n");
    EXPECT_EQ(Lines([&](FileWriter &f) {
                  // An angle line takes its label and decimals from the arguments.
                  WriteOORLinesAngle(f, place, "Pitch", OorInside, OorBelow, record, 1, 1, "12,5");
              }),
              "\t5\t01.02.24 10:00:00\tPitch\t60,0\tUV-min  \t\r\n");
}

TEST(ConversionWindow, RangeAndConnectionTime)
{
    const TMeasurementStamp at{2024, 5, 1, 12, 0, 0};
    const TMeasurementStamp before{2024, 5, 1, 11, 59, 59};
    TConversionWindow window;
    window.ConnectionTime = EncodeDateTime(2024, 5, 1, 12, 0, 0, 0);
    struct Case {
        bool reconversion, allData, cut;
        std::int32_t nr;
        TMeasurementStamp time;
        bool expected;
    };
    // From and To are both 5. A reconversion keeps only number 5, while a retrieval or AllData
    // keeps number 6 too. CutAtConnection drops a stamp at the 12:00:00 connection time but keeps
    // one at 11:59:59, on top of the range test.
    const Case cases[] = {
        {true, false, false, 5, at, true},    {true, false, false, 4, at, false},
        {true, false, false, 6, at, false},   {false, false, false, 6, at, true}, // a retrieval ignores the range
        {true, true, false, 6, at, true},     {false, false, true, 6, at, false}, // stamped at the connection
        {false, false, true, 6, before, true}, {true, false, true, 5, before, true},
        {true, false, true, 5, at, false},
    };
    for (const Case &c : cases) {
        window.Reconversion = c.reconversion;
        window.AllData = c.allData;
        // Reset for each case, so no case leaves state for the next.
        window.From = window.To = 5;
        window.CutAtConnection = c.cut;
        EXPECT_EQ(IsInConversionWindow(window, c.nr, c.time), c.expected)
            << c.reconversion << c.allData << c.cut << " nr " << c.nr;
    }
}

TEST(IntervalSwitches, FollowTheRowAndTheCount)
{
    TIntervalFlagRow row;
    TIntervalSwitchPair pair{true, true};
    std::uint16_t count = 9;
    // An inactive row clears both switches and sets the count to 0.
    SetIntervalSwitches(pair, row, count);
    EXPECT_FALSE(pair.PrimaryRow || pair.SecondaryRow);
    EXPECT_EQ(count, 0);

    row.Active = true;
    row.Primary = true;
    row.PerIntervalByte = 3;
    count = 1; // 3 > 2
    SetIntervalSwitches(pair, row, count);
    EXPECT_TRUE(pair.PrimaryRow);
    EXPECT_FALSE(pair.SecondaryRow);
    count = 2; // 3 > 3 fails
    SetIntervalSwitches(pair, row, count);
    EXPECT_FALSE(pair.PrimaryRow);
    row.Primary = false;
    row.Secondary = true;
    // A secondary row with PerIntervalByte 0 turns the secondary switch on and the primary off.
    row.PerIntervalByte = 0;
    SetIntervalSwitches(pair, row, count);
    EXPECT_TRUE(pair.SecondaryRow);
    EXPECT_FALSE(pair.PrimaryRow);

    TIntervalSwitchPair first, second;
    row = {};
    row.Active = row.Primary = true;
    row.PerIntervalByte = 5;
    count = 1; // 5 > 4
    // With 1 the first pair follows the row: primary at count 1, secondary at count 2. With 0 all
    // four switches clear and the count returns to 0.
    SetIntervalSwitchPairs(first, second, row, count, 1);
    EXPECT_TRUE(first.PrimaryRow && !first.SecondaryRow);
    count = 2;
    SetIntervalSwitchPairs(first, second, row, count, 1);
    EXPECT_TRUE(!first.PrimaryRow && first.SecondaryRow);
    SetIntervalSwitchPairs(first, second, row, count, 0);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(first.PrimaryRow || first.SecondaryRow || second.PrimaryRow || second.SecondaryRow);

    count = 4; // 5 <= 5
    // True at count 4 with byte 5, false at count 3; false when the byte is 0 or the last argument
    // is 0, and the last case also resets the count.
    EXPECT_TRUE(IntervalSwitch(row, count, 1));
    count = 3;
    EXPECT_FALSE(IntervalSwitch(row, count, 1));
    row.PerIntervalByte = 0;
    EXPECT_FALSE(IntervalSwitch(row, count, 1));
    EXPECT_FALSE(IntervalSwitch(row, count, 0));
    EXPECT_EQ(count, 0);
}

} // namespace
} // namespace pelagon
