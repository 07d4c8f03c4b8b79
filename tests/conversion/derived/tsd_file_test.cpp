/*
 * Tests how a .DAT text becomes a TSD text through MakeTsdFile, and how ConvertDatToTsd turns a
 * file beside a base name into a .TSD. The helpers build DAT bytes from a fixed two-line header
 * and numbered rows, run MakeTsdFile with the name "T.DAT" and the placeholder "____", and read
 * the data rows back out of the output. The grid cases check which rows are kept for each interval
 * setting and where placeholder rows fill the gaps. Other tests cover copying the header, CR LF
 * line ends, the placeholder layout and dates that do not read. The fixture tests check the
 * written file and the messages collected in Messages.
 */
#include "conversion/derived/tsd_file.h"

#include "derived_fixture.h"
#include "core/util/text_format.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace pelagon {
namespace {

// Each expected output begins with these two '#' lines, copied byte for byte with their CR LF
// ends.
const QByteArray Header = "#0\tDate-time:\t01.02.24 09:00:00\r\n"
                          "#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t2\t1\r\n";

// Rows numbered from 1 at the given "dd.mm.yy hh:mm:ss" times, value 10,00.
QByteArray DatAtTimes(const std::vector<const char *> &times)
{
    QByteArray bytes = Header;
    // Pre-increment numbers the rows from 1, so {"a", "b"} gives "1\ta\t10,00\r\n" and then
    // "2\tb\t10,00\r\n".
    int number = 0;
    for (const char *time : times)
        bytes += QByteArray::number(++number) + '\t' + time + "\t10,00\r\n";
    return bytes;
}

// The data lines of a result, without the header.
std::vector<QByteArray> Rows(const TDerivedFileResult &result)
{
    std::vector<QByteArray> rows;
    // Splitting on '\n' leaves the '\r' of CR LF, which is chopped. The empty piece after the last
    // line end is dropped, and any line containing '#' counts as header.
    for (const QByteArray &line : result.Output.split('\n')) {
        QByteArray row = line;
        if (row.endsWith('\r'))
            row.chop(1);
        if (!row.isEmpty() && !row.contains('#'))
            rows.push_back(row);
    }
    return rows;
}

// The name "T.DAT" comes back in error texts as "T.DAT, line N". "____" is the text the gap rows
// carry. The settings take emptyCells first, then interval.
TDerivedFileResult Make(const QByteArray &dat, std::uint8_t interval, bool emptyCells,
                        const TDatRowFormat &format = DefaultFormat())
{
    return MakeTsdFile(dat, QStringLiteral("T.DAT"), TTsdSettings{emptyCells, interval}, format,
                       QStringLiteral("____"));
}

struct GridCase {
    const char *Name;
    std::vector<const char *> In;
    std::uint8_t Interval;
    bool EmptyCells;
    std::vector<QByteArray> Out;
};

TEST(TsdFileTest, KeepsTheRowsOnTheGridAndFillsItsGaps)
{
    // For example, rows at 10:00, 11:00 and 14:00 on the hour grid with empty cells give
    // placeholders at 12:00 and 13:00. Both carry 3, the number of the row after the gap. Without
    // empty cells only the three rows come out.
    const GridCase cases[] = {
        {"hour grid over 10-minute rows: one row per hour",
         {"01.02.24 12:00:00", "01.02.24 12:10:00", "01.02.24 12:20:00", "01.02.24 12:50:00", "01.02.24 13:00:00",
          "01.02.24 13:10:00", "01.02.24 14:00:00"},
         0,
         true,
         {"1\t01.02.24 12:00:00\t10,00", "5\t01.02.24 13:00:00\t10,00", "7\t01.02.24 14:00:00\t10,00"}},
        {"two rows in one minute on the minute grid: the first only",
         {"01.02.24 12:00:00", "01.02.24 12:00:30", "01.02.24 12:01:00"},
         3,
         false,
         {"1\t01.02.24 12:00:00\t10,00", "3\t01.02.24 12:01:00\t10,00"}},
        {"hourly rows on the 10-minute grid all stay (same minute, other slot)",
         {"01.02.24 12:00:00", "01.02.24 13:00:00", "01.02.24 14:00:00"},
         1,
         false,
         {"1\t01.02.24 12:00:00\t10,00", "2\t01.02.24 13:00:00\t10,00", "3\t01.02.24 14:00:00\t10,00"}},
        {"daily rows on the hour grid all stay", {"01.02.24 12:00:00", "02.02.24 12:00:00"}, 0, false,
         {"1\t01.02.24 12:00:00\t10,00", "2\t02.02.24 12:00:00\t10,00"}},
        {"a three-hour gap on the hour grid: placeholders with the number after the gap",
         {"01.02.24 10:00:00", "01.02.24 11:00:00", "01.02.24 14:00:00"},
         0,
         true,
         {"1\t01.02.24 10:00:00\t10,00", "2\t01.02.24 11:00:00\t10,00", "3\t01.02.24 12:00:00\t____",
          "3\t01.02.24 13:00:00\t____", "3\t01.02.24 14:00:00\t10,00"}},
        {"the same gap without empty cells", {"01.02.24 10:00:00", "01.02.24 11:00:00", "01.02.24 14:00:00"}, 0,
         false, {"1\t01.02.24 10:00:00\t10,00", "2\t01.02.24 11:00:00\t10,00", "3\t01.02.24 14:00:00\t10,00"}},
        {"placeholders across midnight", {"01.02.24 23:00:00", "02.02.24 01:00:00"}, 0, true,
         {"1\t01.02.24 23:00:00\t10,00", "2\t02.02.24 00:00:00\t____", "2\t02.02.24 01:00:00\t10,00"}},
        {"seconds of a row are ignored", {"01.02.24 12:05:59", "01.02.24 12:10:59"}, 2, false,
         {"1\t01.02.24 12:05:59\t10,00", "2\t01.02.24 12:10:59\t10,00"}},
    };
    // ASSERT_TRUE returns from the whole test, so a conversion that fails skips every later case.
    // SCOPED_TRACE names the case in the failure output.
    for (const GridCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TDerivedFileResult result = Make(DatAtTimes(c.In), c.Interval, c.EmptyCells);
        ASSERT_TRUE(result.Ok) << result.Error.toStdString();
        EXPECT_EQ(Rows(result), c.Out);
    }
}

// An off-grid first row: the search steps back 6 s at a time, stopping one
// step past the first grid minute it meets, or after 101 steps.
TEST(TsdFileTest, AnOffGridFirstRowStartsTheGridWhereTheSearchStops)
{
    // 12:34:00 back to 12:30:54 (minute 30) and one step more: 12:30:48.
    const TDerivedFileResult tenMinutes = Make(DatAtTimes({"01.02.24 12:34:00", "01.02.24 12:50:00"}), 1, true);
    // Row 1 at 12:34:00 does not appear in the output. The first line is the 12:40:48 placeholder,
    // numbered 2 after the row that follows it.
    ASSERT_TRUE(tenMinutes.Ok);
    EXPECT_EQ(Rows(tenMinutes),
              (std::vector<QByteArray>{"2\t01.02.24 12:40:48\t____", "2\t01.02.24 12:50:00\t10,00"}));

    // The first grid time is not before a row at 12:40, which is written at
    // once; later gaps get placeholders 48 s past their grid minute.
    const TDerivedFileResult later =
        Make(DatAtTimes({"01.02.24 12:34:00", "01.02.24 12:40:00", "01.02.24 13:10:00"}), 1, true);
    // Here row 1 is dropped again, and row 2 at 12:40:00 is kept with its own time.
    ASSERT_TRUE(later.Ok);
    EXPECT_EQ(Rows(later), (std::vector<QByteArray>{"2\t01.02.24 12:40:00\t10,00", "3\t01.02.24 12:50:48\t____",
                                                    "3\t01.02.24 13:00:48\t____", "3\t01.02.24 13:10:00\t10,00"}));

    // Minute 0 lies 340 steps back: 101 steps end at 12:23:54, so the grid
    // starts at 13:23:54.
    const TDerivedFileResult hour = Make(DatAtTimes({"01.02.24 12:34:00", "01.02.24 14:00:00"}), 0, true);
    // 34 minutes are 2040 s, or 340 steps of 6 s. 101 steps are 606 s, which puts the stop at
    // 12:23:54.
    ASSERT_TRUE(hour.Ok);
    EXPECT_EQ(Rows(hour), (std::vector<QByteArray>{"2\t01.02.24 13:23:54\t____", "2\t01.02.24 14:00:00\t10,00"}));
}

TEST(TsdFileTest, CopiesTheHeaderAndKeepsTheRowsAsTheyAre)
{
    // With no data rows the output is exactly the header, with no line end added.
    const TDerivedFileResult headerOnly = Make(Header, 0, true);
    ASSERT_TRUE(headerOnly.Ok);
    EXPECT_EQ(headerOnly.Output, Header);

    // Every leading line holding a "#" belongs to the header; LF line ends
    // come out as CR LF.
    const QByteArray lf = "#0\tDate-time:\t01.02.24\n##\tChart\tline #2\n1\t01.02.24 12:00:00\t10,00\n";
    // With empty cells off, the single data row comes through unchanged apart from its line end.
    const TDerivedFileResult result = Make(lf, 0, false);
    ASSERT_TRUE(result.Ok);
    EXPECT_EQ(result.Output,
              QByteArray("#0\tDate-time:\t01.02.24\r\n##\tChart\tline #2\r\n1\t01.02.24 12:00:00\t10,00\r\n"));
}

TEST(TsdFileTest, PlaceholdersFollowTheDataFileFormat)
{
    TDataFilePrefs prefs;
    prefs.SeparateDateTimePref = 1;
    prefs.FieldSeparationPref = 1;
    prefs.DateOrderPref = 1;
    prefs.DateSeparatorPref = 1;
    prefs.TimeSeparatorPref = 1;
    TDatRowFormat format;
    format.Separator = ' ';
    format.SeparateDateTime = true;
    format.MonthFirst = true;
    // The format is built from the prefs, with a space separator, date and time in separate
    // fields, and the month first.
    format.Format = BuildDataFileFormatSettings(prefs).DataFileFormat;

    const QByteArray dat = "1 02/01/24 10.00.00 10.00\r\n2 02/01/24 12.00.00 10.00\r\n";
    const TDerivedFileResult result = Make(dat, 0, true, format);
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    // The placeholder at 11.00.00 uses the same separator and date and time layout as the rows
    // around it.
    EXPECT_EQ(Rows(result), (std::vector<QByteArray>{"1 02/01/24 10.00.00 10.00", "2 02/01/24 11.00.00 ____",
                                                     "2 02/01/24 12.00.00 10.00"}));
}

TEST(TsdFileTest, ARowWhoseDateOrTimeDoesNotReadFailsTheFile)
{
    const std::pair<const char *, QByteArray> cases[] = {
        {"no date", Header + "1\t\t10,00\r\n"},
        {"a month 13", Header + "1\t01.13.24 12:00:00\t10,00\r\n"},
        {"a minute 61", Header + "1\t01.02.24 12:61:00\t10,00\r\n"},
        {"other separators", Header + "1\t01/02/24 12:00:00\t10,00\r\n"},
        {"no separator", Header + "1 01.02.24 12:00:00\r\n"},
    };
    for (const auto &[name, dat] : cases) {
        SCOPED_TRACE(name);
        const TDerivedFileResult result = Make(dat, 0, true);
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Error, QStringLiteral("T.DAT, line 3: the date and time do not read"));
        // A failed run returns no partial output.
        EXPECT_TRUE(result.Output.isEmpty());
    }
}

