/*
 * Tests FilterSingleSpikes, which takes the bytes of a .DAT, its name for messages, a spike table
 * and a number format, and returns Ok, Error, Output and CorrectedValues. It also tests
 * SingleSpikeCorrection, which runs the same filter over a file on disk. Helpers build a
 * two-channel .DAT and read channel 1 back out of the output. The cases cover which spikes get
 * replaced, byte-for-byte copying, the compass sector, separators and decimal commas, error
 * messages, and in-place rewriting that leaves the old file whole when anything fails.
 */
#include "conversion/spikes/spike_filter.h"

#include "conversion/values/compass_sector.h"
#include "conversion_fixture.h"
#include "core/util/text_format.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace pelagon {
namespace {

// A .DAT with temperature in channel 1 and pressure in channel 2, one row per
// value, rows stepSeconds apart from 01.02.24 10:00:00.
QByteArray TwoChannelDat(const std::vector<QByteArray> &temperatures, int stepSeconds = 1)
{
    // Header lines start with '#'. Each channel line gives its number, caption, short name and two
    // numeric fields.
    QByteArray bytes = "#0\tDate-time:\t01.02.24 10:00:00\r\n"
                       "#9\tChannel 1:\tTemperature(C)\tTemp(C)\t2\t1\r\n"
                       "#10\tChannel 2:\tPressure(bar)\tPress(bar)\t2\t1\r\n";
    for (std::size_t k = 0; k < temperatures.size(); ++k) {
        // Row k lies k * stepSeconds after 10:00:00. For example, k = 2 with a 300-second step
        // gives t = 600, which formats as 10:10:00.
        const int t = static_cast<int>(k) * stepSeconds;
        const QString time = QStringLiteral("%1:%2:%3")
                                 .arg(10 + t / 3600, 2, 10, QChar(u'0'))
                                 .arg(t / 60 % 60, 2, 10, QChar(u'0'))
                                 .arg(t % 60, 2, 10, QChar(u'0'));
        // Fields are the record number k + 1, then date and time in one field joined by a space,
        // then temperature, then a fixed pressure of 5.00.
        bytes += QByteArray::number(static_cast<int>(k) + 1) + "\t01.02.24 " + time.toLatin1() + "\t" +
                 temperatures[k] + "\t5.00\r\n";
    }
    return bytes;
}

// Column of channel 1 in the output rows.
std::vector<QByteArray> Temperatures(const QByteArray &output)
{
    std::vector<QByteArray> values;
    for (const QByteArray &line : output.split('\n')) {
        // Skips header lines and the empty piece that follows the final line break.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Field 0 is the record number and field 1 the date-time, so field 2 is channel 1. The
        // '\r' left by splitting on '\n' stays on the last field, pressure, not here.
        values.push_back(line.split('\t').value(2));
    }
    return values;
}

TSpikeFilterFormat PointFormat()
{
    TSpikeFilterFormat format;
    // Only the decimal separator is set; every other format field keeps its default.
    format.Numbers.DecimalSeparator = u'.';
    return format;
}

TSpikeTable TemperatureEntry(std::int32_t window, double limit, bool slope)
{
    TSpikeTable table = DefaultSpikeTable();
    // Index 1 is the Temperature entry of the default table. Only it is switched on, so pressure
    // is never filtered.
    table[1] = {{"Temperature"}, true, window, limit, slope};
    return table;
}

// One filter scenario: input temperatures, row spacing in seconds, the entry's window and limit,
// the slope flag and the expected output column.
struct FilterCase {
    const char *Name;
    std::vector<QByteArray> In;
    int StepSeconds;
    std::int32_t Window;
    double Limit;
    bool Slope;
    std::vector<QByteArray> Out;
};

TEST(SpikeFilterTest, CorrectsOnlyIsolatedSpikesBetweenAgreeingNeighbours)
{
    // A replaced value is the mean of its two neighbours, written without the input's padding: 20
    // between 10 and 10 gives "10", and 0.50 between 10 and 10.50 gives "10.25". A jump must be at
    // least the limit, and the neighbours must be no more than twice the window apart in time.
    // Without slope correction they must also lie within half the limit of each other: 10 and
    // 12.60 differ by 2.6, more than 2.5, so only the slope case gives 11.3.
    const FilterCase cases[] = {
        {"one spike", {"10.00", "10.00", "20.00", "10.00", "10.00"}, 1, 1, 5, false,
         {"10.00", "10.00", "10", "10.00", "10.00"}},
        {"a spike down", {"10.00", "0.50", "10.50"}, 1, 1, 5, false, {"10.00", "10.25", "10.50"}},
        {"two adjacent spikes stay", {"10.00", "20.00", "20.00", "10.00"}, 1, 1, 5, false,
         {"10.00", "20.00", "20.00", "10.00"}},
        {"spikes in the first and last rows stay", {"20.00", "10.00", "10.00", "20.00"}, 1, 1, 5, false,
         {"20.00", "10.00", "10.00", "20.00"}},
        {"a jump of exactly the limit is a spike", {"10.00", "15.00", "10.00"}, 1, 1, 5, false,
         {"10.00", "10", "10.00"}},
        {"a jump below the limit is none", {"10.00", "14.99", "10.00"}, 1, 1, 5, false,
         {"10.00", "14.99", "10.00"}},
        {"neighbours apart by more than half the limit", {"10.00", "20.00", "12.60"}, 1, 1, 5, false,
         {"10.00", "20.00", "12.60"}},
        {"the same with slope correction", {"10.00", "20.00", "12.60"}, 1, 1, 5, true, {"10.00", "11.3", "12.60"}},
        {"neighbours further apart than twice the window", {"10.00", "20.00", "10.00"}, 600, 300, 5, false,
         {"10.00", "20.00", "10.00"}},
        {"neighbours exactly twice the window apart", {"10.00", "20.00", "10.00"}, 300, 300, 5, false,
         {"10.00", "10", "10.00"}},
        {"a window of 0 filters nothing", {"10.00", "20.00", "10.00"}, 1, 0, 5, false, {"10.00", "20.00", "10.00"}},
        {"a missing value is left alone", {"10.00", "____", "10.00", "30.00", "10.00"}, 1, 1, 5, false,
         {"10.00", "____", "10.00", "10", "10.00"}},
        {"fewer than three rows", {"10.00", "30.00"}, 1, 1, 5, false, {"10.00", "30.00"}},
        {"the corrected row counts as the next one's predecessor", {"10.00", "40.00", "10.00", "30.00", "10.00"}, 1,
         1, 5, false, {"10.00", "10", "10.00", "10", "10.00"}},
    };
    for (const FilterCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TSpikeFilterResult result = FilterSingleSpikes(TwoChannelDat(c.In, c.StepSeconds), "T.DAT",
                                                             TemperatureEntry(c.Window, c.Limit, c.Slope),
                                                             PointFormat());
        ASSERT_TRUE(result.Ok) << result.Error.toStdString();
        EXPECT_EQ(Temperatures(result.Output), c.Out);
    }
}

TEST(SpikeFilterTest, CopiesHeaderAndUntouchedChannelsByteForByte)
{
    const QByteArray in = TwoChannelDat({"10.00", "20.00", "10.00"});
    // The default table has every entry off, so the output equals the input.
    const TSpikeFilterResult disabled = FilterSingleSpikes(in, "T.DAT", DefaultSpikeTable(), PointFormat());
    ASSERT_TRUE(disabled.Ok);
    EXPECT_EQ(disabled.Output, in);
    EXPECT_EQ(disabled.CorrectedValues, 0);

    QByteArray lfOnly = in;
    // The input is given with bare LF line ends, yet the expected output below has CRLF: output
    // lines end in CRLF either way.
    lfOnly.replace("\r\n", "\n");
    const TSpikeFilterResult corrected =
        FilterSingleSpikes(lfOnly, "T.DAT", TemperatureEntry(1, 5, false), PointFormat());
    ASSERT_TRUE(corrected.Ok);
    QByteArray expected = in;
    // Only the spike field differs from the input; the header and the pressure column are
    // unchanged.
    expected.replace("\t20.00\t", "\t10\t");
    EXPECT_EQ(corrected.Output, expected);
    EXPECT_EQ(corrected.CorrectedValues, 1);
}

TEST(SpikeFilterTest, ACorrectedHeadingAlsoRewritesTheCompassSector)
{
    // Channel 1 is the heading and channel 2 its compass sector text.
    const QByteArray in = "#9\tChannel 1:\tComp.Head(deg)\tHead(deg)\t0\t1\r\n"
                          "#10\tChannel 2:\tComp.8p(-)\tSector(-)\t0\t1\r\n"
                          "1\t01.02.24 10:00:00\t90\tE\r\n"
                          "2\t01.02.24 10:00:01\t300\tNW\r\n"
                          "3\t01.02.24 10:00:02\t91\tE\r\n";
    TSpikeTable table = DefaultSpikeTable();
    // Index 5 is the Comp.Head entry, whose defaults are a window of 1 and a limit of 45. The jump
    // to 300 exceeds that limit, and the neighbours 90 and 91 agree.
    table[5].Enabled = true;
    const TSpikeFilterResult result = FilterSingleSpikes(in, "C.DAT", table, PointFormat());
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    // Piece 3 is the second data row, after the two header lines and row 1.
    const QByteArray row2 = result.Output.split('\n').value(3);
    EXPECT_EQ(row2, "2\t01.02.24 10:00:01\t90.5\t" + CompassSectorText(1, 90).toLatin1() + "\r");
}

TEST(SpikeFilterTest, ReadsTheRowsInTheDataFileFormat)
{
    // Blank separator: date and time are two fields; comma decimals.
    const QByteArray in = "#9\tChannel 1:\tTemperature(C)\tTemp(C)\t2\t1\r\n"
                          "1 02.01.24 10:00:00 10,00\r\n"
                          "2 02.01.24 10:00:01 20,00\r\n"
                          "3 02.01.24 10:00:02 10,50\r\n";
    TSpikeFilterFormat format;
    // With a blank separator the date and time split into two fields, so the temperature is the
    // fourth field.
    format.Separator = ' ';
    format.Numbers.DecimalSeparator = u',';
    const TSpikeFilterResult result = FilterSingleSpikes(in, "T.DAT", TemperatureEntry(1, 5, false), format);
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    // Piece 2 is the middle row, after one header line; 10,25 is the mean of 10,00 and 10,50,
    // written with the comma.
    EXPECT_EQ(result.Output.split('\n').value(2), "2 02.01.24 10:00:01 10,25\r");
}

TEST(SpikeFilterTest, RejectsMalformedInputNamingFileAndLine)
{
    const struct {
        const char *Name;
        QByteArray Bytes;
        const char *Error;
    } cases[] = {
        {"bad channel line", "#9\tChannel 1:\tTemperature(C)\r\n1\t01.02.24 10:00:00\t1\r\n", "T.DAT, line 1"},
        {"no date and time", "#9\tChannel 1:\tTemperature(C)\tT(C)\t2\t1\r\n1\r\n",
         "T.DAT, line 2: the row has no record number, date and time"},
        {"record number", "#9\tChannel 1:\tTemperature(C)\tT(C)\t2\t1\r\nx\t01.02.24 10:00:00\t1\r\n",
         "T.DAT, line 2: the record number is not a whole number"},
        {"date", "#9\tChannel 1:\tTemperature(C)\tT(C)\t2\t1\r\n1\t01.02.24 10:00:00\t1\r\n2\t1.2.24 10:00\t1\r\n",
         "T.DAT, line 3: the date and time do not read"},
        {"header among rows", "1\t01.02.24 10:00:00\t1\r\n#9\tChannel 1:\tTemperature(C)\tT(C)\t2\t1\r\n",
         "T.DAT, line 2: a header line among the data rows"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TSpikeFilterResult result =
            FilterSingleSpikes(c.Bytes, "T.DAT", TemperatureEntry(1, 5, false), PointFormat());
        EXPECT_FALSE(result.Ok);
        EXPECT_TRUE(result.Error.startsWith(c.Error)) << result.Error.toStdString();
        // On any error the output is empty, not a partly filtered copy.
        EXPECT_TRUE(result.Output.isEmpty());
    }
}

// The filter over a file, with the program's table and data-file settings.
class SpikeCorrectionFileTest : public FreshConversion {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, giving a fresh program state.
        FreshConversion::SetUp();
        ASSERT_TRUE(folder_.isValid());
        // Preference 1 is the decimal point, 0 the comma.
        Core().DataFilePrefs.DecimalPointPref = 1;
        // DataFormat is rebuilt from the preferences, since the filter reads the built settings
        // rather than the preference.
        Core().DataFormat = BuildDataFileFormatSettings(Core().DataFilePrefs);
        // Switches on the Temperature entry with a window of 1 and a limit of 5, as in
        // TemperatureEntry(1, 5, false).
        TSingleSpikeCorrection::SetEntry(1, {"Temperature"}, true, 1, 5, false);
    }

    QString PathOf(const QString &name) const { return folder_.filePath(name); }
    QStringList Entries() const { return QDir(folder_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

    static void Put(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // A failed ASSERT in this void helper returns only from Put; the calling test carries on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray Contents(const QString &path)
    {
        QFile file(path);
        // A missing file reads as "<missing>", so it can never equal real or empty contents.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private:
    QTemporaryDir folder_;
};

TEST_F(SpikeCorrectionFileTest, RewritesTheDatInPlaceAndLeavesNoOtherFile)
{
    Put(PathOf("1-T12345.DAT"), TwoChannelDat({"10.00", "20.00", "10.00"}));
    // The path names a .DAD, yet the .DAT of the same base name is the one rewritten.
    const TSpikeFilterResult result = SingleSpikeCorrection(PathOf("1-T12345.DAD"));
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    EXPECT_EQ(Temperatures(Contents(PathOf("1-T12345.DAT"))), (std::vector<QByteArray>{"10.00", "10", "10.00"}));
    // Only the datafile remains, with no temporary or backup copy beside it.
    EXPECT_EQ(Entries(), QStringList{"1-T12345.DAT"});
}

TEST_F(SpikeCorrectionFileTest, AMissingDatIsReportedAndLeavesNoFileBehind)
{
    // With no extension, ".DAT" is appended, and the message names that full path.
    const TSpikeFilterResult result = SingleSpikeCorrection(PathOf("1-T12345"));
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Error, "Not found: " + PathOf("1-T12345.DAT"));
    EXPECT_TRUE(Entries().isEmpty()) << Entries().join(' ').toStdString();
}

TEST_F(SpikeCorrectionFileTest, MalformedRowsLeaveTheDatAsItWas)
{
    const QByteArray in = TwoChannelDat({"10.00", "20.00", "10.00"}) + "4\tyesterday\t1\t1\r\n";
    Put(PathOf("B.DAT"), in);
    const TSpikeFilterResult result = SingleSpikeCorrection(PathOf("B.DAT"));
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Error, "B.DAT, line 7: the date and time do not read");
    EXPECT_EQ(Contents(PathOf("B.DAT")), in);
    EXPECT_EQ(Entries(), QStringList{"B.DAT"});
}

TEST_F(SpikeCorrectionFileTest, AFailedWriteLeavesTheOldDatWhole)
{
    // The longest name a folder entry may have: the datafile itself reads,
    // but no temporary file can be made beside it, so the write fails.
    const QString name = QString(251, u'L') + ".DAT";
    const QByteArray in = TwoChannelDat({"10.00", "20.00", "10.00"});
    Put(PathOf(name), in);
    ASSERT_EQ(Contents(PathOf(name)), in);

    const TSpikeFilterResult result = SingleSpikeCorrection(PathOf(name));
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Error.contains(PathOf(name))) << result.Error.toStdString();
    // The failed write leaves the original bytes untouched.
    EXPECT_EQ(Contents(PathOf(name)), in);
    EXPECT_EQ(Entries(), QStringList{name});
}

} // namespace
} // namespace pelagon
