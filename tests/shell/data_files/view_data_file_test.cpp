/*
 * Tests ReadDataFileForView, which turns a converted data file into a TData table for a chart. It
 * keeps what it finds, such as the date format, in a TDataFileReading state, and takes preferences
 * and a text-viewer callback from a TDataFileViewContext. A file with a "#" header is described by
 * that header. A file without one is described from the preferences and its first row, and chart
 * lines are built for it. A failure shows one box and gives no table, including lines or rows past
 * the reader's limits. The last tests cover the name helpers and the chart service's default.
 */
#include "shell/data_files/view_data_file.h"

#include "core/results/data_table.h"
#include "core/services/chart_services.h"
#include "shell/data_files/data_line_reader.h"
#include "shell/data_files/data_row_parser.h"
#include "shell_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelagon::test {
namespace {

// Header of a converted file: tab separated, one date-time column, "." decimals.
constexpr const char *Header = "#0\tDate-time:\t12.12.26 10:00:00\r\n"
                               "#1\tRecorder:\t12T1234\r\n"
                               "#2\tDate & Time:\t1\r\n"
                               "#5\tField separation:\t0\r\n"
                               "#6\tDecimal point:\t1\r\n"
                               "#7\tDate def.:\t0\t0\r\n"
                               "#8\tTime def.:\t0\r\n"
                               "##\tChart\tTitle\r\n"
                               "##\tAxis\t0\tTemperature\tclRed\tFalse\r\n"
                               "##\tSeries\t0\tTemp\tclRed\t0\tT\t3\r\n";

class ViewDataFileTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // Files sent to the text view are recorded instead of shown, so a test can check which
        // file went there and how often.
        context.ShowTextFile = [this](const QString &file) { shownAsText.append(file); };
        // Set to the same value as the Header's "Decimal point" entry.
        context.Prefs.DecimalPointPref = 1;
    }
    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    std::unique_ptr<TData> Read(const QString &name, int kind = 1)
    {
        // kind is passed through unchanged; the tests use 1 unless they ask for 4.
        return ReadDataFileForView(name, kind, state, context);
    }

    QTemporaryDir dir;
    TDataFileReading state;
    TDataFileViewContext context;
    QStringList shownAsText;
};

TEST_F(ViewDataFileTest, AFileWithHeaderGivesItsRowsAndChartLines)
{
    const QString file = Write(QStringLiteral("12T1234.DAT"),
                               QByteArray(Header) + "1\t10.12.26 00:00:00\t10.500\r\n2\t10.12.26 00:02:00\t____\r\n");
    // The table is requested as .XYZ but read from 12T1234.DAT: the extension is replaced, and
    // OutputFileName reports the path actually read.
    const auto table = Read(dir.filePath(QStringLiteral("12T1234.XYZ")));
    ASSERT_TRUE(table);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(table->OutputFileName(), file);
    // Two rows with one channel; the "____" in the second row counts as a null, so GetNullCount(0)
    // is 1.
    EXPECT_EQ(table->RowCount(), 2);
    EXPECT_EQ(table->ColumnCount(), 1);
    EXPECT_EQ(table->GetNullCount(0), 1);
    // "10.12.26 00:02:00" in the second row becomes 10 December 2026 at 00:02.
    EXPECT_EQ(table->GetTimes()[1], EncodeDateTime(2026, 12, 10, 0, 2, 0, 0));
    // Only the three "##" chart lines are counted, not the seven "#n" settings lines.
    EXPECT_EQ(table->HeaderLineCount(), 3);
}