// The DerivedFileTest fixture supplies Base(), Core() and the collected Messages.
class ConvertDatToTsdTest : public DerivedFileTest {};

TEST_F(ConvertDatToTsdTest, WritesTheTsdBesideTheDatWithTheProgramSettings)
{
    const QString base = Base();
    // Interval 0 is the hour grid. MissingValueText replaces the placeholder, so the gap row reads
    // "----".
    Core().TsdSampleInterval = 0;
    Core().TsdIncludeEmptyCells = true;
    Core().MissingValueText = QStringLiteral("----");
    {
        QFile dat(base + QStringLiteral(".DAT"));
        ASSERT_TRUE(dat.open(QIODevice::WriteOnly));
        dat.write(DatAtTimes({"01.02.24 10:00:00", "01.02.24 12:00:00"}));
    }
    // The .DAD name is given, yet the .DAT beside it is read and the .TSD written. Only the base
    // name matters here.
    const TDerivedFileResult result = ConvertDatToTsd(base + QStringLiteral(".DAD"));
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    QFile tsd(base + QStringLiteral(".TSD"));
    ASSERT_TRUE(tsd.open(QIODevice::ReadOnly));
    EXPECT_EQ(tsd.readAll(), Header + "1\t01.02.24 10:00:00\t10,00\r\n2\t01.02.24 11:00:00\t----\r\n"
                                      "2\t01.02.24 12:00:00\t10,00\r\n");
    // A successful run shows no message.
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ConvertDatToTsdTest, AMissingDatIsShownAndNothingIsWritten)
{
    const QString base = Base();
    const TDerivedFileResult result = ConvertDatToTsd(base);
    EXPECT_FALSE(result.Ok);
    ASSERT_EQ(Messages.size(), 1u);
    // The message's two lines are joined with '\r', and the icon bits are masked before they are
    // compared.
    EXPECT_EQ(Messages[0].Text,
              base + QStringLiteral(".DAT Not found\rTerminating DAT->TSD conversion!"));
    EXPECT_EQ(Messages[0].Caption, QStringLiteral("File Not Found"));
    EXPECT_EQ(Messages[0].Flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_FALSE(QFile::exists(base + QStringLiteral(".TSD")));
}

TEST_F(ConvertDatToTsdTest, AFailedRunLeavesNoOlderTsdBehind)
{
    const QString base = Base();
    // An older .TSD already exists before the failing run.
    for (const auto &[extension, bytes] : {std::pair{".DAT", Header + "1\tno date\t10,00\r\n"},
                                           std::pair{".TSD", QByteArray("old\r\n")}}) {
        QFile file(base + QString::fromLatin1(extension));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const TDerivedFileResult result = ConvertDatToTsd(base + QStringLiteral(".DAT"));
    EXPECT_FALSE(result.Ok);
    // The error names the data file by its bare name, not its folder path.
    EXPECT_EQ(result.Error, QStringLiteral("REC.DAT, line 3: the date and time do not read"));
    // The failed run removes the older .TSD rather than leaving it in place.
    EXPECT_FALSE(QFile::exists(base + QStringLiteral(".TSD")));
    ASSERT_EQ(Messages.size(), 1u);
    // The shown message is the error text followed by the termination line.
    EXPECT_EQ(Messages[0].Text, result.Error + QStringLiteral("\rTerminating DAT->TSD conversion!"));
}

} // namespace
} // namespace pelagon
