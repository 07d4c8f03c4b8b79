/*
 * Tests for the results table, its colour names and its fast decimal formatter, each building a
 * TData only through its public calls and checking what it stores or writes. Rows enter through
 * AddRow or AddFullRow, and header lines through the Add*Line builders, SetupForRecorder or
 * DefineChart. ParseHeaderLines replays well-formed "##" lines into any IChartSetup receiver,
 * including the table itself, which then takes its columns and decimals from the Series lines.
 * SaveToFile and the StreamTo/FinishStream pair must write identical bytes, which the last test
 * checks. Tests declared with TEST_F run on FreshState under the suite name DataTable, because of
 * the alias above.
 */
#include "core/results/color_names.h"
#include "core/state/core_state.h"
#include "core/results/data_table.h"
#include "core/util/decimal_text.h"
#include "core/util/kelvara_utils.h"
#include "fresh_state.h"
#include "platform/file_writer.h"
#include "platform/format_float.h"
#include "platform/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace pelagon {
namespace {

using DataTable = FreshState;

// Records every call as text.
class RecordingReceiver : public IChartSetup {
public:
    // One entry per receiver call, in call order, so a test can compare the whole sequence
    // ParseHeaderLines produced with a single QStringList.
    QStringList Calls;

    // Both return a constant 1 and count nothing; the receiver's lifetime is just its scope in the
    // test.
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    void SetAxis(int index, const QString &caption, bool inverted, QRgb colour) override
    {
        Calls.append(QStringLiteral("Axis(%1, %2, %3, %4)")
                         .arg(QString::number(index), caption, inverted ? QStringLiteral("inverted") : QStringLiteral("upright"),
                              ColorToString(colour)));
    }
    void SetSeries(int index, const QString &caption, QRgb colour, int axisIndex, const QString &columnCaption,
                   const QString &decimalsText) override
    {
        Calls.append(QStringLiteral("Series(%1, %2, %3, %4, %5, %6)")
                         .arg(QString::number(index), caption, ColorToString(colour), QString::number(axisIndex),
                              columnCaption, decimalsText));
    }
    void SetChartTitle(const QString &line1, const QString &line2) override
    {
        Calls.append(QStringLiteral("Chart(%1, %2)").arg(line1, line2));
    }
    // The type is recorded as TypeNumber(type), so an expected "Recorder(3, 2, 57)" shows the
    // number the recorder name in the header mapped to.
    void SetRecorder(int sequenceNumber, TLoggerType type, int serial) override
    {
        Calls.append(QStringLiteral("Recorder(%1, %2, %3)").arg(sequenceNumber).arg(TypeNumber(type)).arg(serial));
    }
    void SetHistogramSetting(std::uint8_t value) override { Calls.append(QStringLiteral("Histogram(%1)").arg(value)); }
    // Recorded in argument order: reference temperature, result, time, extra. The header line
    // itself puts the extra text before the time, as the expectations further down show.
    void SetPUSettings(const QString &referenceTemperature, const QString &puResult, const QString &time,
                       const QString &extra) override
    {
        Calls.append(QStringLiteral("PU(%1, %2, %3, %4)").arg(referenceTemperature, puResult, time, extra));
    }
};

// Only the seconds vary, so times differ by whole seconds and the last time field of a formatted
// row equals the argument.
TDateTime At(int second)
{
    return EncodeDateTime(2015, 1, 27, 10, 5, second, 0);
}

// A comma decimal separator catches formatting that ignores the settings. The date and time parts
// reappear verbatim in the "#6", "#7" and "#8" lines of saved files.
TFormatSettings DataFormat()
{
    TFormatSettings settings;
    settings.DateSeparator = u'.';
    settings.TimeSeparator = u':';
    settings.DecimalSeparator = u',';
    settings.ShortDateFormat = QStringLiteral("dd.mm.yy");
    settings.LongTimeFormat = QStringLiteral("hh:mm:ss");
    return settings;
}

// Returns the whole file, or an empty array when the file cannot be opened.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ColorToString gives a cl name where the colour has one, and otherwise "$" plus eight hex digits
// of the BGR value, e.g. 0x4080FF becomes "$004080FF". BgrToRgb converts the BGR literals written
// here.
TEST(ColorNames, NamesWhereTheyExistHexadecimalOtherwise)
{
    EXPECT_EQ(ColorToString(BgrToRgb(0x0000FF)), QStringLiteral("clRed"));
    EXPECT_EQ(ColorToString(BgrToRgb(0x000000)), QStringLiteral("clBlack"));
    EXPECT_EQ(ColorToString(BgrToRgb(0xC0DCC0)), QStringLiteral("clMoneyGreen"));
    EXPECT_EQ(ColorToString(BgrToRgb(0x4080FF)), QStringLiteral("$004080FF"));
    EXPECT_EQ(ColorToString(BgrToRgb(0x008080)), QStringLiteral("clOlive"));

    // StringToColor accepts names in any case, "$" hex with fewer than eight digits ("$8080" is
    // 0x008080) and plain decimal ("255" is 0x0000FF, red).
    EXPECT_EQ(StringToColor(u"clBlue"), BgrToRgb(0xFF0000));
    EXPECT_EQ(StringToColor(u"CLBLUE"), BgrToRgb(0xFF0000));
    EXPECT_EQ(StringToColor(u"$004080FF"), BgrToRgb(0x4080FF));
    EXPECT_EQ(StringToColor(u"$8080"), BgrToRgb(0x008080));
    EXPECT_EQ(StringToColor(u"255"), BgrToRgb(0x0000FF));
    // Rejected are empty text, unknown names, a bare "$", a value too large, a sign, a leading
    // space, trailing junk and non-hex digits; each gives an empty optional.
    for (const char16_t *bad : {u"", u"clPink", u"$", u"$1FFFFFFF", u"-1", u" 5", u"12x", u"$GG"})
        EXPECT_FALSE(StringToColor(bad).has_value()) << QString::fromUtf16(bad).toStdString();
}

// AppendDecimalFormat appends to a std::string and must give exactly the text FormatFloat gives
// with the pattern DecimalFormat builds, for every value and every decimals count from -1 through
// 6.
TEST(DecimalText, MatchesTheGeneralFormatterExactly)
{
    const TFormatSettings comma = DataFormat();
    // Signed zero, exact halves, values such as 1.005 and 2.675 whose nearest double lies just
    // under the printed half, tiny negatives that round to zero, and magnitudes up to 1e300.
    std::vector<double> values{0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 1.005, 2.675, 0.05, -0.0004, 1e14 + 0.5,
                               999999.99999, 123456789.125, 1e15, 1e300, 4.35, 1.45, 0.045, 8.345, -7.5e-6};
    // A fixed seed makes the random values the same on every run, so any failure repeats.
    std::mt19937_64 random(20150127);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-8, 12);
    std::uniform_int_distribution<int> eighths(-80000, 80000);
    // Each pass adds a random magnitude between about 1e-8 and 1e12, an exact eighth within
    // ±10000, and a thousandth within ±80 shifted by 0.0005 so its fourth decimal is a half.
    for (int i = 0; i < 5000; ++i) {
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
        values.push_back(eighths(random) / 8.0);
        values.push_back(eighths(random) / 1000.0 + 0.0005);
        // Halves of the last decimal and their neighbours, where the rounding turns.
        const double half = (eighths(random) * 997 + 0.5) / std::pow(10.0, i % 6);
        // For i % 6 == 2 and a draw of 1, half is 997.5 / 100 = 9.975, a 5 in the third decimal.
        values.push_back(half);
        // The nearest doubles on either side of half, so rounding must go both up and down exactly
        // as FormatFloat does.
        values.push_back(std::nextafter(half, 1e300));
        values.push_back(std::nextafter(half, -1e300));
    }
    // All these values lie below 2^50, where doubles are spaced at most 0.125 apart, so the added
    // 0.5 is held exactly.
    for (const double big : {1e10, 1e14, 9.99e14, 1e15 - 1, 123456789012.345})
        values.push_back(big + 0.5);
    for (const double value : values) {
        for (int decimals = -1; decimals <= 6; ++decimals) {
            std::string fast;
            AppendDecimalFormat(fast, decimals, value, comma);
            EXPECT_EQ(QString::fromStdString(fast), FormatFloat(DecimalFormat(decimals), value, comma))
                << value << " with " << decimals;
        }
    }
    // The text starts with "x" to prove the call appends rather than overwrites, and NaN must come
    // out as FormatFloat writes it.
    std::string text = "x";
    AppendDecimalFormat(text, 2, std::nan(""), comma);
    EXPECT_EQ(QString::fromStdString(text), u'x' + FormatFloat(u"0.00", std::nan(""), comma));
}