TEST_F(ViewDataFileTest, AFileWithoutHeaderIsDefinedFromThePreferencesAndItsFirstRow)
{
    // Blank-separated, day first, a separate time column, two channels.
    context.Prefs.FieldSeparationPref = 1;
    // A blank separator with date and time in separate fields: "13.05.26" and "10:00:00" are two
    // fields, leaving 1.5 and 2.5 as the two channels.
    context.Prefs.SeparateDateTimePref = 1;
    Write(QStringLiteral("12T1234.DAT"), "1 13.05.26 10:00:00 1.5 2.5\r\n2 13.05.26 10:01:00 1.6 2.6\r\n");
    const auto table = Read(dir.filePath(QStringLiteral("12T1234.DAT")));
    ASSERT_TRUE(table);
    // The format found while reading is kept in state for the caller.
    EXPECT_EQ(state.DateFormat, QStringLiteral("dd.mm.yy"));
    EXPECT_EQ(table->ColumnCount(), 2);
    EXPECT_EQ(table->RowCount(), 2);
    // The first row "13.05.26 10:00:00" becomes 13 May 2026 at 10:00.
    EXPECT_EQ(table->GetTimes()[0], EncodeDateTime(2026, 5, 13, 10, 0, 0, 0));
    EXPECT_GT(table->HeaderLineCount(), 0); // the chart lines of DefineChart
    // The chart's title names the file as the window does.
    EXPECT_TRUE(table->HeaderLines().contains(QStringLiteral("##\tChart\t12T1234.DAT")))
        << table->HeaderLines().join(u'|').toStdString();
}

TEST_F(ViewDataFileTest, OnlyTheTiltFamilyGetsTheHistogramOfItsType)
{
    // The file-ID letter names the type of a file without a header.
    const std::pair<const char *, const char *> cases[] = {
        {"12H1234.DAT", "4"}, {"12I1234.DAT", "2"}, {"12J1234.DAT", "2"},
        {"12E1234.DAT", "2"}, {"12Q1234.DAT", "0"}, {"12X1234.DAT", "0"},
    };
    // Each file has no header and is read on its own. Only the H, I, J and E names expect a
    // non-zero setting.
    for (const auto &[name, histogram] : cases) {
        const QString file = Write(QString::fromLatin1(name), "1\t13.05.26 10:00:00\t1.5\r\n");
        const auto table = Read(file);
        ASSERT_TRUE(table) << name;
        EXPECT_TRUE(table->HeaderLines().contains(QStringLiteral("##\tHistogram Setting\t") + QLatin1String(histogram)))
            << name << ": " << table->HeaderLines().join(u'|').toStdString();
    }
}

TEST_F(ViewDataFileTest, AMismatchOfAFileWithoutHeaderIsShownOnceAndTheFileStillOpens)
{
    // Month first with "/" against the "." preference.
    context.CurrentType = TesselCTDNr;
    // The slashes and month-first order differ from the preference. One box appears, the date
    // still reads as 13 May 2026, and the file goes once to the text view.
    Write(QStringLiteral("12T1234.DAT"), "1\t05/13/26 10:00:00\t1.5\r\n2\t05/13/26 10:01:00\t1.6\r\n");
    const auto table = Read(dir.filePath(QStringLiteral("12T1234.DAT")));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Data-file settings do not match PC settings"));
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Data-file/PC settings mismatch"));
    ASSERT_TRUE(table);
    EXPECT_EQ(state.DateFormat, QStringLiteral("mm.dd.yy"));
    EXPECT_EQ(table->GetTimes()[0], EncodeDateTime(2026, 5, 13, 10, 0, 0, 0));
    EXPECT_EQ(shownAsText, QStringList{dir.filePath(QStringLiteral("12T1234.DAT"))});
}