// A new table has no columns, rows or header lines; its capacity is only checked after
// SetCapacity.
TEST_F(DataTable, StartsEmptyAndSizesToTheDefaultCapacity)
{
    TData table;
    EXPECT_EQ(table.ColumnCount(), 0);
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_EQ(table.HeaderLineCount(), 0);
    // Zero and negative requests both fall back to the default of 1024 rows.
    table.SetCapacity(0);
    EXPECT_EQ(table.Capacity(), 1024);
    table.SetCapacity(-5);
    EXPECT_EQ(table.Capacity(), 1024);
    table.SetCapacity(10);
    EXPECT_EQ(table.Capacity(), 10);
    // Requests above 1 << 20 (1048576) rows are cut down to that limit.
    table.SetCapacity(2'000'000'000);
    EXPECT_EQ(table.Capacity(), 1 << 20) << "a capacity asked for ahead is only a hint";
}

// A missing value is stored as 0.0 in the column array, and its row index goes into that column's
// ascending null list.
TEST_F(DataTable, RowsKeepMissingValuesAsAscendingRowLists)
{
    TData table;
    table.SetColumnCount(3);
    table.AddRow(7, At(1), {1.5, std::nullopt, 3.0});
    table.AddRow(8, At(2), {2.5});
    // A short list leaves the remaining columns missing, and a long one has its extra values
    // dropped. So column 1 is missing in rows 0 and 1, and 99.0 creates no fourth column.
    table.AddRow(9, At(3), {std::nullopt, 4.0, 5.0, 99.0});

    EXPECT_EQ(table.RowCount(), 3);
    EXPECT_EQ(table.GetRecordNumber(2), 9u);
    EXPECT_EQ(std::vector<TDateTime>(table.GetTimes().begin(), table.GetTimes().end()),
              (std::vector<TDateTime>{At(1), At(2), At(3)}));
    EXPECT_EQ(std::vector<double>(table.GetColumnValues(0).begin(), table.GetColumnValues(0).end()),
              (std::vector<double>{1.5, 2.5, 0.0}));
    EXPECT_EQ(std::vector<double>(table.GetColumnValues(2).begin(), table.GetColumnValues(2).end()),
              (std::vector<double>{3.0, 0.0, 5.0}));
    EXPECT_EQ(table.GetNullCount(0), 1);
    EXPECT_EQ(table.GetNullRow(0, 0), 2);
    EXPECT_EQ(table.GetNullCount(1), 2);
    EXPECT_EQ(table.GetNullRow(1, 0), 0);
    EXPECT_EQ(table.GetNullRow(1, 1), 1);
    EXPECT_EQ(table.GetNullCount(2), 1);
    EXPECT_EQ(table.GetNullRow(2, 0), 1);

    // Indexes past the rows, the columns or a column's null list raise std::out_of_range.
    EXPECT_THROW(table.GetRecordNumber(3), std::out_of_range);
    EXPECT_THROW(table.GetColumnValues(3), std::out_of_range);
    EXPECT_THROW(table.GetNullRow(0, 1), std::out_of_range);
}

// After SetCapacity(0) resets to 1024 rows, the 1025th AddRow doubles the capacity to 2048 and
// keeps earlier values and record numbers.
TEST_F(DataTable, CapacityDoublesWhenFull)
{
    TData table;
    table.SetColumnCount(1);
    table.SetCapacity(0);
    for (std::uint32_t i = 0; i < 1025; ++i)
        table.AddRow(i, TDateTime(i), {static_cast<double>(i)});
    EXPECT_EQ(table.Capacity(), 2048);
    EXPECT_EQ(table.RowCount(), 1025);
    EXPECT_EQ(table.GetColumnValues(0)[1024], 1024.0);
    EXPECT_EQ(table.GetRecordNumber(1000), 1000u);

    // A table never sized takes the default 1024 on its first row, and a later SetCapacity(0)
    // loses no rows.
    TData unsized;
    unsized.SetColumnCount(1);
    unsized.AddRow(1, At(0), {1.0});
    EXPECT_EQ(unsized.Capacity(), 1024);
    unsized.SetCapacity(0);
    EXPECT_EQ(unsized.RowCount(), 1);
}

// Unlike SetCapacity, ReserveRows is not capped at 1 << 20.
TEST_F(DataTable, ReservedRowsAreNotCappedAndRowsStayInPlace)
{
    TData table;
    table.SetColumnCount(2);
    table.AddRow(1, At(1), {1.0, std::nullopt});
    // Pointers are taken after reserving, so equal pointers after 1,500,000 rows prove the arrays
    // were never reallocated.
    table.ReserveRows(1'500'000);
    ASSERT_EQ(table.Capacity(), 1'500'000) << "a count checked against its source is no mere hint";
    const double *values = table.GetColumnValues(0).data();
    const TDateTime *times = table.GetTimes().data();
    for (std::uint32_t i = 2; i <= 1'500'000; ++i)
        table.AddRow(i, TDateTime(i), {static_cast<double>(i)});
    EXPECT_EQ(table.Capacity(), 1'500'000);
    EXPECT_EQ(table.GetColumnValues(0).data(), values) << "the rows were moved";
    EXPECT_EQ(table.GetTimes().data(), times);
    EXPECT_EQ(table.GetColumnValues(0)[0], 1.0);
    EXPECT_EQ(table.GetColumnValues(0)[1'499'999], 1'500'000.0);
    EXPECT_EQ(table.GetNullCount(1), 1'500'000);
    // A request smaller than the current capacity leaves it unchanged.
    table.ReserveRows(10);
    EXPECT_EQ(table.Capacity(), 1'500'000) << "reserving never takes room away";

    // One row past the reserved count doubles the capacity. Every row is missing in column 1: the
    // first gave nullopt and all the others gave one value.
    table.AddRow(1'500'001, At(5), {std::nullopt});
    EXPECT_EQ(table.Capacity(), 3'000'000);
    // A column added after the rows has one 0.0 per row, and every one of the 1,500,001 rows is in
    // its null list.
    table.SetColumnCount(3);
    EXPECT_EQ(table.GetColumnValues(2).size(), 1'500'001u);
    EXPECT_EQ(table.GetColumnValues(2)[1'500'000], 0.0);
    EXPECT_EQ(table.GetNullCount(2), 1'500'001);
}

// Capacity may not drop below the rows held, so asking for 10 with 1500 rows gives exactly 1500.
TEST_F(DataTable, CapacityBelowTheRowsHeldKeepsEveryRow)
{
    TData table;
    table.SetColumnCount(1);
    for (std::uint32_t i = 0; i < 1500; ++i)
        table.AddRow(i, TDateTime(i), {static_cast<double>(i)});
    table.SetCapacity(10);
    ASSERT_EQ(table.Capacity(), 1500);
    EXPECT_EQ(table.RowCount(), 1500);
    EXPECT_EQ(table.GetRecordNumber(1499), 1499u);
    EXPECT_EQ(table.GetColumnValues(0)[1499], 1499.0);
    EXPECT_EQ(table.GetTimes()[1499], TDateTime(1499));
}

// Rows added before a column existed count as missing in it: rows 0 and 1 here, so null index 1 is
// row 1.
TEST_F(DataTable, ColumnsAddedLaterAreMissingInEarlierRows)
{
    TData table;
    table.SetColumnCount(1);
    table.AddRow(1, At(0), {1.0});
    table.AddRow(2, At(1), {2.0});
    table.SetColumnCount(2);
    table.AddRow(3, At(2), {3.0, 30.0});
    EXPECT_EQ(table.GetNullCount(1), 2);
    EXPECT_EQ(table.GetNullRow(1, 1), 1);
    EXPECT_EQ(table.GetColumnValues(1)[2], 30.0);
    // Lowering the column count is allowed after rows exist.
    table.SetColumnCount(1);
    EXPECT_EQ(table.ColumnCount(), 1);
}

// Each Add*Line call appends one tab-separated line in call order, while AddHeaderLine keeps its
// text verbatim. Colours come out as names or "$" hex, and the inverted flag as True or False.
TEST_F(DataTable, ChartLinesAsWritten)
{
    TData table;
    table.AddAxisLine(0, QStringLiteral("Temperature(°C)"), BgrToRgb(0x0000FF), false);
    table.AddAxisLine(2, QStringLiteral("Temp.In(°C)"), BgrToRgb(0x4080FF), true);
    // The Series line fields are: index, caption, colour, axis index, column caption, decimals.
    table.AddSeriesLine(1, QStringLiteral("Press(Bar)"), BgrToRgb(0xFF0000), 1, QStringLiteral("P"), 2);
    table.AddChartLine(QStringLiteral("3M0057.DAT"));
    table.AddChartLine(QStringLiteral("3M0057.DAT"), QStringLiteral("ROC 1 min"));
    table.AddRecorderLine(3, QStringLiteral("Tessel sarvo"), 57);
    table.AddHistogramLine(4);
    // The fourth argument is written before the third, so the line reads reference, result, extra
    // text, time.
    table.AddPUSettingsLine(QStringLiteral("60"), QStringLiteral("12.5"), QStringLiteral("33"),
                            QStringLiteral("Maximum Co2 (g/l): 5.1"));
    table.AddHeaderLine(QStringLiteral("#20\tROC:\t1"));
    EXPECT_EQ(table.HeaderLines(), (QStringList{
                                       QStringLiteral("##\tAxis\t0\tTemperature(°C)\tclRed\tFalse"),
                                       QStringLiteral("##\tAxis\t2\tTemp.In(°C)\t$004080FF\tTrue"),
                                       QStringLiteral("##\tSeries\t1\tPress(Bar)\tclBlue\t1\tP\t2"),
                                       QStringLiteral("##\tChart\t3M0057.DAT"),
                                       QStringLiteral("##\tChart\t3M0057.DAT\tROC 1 min"),
                                       QStringLiteral("##\tRecorder\t3\tTessel sarvo\t57"),
                                       QStringLiteral("##\tHistogram Setting\t4"),
                                       QStringLiteral("##\tPU Settings\t60\t12.5\tMaximum Co2 (g/l): 5.1\t33"),
                                       QStringLiteral("#20\tROC:\t1"),
                                   }));
    EXPECT_EQ(table.HeaderLineCount(), 9);
}

// ParseHeaderLines makes one receiver call per well-formed "##" line, in order, and skips every
// other line without error.
TEST_F(DataTable, ParseHeaderLinesPassesWellFormedChartLines)
{
    TData table;
    // The Series decimals field is passed on as text, so "x" reaches the receiver unchanged. An
    // unknown recorder name, a histogram value of 300, a PU line with three fields and lines not
    // starting "##\t" make no call.
    for (const char *line : {
             "##\tAxis\t0\tTemperature(°C)\tclRed\tFalse",
             "##\tAxis\t1\tDepth(m)\t$00FF0000\tTrue",
             "##\tSeries\t0\tTemp\tclRed\t0\tT\t3",
             "##\tSeries\t1\tPress\tclBlue\t1\tP\tx",
             "##\tChart\t0M0057.ONL",
             "##\tChart\tTitle\tSecond",
             "##\tRecorder\t3\tTessel sarvo\t57",
             "##\tRecorder\t3\tTessel unknown\t57",
             "##\tHistogram Setting\t5",
             "##\tPU Settings\t60\t12.5\tMaximum Co2 (g/l): 5.1\t33",
             // Skipped: wrong field counts, bad numbers or colours, other lines.
             "##\tAxis\t0\tT\tclRed",
             "##\tAxis\tzero\tT\tclRed\tFalse",
             "##\tAxis\t0\tT\tclPink\tFalse",
             "##\tAxis\t0\tT\tclRed\tmaybe",
             "##\tSeries\t0\tT\tclRed\t0\tT",
             "##\tChart",
             "##\tHistogram Setting\t300",
             "##\tPU Settings\t1\t2\t3",
             "##\tUnknown\t1",
             "##",
             "#9\tChannel 1:\tT\tT\t3\t1",
             "Series\t0\tT\tclRed\t0\tT\t3",
         })
        table.AddHeaderLine(QString::fromUtf8(line));

    RecordingReceiver receiver;
    // The same table is parsed twice: once into the recorder and once into itself.
    table.ParseHeaderLines(receiver);
    EXPECT_EQ(receiver.Calls, (QStringList{
                                  QStringLiteral("Axis(0, Temperature(°C), upright, clRed)"),
                                  QStringLiteral("Axis(1, Depth(m), inverted, clBlue)"),
                                  QStringLiteral("Series(0, Temp, clRed, 0, T, 3)"),
                                  QStringLiteral("Series(1, Press, clBlue, 1, P, x)"),
                                  QStringLiteral("Chart(0M0057.ONL, )"),
                                  QStringLiteral("Chart(Title, Second)"),
                                  QStringLiteral("Recorder(3, 2, 57)"),
                                  QStringLiteral("Histogram(5)"),
                                  QStringLiteral("PU(60, 12.5, 33, Maximum Co2 (g/l): 5.1)"),
                              }));

    // The table itself only takes the series: a column each, 2 decimals for "x".
    table.ParseHeaderLines(table);
    // Two columns come from the two Series lines; the eight non-series lines add none.
    ASSERT_EQ(table.ColumnCount(), 2);
    EXPECT_EQ(table.Decimals(0), 3);
    EXPECT_EQ(table.Decimals(1), 2);
}

// SetupForRecorder reads the section named after the recorder model and the key given. It splits
// the value at backslashes into header lines and fills %Tu, %Ps, %Pu and %Pd from Core() settings,
// then appends Recorder and Chart lines.
TEST_F(DataTable, SetupForRecorderFromTheSetupTable)
{
    // Each tab-separated line is one value, joined with backslashes. "<New>" under DAT stands for
    // a key with no chart lines.
    const IniFile setup = IniFile::FromText(
        u"[Tessel sarvo]\r\n"
        u"ONL=##\tAxis\t0\tTemperature(%Tu)\tclRed\tFalse\\##\tSeries\t0\tTemp(%Tu)\tclRed\t0\tTemp(%Tu)\t2\\"
        u"##\tSeries\t1\t%Ps(%Pu)\tclBlue\t1\t%Ps(%Pu)\t%Pd\r\n"
        u"DAT=<New>\r\n"
        u"[Tessel sarvo-T]\r\n"
        u"ONL=##\tSeries\t0\tTemp(%Tu)\tclRed\t0\tTemp(%Tu)\t1\r\n");
    TCurrentLogger &recorder = Core().CurrentLogger;
    recorder.Model = TesselSarvoNr;
    recorder.SeqNumber = 3;
    recorder.Serial = 57;
    // With these pressure units, %Ps(%Pu) becomes "Depth(m)" and %Pd becomes 1, which the second
    // Series line and Decimals(1) show.
    Core().PressureUnits = {1, 1};

    TData table;
    // The chart title and output name swap the file's extension for the key, so ".../0M0057.RID"
    // becomes ".../0M0057.ONL".
    table.SetupForRecorder(setup, recorder, QStringLiteral("ONL"), QStringLiteral("/data/M0057/0M0057.RID"));
    EXPECT_EQ(table.HeaderLines(), (QStringList{
                                       QStringLiteral("##\tAxis\t0\tTemperature(°C)\tclRed\tFalse"),
                                       QStringLiteral("##\tSeries\t0\tTemp(°C)\tclRed\t0\tTemp(°C)\t2"),
                                       QStringLiteral("##\tSeries\t1\tDepth(m)\tclBlue\t1\tDepth(m)\t1"),
                                       QStringLiteral("##\tRecorder\t3\tTessel sarvo\t57"),
                                       QStringLiteral("##\tChart\t0M0057.ONL"),
                                   }));
    ASSERT_EQ(table.ColumnCount(), 2);
    EXPECT_EQ(table.Decimals(1), 1);
    EXPECT_EQ(table.Capacity(), 1024);
    EXPECT_EQ(table.OutputFileName(), QStringLiteral("/data/M0057/0M0057.ONL"));

    // A "<New>" value gives no columns, but the Recorder and Chart lines are still written.
    TData unused;
    unused.SetupForRecorder(setup, recorder, QStringLiteral("DAT"), QStringLiteral("3M0057.DAT"));
    EXPECT_EQ(unused.ColumnCount(), 0);
    EXPECT_EQ(unused.HeaderLines(), (QStringList{QStringLiteral("##\tRecorder\t3\tTessel sarvo\t57"),
                                                 QStringLiteral("##\tChart\t3M0057.DAT")}));

    // With VariantFlag set, the section with "-T" appended to the model name is used, giving one
    // column with 1 decimal. A name without an extension gets the key appended.
    recorder.VariantFlag = true;
    TData variant;
    variant.SetupForRecorder(setup, recorder, QStringLiteral("ONL"), QStringLiteral("0M0057"));
    EXPECT_EQ(variant.ColumnCount(), 1);
    EXPECT_EQ(variant.Decimals(0), 1);
    EXPECT_EQ(variant.OutputFileName(), QStringLiteral("0M0057.ONL"));
}

// Fields in TChT order: caption, column caption, decimals, inverted, colour index, with the last
// narrowed to std::uint8_t.
TChT Channel(const char *caption, const char *columnCaption, int decimals, int colour, bool inverted = false)
{
    return TChT{QString::fromUtf8(caption), QString::fromUtf8(columnCaption), static_cast<std::uint8_t>(decimals),
                inverted, static_cast<std::uint8_t>(colour)};
}

// DefineChart writes Chart, Recorder and Histogram Setting lines, then one Axis per channel, then
// one Series per channel. Colour index 1 reads clRed and 2 reads clBlue, and the inverted
// channel's axis says True.
TEST_F(DataTable, DefineChartOfATemperatureAndPressureTable)
{
    TChartDefinition definition;
    definition.TitleLine1 = QStringLiteral("3M0057DAT");
    definition.ChannelCount = 2;
    definition.RecorderType = TesselSarvoNr;
    definition.SequenceNumber = 3;
    definition.Serial = 57;
    definition.Channels[0] = Channel("Temperature(°C)", "Temp(°C)", 3, 1);
    definition.Channels[1] = Channel("Depth(m)", "Depth(m)", 2, 2, true);
    TData table;
    // Histogram Setting is 0 here, with the tilt switch off.
    table.DefineChart(definition);
    EXPECT_EQ(table.HeaderLines(), (QStringList{
                                       QStringLiteral("##\tChart\t3M0057DAT"),
                                       QStringLiteral("##\tRecorder\t3\tTessel sarvo\t57"),
                                       QStringLiteral("##\tHistogram Setting\t0"),
                                       QStringLiteral("##\tAxis\t0\tTemperature(°C)\tclRed\tFalse"),
                                       QStringLiteral("##\tAxis\t1\tDepth(m)\tclBlue\tTrue"),
                                       QStringLiteral("##\tSeries\t0\tTemperature(°C)\tclRed\t0\tTemp(°C)\t3"),
                                       QStringLiteral("##\tSeries\t1\tDepth(m)\tclBlue\t1\tDepth(m)\t2"),
                                   }));
    EXPECT_EQ(table.ColumnCount(), 2);
    EXPECT_EQ(table.Decimals(0), 3);
    EXPECT_EQ(table.Capacity(), 1024);
}

// With the switch on and trend kind 3, channels 2 to 4 share axis 2, captioned "Angle (°)" in
// channel 2's colour. Histogram Setting becomes 4.
TEST_F(DataTable, DefineChartOfATiltTableByTrendKind)
{
    TChartDefinition definition;
    definition.TitleLine1 = QStringLiteral("1H0057DAT");
    definition.TitleLine2 = QStringLiteral("ROC");
    // Series colours follow colour indexes 3, 4 and 5; only 3 has a name, so the other two are
    // written in hex.
    definition.TiltFlag = true;
    definition.ChannelCount = 5;
    definition.RecorderType = TesselTiltNr;
    definition.TrendKind = 3;
    definition.SequenceNumber = 1;
    definition.Serial = 57;
    definition.Channels[0] = Channel("Temperature(°C)", "Temp(°C)", 3, 1);
    definition.Channels[1] = Channel("Pressure(Bar)", "Press(Bar)", 2, 2);
    definition.Channels[2] = Channel("Tilt-X(°)", "X", 1, 3);
    definition.Channels[3] = Channel("Tilt-Y(°)", "Y", 1, 4);
    definition.Channels[4] = Channel("Tilt-Z(°)", "Z", 1, 5);
    TData table;
    table.DefineChart(definition);
    EXPECT_EQ(table.HeaderLines(), (QStringList{
                                       QStringLiteral("##\tChart\t1H0057DAT\tROC"),
                                       QStringLiteral("##\tRecorder\t1\tTessel tilt\t57"),
                                       QStringLiteral("##\tHistogram Setting\t4"),
                                       QStringLiteral("##\tAxis\t0\tTemperature(°C)\tclRed\tFalse"),
                                       QStringLiteral("##\tAxis\t1\tPressure(Bar)\tclBlue\tFalse"),
                                       QStringLiteral("##\tAxis\t2\tAngle (°)\tclGreen\tFalse"),
                                       QStringLiteral("##\tSeries\t0\tTemperature(°C)\tclRed\t0\tTemp(°C)\t3"),
                                       QStringLiteral("##\tSeries\t1\tPressure(Bar)\tclBlue\t1\tPress(Bar)\t2"),
                                       QStringLiteral("##\tSeries\t2\tTilt-X(°)\tclGreen\t2\tX\t1"),
                                       QStringLiteral("##\tSeries\t3\tTilt-Y(°)\t$00404080\t2\tY\t1"),
                                       QStringLiteral("##\tSeries\t4\tTilt-Z(°)\t$00FF0080\t2\tZ\t1"),
                                   }));
}

// Each case fixes the switch, trend kind, recorder type and channel count, then expects the axis
// captions in order and one axis digit per series. An axis captioned with a channel name, c(n),
// takes channel n's caption.
TEST_F(DataTable, DefineChartAxisLayouts)
{
    struct LayoutCase {
        const char *name;
        bool tilt;
        int kind;
        TLoggerType type;
        int channels;
        QStringList axes;    // caption per axis, in order
        QString axisIndexes; // per series
    };
    // Channel caption n, e.g. c(2) is "Ch2", which is also the caption its axis shows.
    const auto c = [](int n) { return QStringLiteral("Ch%1").arg(n); };
    // With six channels of kind 1, a single axis with an empty caption carries every series, and
    // the unknown kind 24 falls back to one axis per channel.
    const std::vector<LayoutCase> cases{
        {"kind 1, three channels", true, 1, TesselSarvoNr, 3, {c(0), c(1), c(2)}, QStringLiteral("012")},
        {"kind 1, four channels of type 8", true, 1, Vostrel3DNr, 4, {c(0), QStringLiteral("1")},
         QStringLiteral("0111")},
        {"kind 1, four channels of pitch and roll", true, 1, TesselPRNr, 4, {c(0), c(1), QStringLiteral("Angle (°)")},
         QStringLiteral("0122")},
        {"kind 1, four channels of a compass", true, 1, TesselCompassNr, 4,
         {c(0), c(1), QStringLiteral("Heading (°)")}, QStringLiteral("0122")},
        {"kind 1, six channels", true, 1, TesselCompassNr, 6, {QString()}, QStringLiteral("000000")},
        {"kind 2", true, 2, TesselMagneticNr, 3, {c(0), QStringLiteral("1")}, QStringLiteral("011")},
        {"kind 4", true, 4, TesselTiltNr, 6,
         {c(0), c(1), QStringLiteral("Unity Scaled Values"), QStringLiteral("Relative values")},
         QStringLiteral("012223")},
        {"kind 5", true, 5, TesselCompTiltNr, 7, {c(0), c(1), QStringLiteral("Angle (°)"), QStringLiteral("Compass")},
         QStringLiteral("0122233")},
        {"kind 6, nine channels", true, 6, TesselMagneticNr, 9,
         {c(0), c(1), QStringLiteral("Angle (°)"), QStringLiteral("Compass"), QStringLiteral("Mag.vec(nT)")},
         QStringLiteral("012223334")},
        {"kind 7, five channels", true, 7, TesselMagneticNr, 5, {c(0), c(1), QStringLiteral("Unity Scaled values")},
         QStringLiteral("01222")},
        {"kind 8", true, 8, TesselMagneticNr, 4, {c(0), c(1)}, QStringLiteral("0111")},
        {"kind 11", true, 11, VostrelCTDnr, 5, {c(0), c(1), QStringLiteral("Cond"), c(3), c(4)},
         QStringLiteral("01234")},
        {"kind 22", true, 22, TesselMagneticNr, 6, {c(0), c(3)}, QStringLiteral("000111")},
        {"switch off, four channels of type 2", false, 1, TesselSarvoNr, 4, {c(0), c(1), c(2), c(3)},
         QStringLiteral("0123")},
        {"switch off, four channels of type 12", false, 1, TesselCompassNr, 4, {c(0), c(1), c(2)},
         QStringLiteral("0122")},
        {"switch off, four channels of type 8", false, 1, Vostrel3DNr, 4, {c(0), QStringLiteral("1")},
         QStringLiteral("0111")},
        {"unknown kind with the switch on", true, 24, TesselSarvoNr, 2, {c(0), c(1)}, QStringLiteral("01")},
    };
    for (const LayoutCase &layout : cases) {
        TChartDefinition definition;
        definition.TiltFlag = layout.tilt;
        definition.TrendKind = layout.kind;
        definition.RecorderType = layout.type;
        definition.ChannelCount = layout.channels;
        // All nine slots are filled whatever the channel count, with colour index equal to the
        // slot.
        for (int i = 0; i < 9; ++i)
            definition.Channels[static_cast<std::size_t>(i)] =
                TChT{c(i), QStringLiteral("col%1").arg(i), 1, false, static_cast<std::uint8_t>(i)};
        TData table;
        table.DefineChart(definition);
        QStringList axes;
        QString indexes;
        // Field 1 holds the line's kind, field 3 an axis caption, and field 5 a series' axis
        // index.
        for (const QString &line : table.HeaderLines()) {
            const QStringList f = line.split(u'\t');
            if (f[1] == u"Axis")
                axes.append(f[3]);
            else if (f[1] == u"Series")
                indexes += f[5];
        }
        EXPECT_EQ(axes, layout.axes) << layout.name;
        EXPECT_EQ(indexes, layout.axisIndexes) << layout.name;
    }
}

// Kind 90 with eight channels groups them in threes. Axes take channels 0, 3 and 6, so series 3
// sits on axis 1 and series 7 on axis 2.
TEST_F(DataTable, DefineChartColumnCaptionsAndColoursOfKind90)
{
    TChartDefinition definition;
    definition.TiltFlag = true;
    definition.TrendKind = 90;
    definition.RecorderType = TesselTiltNr;
    definition.ChannelCount = 8;
    for (int i = 0; i < 9; ++i)
        definition.Channels[static_cast<std::size_t>(i)] =
            TChT{QStringLiteral("C%1").arg(i), QStringLiteral("col%1").arg(i), 0, true, 0};
    TData table;
    table.DefineChart(definition);
    const QStringList lines = table.HeaderLines();
    EXPECT_EQ(lines.mid(3, 3), (QStringList{QStringLiteral("##\tAxis\t0\tC0\tclGreen\tFalse"),
                                            QStringLiteral("##\tAxis\t1\tC3\tclRed\tFalse"),
                                            QStringLiteral("##\tAxis\t2\tC6\t$00FF80FF\tFalse")}));
    EXPECT_EQ(lines[6], QStringLiteral("##\tSeries\t0\tcol0\tclGreen\t0\tcol0\t0"));
    EXPECT_EQ(lines[9], QStringLiteral("##\tSeries\t3\tcol3\tclRed\t1\tcol3\t0"));
    // A series here is captioned with its column caption, and each axis and series gets a colour
    // by position rather than from the channel.
    EXPECT_EQ(lines[13], QStringLiteral("##\tSeries\t7\tcol7\tclOlive\t2\tcol7\t0"));
}

// PUFlag adds a PU Settings line right after Recorder, and CO2Flag puts the CO2 text after the
// "Maximum Co2 (g/l): " prefix.
TEST_F(DataTable, DefineChartPasteurisationHistogramAndTrendColours)
{
    TChartDefinition definition;
    definition.PUFlag = true;
    definition.CO2Flag = true;
    definition.PUTexts = {QStringLiteral("60"), QStringLiteral("12.5"), QStringLiteral("33")};
    definition.CO2Text = QStringLiteral("5.1");
    definition.TiltFlag = true;
    definition.TrendKind = 20;
    definition.RecorderType = TesselSarvoHRTnr;
    definition.ChannelCount = 1;
    definition.Channels[0] = Channel("Temp", "T", 1, 1);
    TData table;
    table.DefineChart(definition);
    // Trend kind 20 with this recorder type sets Histogram Setting to 5.
    EXPECT_EQ(table.HeaderLines().mid(2, 2), (QStringList{
                                                 QStringLiteral("##\tPU Settings\t60\t12.5\tMaximum Co2 (g/l): 5.1\t33"),
                                                 QStringLiteral("##\tHistogram Setting\t5"),
                                             }));

    // With the switch off, kinds 20 and 21 recolour the first two channels.
    definition = {};
    definition.TrendKind = 21;
    definition.ChannelCount = 2;
    definition.Channels[0] = Channel("A", "a", 0, 1);
    definition.Channels[1] = Channel("B", "b", 0, 1);
    TData recoloured;
    recoloured.DefineChart(definition);
    EXPECT_EQ(recoloured.HeaderLines().mid(5), (QStringList{QStringLiteral("##\tSeries\t0\tA\tclGreen\t0\ta\t0"),
                                                            QStringLiteral("##\tSeries\t1\tB\tclBlack\t1\tb\t0")}));
}

// The saved file must match the stored fixture byte for byte, covering a missing value, a tiny
// negative and a row shorter than the column count.
TEST_F(DataTable, SaveToFileWritesTheHandMadeFixture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TData table;
    table.AddHeaderLine(QStringLiteral("##\tSeries\t0\tTemp(°C)\tclRed\t0\tT\t1"));
    table.AddHeaderLine(QStringLiteral("##\tSeries\t1\tPress\tclBlue\t1\tP\t3"));
    table.ParseHeaderLines(table);
    table.AddRow(1, At(7), {12.34, 2.5});
    table.AddRow(2, At(8), {std::nullopt, -0.0004});
    table.AddRow(3, At(9), {0.05});
    table.SetOutputFileName(dir.filePath(QStringLiteral("small_table.ONL")));
    // The creation time is passed in, so the "#B" line is the same on every run.
    table.SaveToFile(QStringLiteral("\t"), DataFormat(), EncodeDateTime(2015, 1, 27, 11, 0, 0, 0));

    EXPECT_EQ(ReadAll(table.OutputFileName()), ReadAll(QStringLiteral(PELAGON_FIXTURES_DIR "/data_table/small_table.ONL")));
}

// With no rows the file holds just the seven header lines, each ending in CR LF. The field
// separator is written as a code, not as itself.
TEST_F(DataTable, SaveToFileWithBlanksAndWithoutRows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Core().MissingValueText = QStringLiteral("--");
    TData table;
    table.SetColumnCount(2);
    table.SetDecimals(0, 2);
    table.SetOutputFileName(dir.filePath(QStringLiteral("t.DAT")));
    TFormatSettings settings = DataFormat();
    settings.DecimalSeparator = u'.';
    table.SaveToFile(QStringLiteral(" "), settings, At(0));
    EXPECT_EQ(ReadAll(table.OutputFileName()), QByteArray("#B\tCreated:\t27.01.15 10:05:00\r\n"
                                                          "#5\tField separation:\t1\r\n"
                                                          "#2\tDate & Time:\t0\r\n"
                                                          "#6\tDecimal point:\t.\r\n"
                                                          "#7\tDate def.:\tdd.mm.yy\t.\r\n"
                                                          "#8\tTime def.:\t:\r\n"
                                                          "#D\tData:\t0\r\n"));

    // The largest uint32 record number prints in full, and a missing value prints as
    // MissingValueText. Column 1 was given no decimals and prints 7 as "7".
    table.AddRow(4294967295u, At(1), {std::nullopt, 7.0});
    table.SaveToFile(QStringLiteral(" "), settings, At(0));
    // With rows, the "#D" line adds the first and last row times after the count.
    EXPECT_TRUE(ReadAll(table.OutputFileName())
                    .endsWith("#D\tData:\t1\t27.01.15 10:05:01\t27.01.15 10:05:01\r\n"
                              "4294967295 27.01.15 10:05:01 -- 7\r\n"));
}

// Rows are written in pieces of about a megabyte; every piece must reach the file.
TEST_F(DataTable, SaveToFileKeepsEveryRowOfALargeTable)
{
    // Times run hour i / 3600, minute i / 60 % 60 and second i % 60, so the last row, 59999, is
    // 16:39:59.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int Rows = 60000;
    TData table;
    table.SetColumnCount(1);
    table.SetDecimals(0, 3);
    for (int i = 0; i < Rows; ++i)
        table.AddRow(static_cast<std::uint32_t>(i + 1), EncodeDateTime(2015, 1, 27, i / 3600, i / 60 % 60, i % 60, 0),
                     {i * 0.125});
    table.SetOutputFileName(dir.filePath(QStringLiteral("large.ONL")));
    table.SaveToFile(QStringLiteral("\t"), DataFormat(), At(0));

    const QByteArray bytes = ReadAll(table.OutputFileName());
    // The output must exceed 1 MiB, so at least two pieces are written.
    ASSERT_GT(bytes.size(), 1 << 20) << "the table must span more than one piece";
    // Splitting at LF leaves the CR on each line and an empty element after the final line.
    QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.takeLast(), QByteArray());
    ASSERT_EQ(lines.size(), 7 + Rows);
    EXPECT_EQ(lines[6], "#D\tData:\t60000\t27.01.15 00:00:00\t27.01.15 16:39:59\r");
    EXPECT_EQ(lines[7], "1\t27.01.15 00:00:00\t0,000\r");
    // Row 30000: 30000 / 3600 = 8 and 30000 / 60 % 60 = 20, so 08:20:00, and 30000 × 0.125 prints
    // as 3750,000 with three decimals.
    EXPECT_EQ(lines[7 + 30000], "30001\t27.01.15 08:20:00\t3750,000\r");
    EXPECT_EQ(lines.last(), "60000\t27.01.15 16:39:59\t7499,875\r");
}

// Without a creation time, SaveToFile still raises EKelvaraError when the folder is missing.
TEST_F(DataTable, SaveToFileFailureRaisesNamingTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TData table;
    table.SetOutputFileName(dir.filePath(QStringLiteral("missing-folder/t.DAT")));
    EXPECT_THROW(table.SaveToFile(QStringLiteral("\t"), DataFormat()), EKelvaraError);

    // A folder of the file's name cannot be replaced by the file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("t.DAT")));
    // The error message must name the file, and the folder of that name must be left as it was.
    table.SetOutputFileName(dir.filePath(QStringLiteral("t.DAT")));
    try {
        table.SaveToFile(QStringLiteral("\t"), DataFormat());
        ADD_FAILURE() << "saving over a folder succeeded";
    } catch (const EKelvaraError &error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("t.DAT"))) << error.Message().toStdString();
    }
    EXPECT_TRUE(QFileInfo(table.OutputFileName()).isDir());
}

// A table that takes its rows straight into its file writes the bytes a
// table that kept them writes, whether its header's room was sized right
// (the header written in place) or not (the rows moved behind it), and
// whether its rows came as full rows or not.
TEST_F(DataTable, StreamedRowsWriteWhatKeptRowsWrite)
{
    // Each row count runs against a header room of 100 rows, 1 row, and 100 rows with full rows,
    // so both a header written in place and rows moved behind it are compared.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Core().MissingValueText = QStringLiteral("--");
    // Both tables get the same two Series lines, and parsing them into the table gives it two
    // columns with 1 and 3 decimals.
    const auto fill = [](TData &table) {
        table.AddHeaderLine(QStringLiteral("##\tSeries\t0\tTemp(°C)\tclRed\t0\tT\t1"));
        table.AddHeaderLine(QStringLiteral("##\tSeries\t1\tPress\tclBlue\t1\tP\t3"));
        table.ParseHeaderLines(table);
    };
    // full: rows with every value are added as full rows.
    const auto rows = [](TData &table, int count, bool full) {
        for (int i = 0; i < count; ++i) {
            const auto record = static_cast<std::uint32_t>(i + 1);
            const TDateTime time(42031.25 + i / 86400.0);
            // Every seventh row has a missing first value and always goes through AddRow, so the
            // full-row runs mix both kinds of call. Times step one second per row.
            if (i % 7 == 3) {
                table.AddRow(record, time, {TDataValue(), -0.0004 * i});
            } else if (full) {
                const double values[] = {i * 0.125 - 40, -0.0004 * i};
                table.AddFullRow(record, time, values);
            } else {
                table.AddRow(record, time, {i * 0.125 - 40, -0.0004 * i});
            }
        }
    };
    const TFormatSettings settings = DataFormat();
    const TDateTime created = At(30);
    for (const int count : {0, 1, 99, 100, 5000}) {
        // The counts 0, 1, 99, 100 and 5000 fall below, at and above the 100-row room, and every
        // count exceeds the 1-row room except 0 and 1.
        for (const auto &[expected, full] : {std::pair{100, false}, std::pair{1, false}, std::pair{100, true}}) {
            TData kept;
            fill(kept);
            rows(kept, count, false);
            kept.SetOutputFileName(dir.filePath(QStringLiteral("kept.BPD")));
            kept.SaveToFile(QStringLiteral("\t"), settings, created);

            TData streamed;
            fill(streamed);
            FileWriter file;
            ASSERT_TRUE(file.open(dir.filePath(QStringLiteral("streamed.BPD"))));
            TRowTimeText times(settings);
            // The rows' times are formatted with a TRowTimeText built from the same settings the
            // kept table saves with.
            streamed.StreamTo(file, QStringLiteral("\t"), settings, times, expected);
            rows(streamed, count, full);
            // Streamed rows go straight to the file, so RowCount stays 0 and only StreamedRowCount
            // counts them.
            EXPECT_EQ(streamed.RowCount(), 0) << "a streamed table keeps no rows";
            EXPECT_EQ(streamed.StreamedRowCount(), count);
            ASSERT_TRUE(streamed.FinishStream(created));
            ASSERT_TRUE(file.commit()) << file.errorText().toStdString();
            // FinishStream gets the same creation time as SaveToFile, and the file is committed
            // before reading, so the bytes compare like for like.
            EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("streamed.BPD"))), ReadAll(kept.OutputFileName()))
                << count << " rows, room for " << expected << (full ? ", full rows" : "");
        }
    }
}

} // namespace
} // namespace pelagon