TEST_F(ViewDataFileTest, FailuresEndInABoxAndNoTable)
{
    // A missing file gives the plain "does not exist." text.
    EXPECT_FALSE(Read(dir.filePath(QStringLiteral("none.DAT"))));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, dir.filePath(QStringLiteral("none.DAT")) + QStringLiteral(" does not exist."));

    const QString dab = Write(QStringLiteral("old.DAB"), "#0\tDate-time:\t12.12.26 10:00:00\r\n");
    // With kind 4 the DAT name leads to old.DAB, which is refused as an old type and named by its
    // own path.
    EXPECT_FALSE(Read(dir.filePath(QStringLiteral("old.DAT")), 4));
    EXPECT_EQ(boxes.back().Text, QStringLiteral("The ") + dab + QStringLiteral(" is an old type. Please Reconvert."));

    // A damaged row names its line.
    const QString damaged = Write(QStringLiteral("bad.DAT"), QByteArray(Header) + "1\t10.12.26 00:00:00\t10.5\r\n"
                                                                                  "2\t10.12.26 00:02:00\t1x.5\r\n");
    EXPECT_FALSE(Read(damaged));
    EXPECT_EQ(boxes.back().Text, QStringLiteral("Error in reading ") + damaged + QStringLiteral(" (line 12)"));
}

// A row far beyond its header (ten million columns on one line) or a line
// that never ends stops the reading at once with its reason, whatever the
// header says.
TEST_F(ViewDataFileTest, ARowOrLineBeyondTheLimitsStopsTheReadingWithItsReason)
{
    std::string wide = "2\t10.12.26 00:02:00";
    // Ten million "\t1" pairs make about 20 MB on one line, so the line limit stops this row
    // first.
    for (int i = 0; i < 10'000'000; ++i)
        wide += "\t1";
    // No line end at all, and ten bytes past the line limit.
    std::string endless(TDataLineReader::MaxLineBytes + 10, '7');
    std::string justFits = "2\t10.12.26 00:02:00";
    // Exactly MaxRowValues values after the date; oneTooMany adds one more.
    for (std::size_t i = 0; i < TDataRowParser::MaxRowValues; ++i)
        justFits += "\t1";
    const std::string oneTooMany = justFits + "\t1";
    const struct {
        const char *Name;
        std::string Rows;
        const char *Reason; // empty: read
    } cases[] = {
        {"wide.DAT", wide + "\r\n3\t10.12.26 00:04:00\t1\r\n", "a line of more than 1048576 bytes"},
        {"many.DAT", oneTooMany + "\r\n", "more than 1024 values in a row"},
        {"endless.DAT", endless, "a line of more than 1048576 bytes"},
        {"fits.DAT", justFits + "\r\n", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        boxes.clear();
        const QString file = Write(QString::fromLatin1(c.Name),
                                   QByteArray(Header) + "1\t10.12.26 00:00:00\t10.5\r\n" +
                                       QByteArray::fromStdString(c.Rows));
        const auto table = Read(file);
        // An empty Reason marks the case that must read.
        if (*c.Reason == 0) {
            ASSERT_TRUE(table);
            // The good row plus the row under test.
            EXPECT_EQ(table->RowCount(), 2);
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        EXPECT_FALSE(table);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text, QStringLiteral("Error in reading ") + file + QStringLiteral(" (line 12): ") +
                                     QString::fromLatin1(c.Reason));
    }
}

TEST(ViewDataFileNames, RecorderTypeFromTheFileName)
{
    // The lower-case "t" still gives VostrelOrviNr, although TesselCTDNr is passed as the second
    // argument.
    EXPECT_EQ(RecorderTypeFromFileName(QStringLiteral("12t1234"), TesselCTDNr), VostrelOrviNr);
    // Menu item names map to kinds: ViewDAT gives 1, ViewVOH 52, and IDI1 0.
    EXPECT_EQ(DataTrendItemKind(QStringLiteral("ViewDAT")), 1);
    EXPECT_EQ(DataTrendItemKind(QStringLiteral("ViewVOH")), 52);
    EXPECT_EQ(DataTrendItemKind(QStringLiteral("IDI1")), 0);
}

TEST(ChartServicesDefault, WithoutChartsTheRequestIsLoggedAndRefused)
{
    auto table = std::make_unique<TData>();
    // The default service makes no chart: the table is moved in and nullptr comes back.
    EXPECT_EQ(ChartServices().CreateDataChart(std::move(table), false), nullptr);
}

} // namespace
} // namespace pelagon::test
