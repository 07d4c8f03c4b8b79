/*
 * Tests the rate-of-change (.ROC) file built from .DAT text. MakeRocFile turns each data row into
 * each channel's change since its last present value, divided by the elapsed time in the chosen
 * unit. It keeps each row's number and date-time, and fails on the first row that does not read.
 * RocCaption and RocFileHeaderLines derive the ROC captions and header from the .DAT's.
 * ConvertDatToRoc does the same with files on disk and shows its errors as message boxes. The last
 * tests cover the row splitting and line handling these share.
 */
#include "conversion/derived/roc_file.h"

#include "derived_fixture.h"
#include "core/model/current_logger.h"
#include "core/util/text_format.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace pelagon {
namespace {

// The cases use these unit codes: 0 per hour, 1 per minute, 2 per second, 3 no time unit; Milli
// multiplies the change by 1000.
TRocSettings Settings(std::uint16_t unit, bool milli, int decimals)
{
    TRocSettings settings;
    settings.TimeUnit = unit;
    settings.Milli = milli;
    settings.Decimals = decimals;
    return settings;
}

// One channel per value; rows numbered from 1 at the given times of 01.02.24.
QByteArray Dat(const std::vector<std::pair<const char *, const char *>> &rows)
{
    // Rows follow the default format: tab separated, date and time in one field, and a decimal
    // comma as in the values.
    QByteArray bytes = "#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t2\t1\r\n";
    int number = 0;
    for (const auto &[time, value] : rows)
        bytes += QByteArray::number(++number) + "\t01.02.24 " + time + '\t' + value + "\r\n";
    return bytes;
}

// The rate column of every row.
std::vector<QByteArray> Rates(const TDerivedFileResult &result, int column = 2)
{
    std::vector<QByteArray> rates;
    // Header lines (starting with #) and empty lines are skipped; a column the row lacks gives an
    // empty entry, as QList::value does out of range.
    for (QByteArray line : result.Output.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty() && !line.startsWith('#'))
            rates.push_back(line.split('\t').value(column));
    }
    return rates;
}

TDerivedFileResult Make(const QByteArray &dat, const TRocSettings &settings,
                        const TDatRowFormat &format = DefaultFormat())
{
    // "____" is the missing-value mark, both read and written; no extra header lines are given.
    return MakeRocFile(dat, QStringLiteral("T.DAT"), {}, settings, format, QStringLiteral("____"));
}

struct RateCase {
    const char *Name;
    std::vector<std::pair<const char *, const char *>> Rows;
    TRocSettings Settings;
    std::vector<QByteArray> Out;
};

TEST(RocFileTest, RatesAreChangesOverTimeInTheChosenUnits)
{
    // Worked numbers: 0.06 in a minute times 1000 is 60; 1.00 in half an hour is 2.00 per hour; -1
    // in 10 s is -0.100 per second; with no unit, 0.5 stays 0.5 over two hours. Equal stamps give
    // 60 / 10^8, which rounds to 0. After the gap, 7 - 4 over the three minutes since 10:03 is
    // 1.00, and 1.5 - 1 over two minutes is 0.25, or 250 in milli. The first present value of a
    // column gets 0, even when rows before it are missing.
    const RateCase cases[] = {
        {"0.06 °C in one minute, milli per minute", {{"10:00:00", "10,00"}, {"10:01:00", "10,06"}},
         Settings(1, true, 0), {"0", "60"}},
        {"per hour without milli", {{"10:00:00", "10,00"}, {"10:30:00", "11,00"}}, Settings(0, false, 2),
         {"0,00", "2,00"}},
        {"per second", {{"10:00:00", "10,00"}, {"10:00:10", "9,00"}}, Settings(2, false, 3), {"0,000", "-0,100"}},
        {"no unit takes the bare change", {{"10:00:00", "10,00"}, {"12:00:00", "10,50"}}, Settings(3, false, 1),
         {"0,0", "0,5"}},
        {"equal time stamps divide by 10^8", {{"10:00:00", "10,00"}, {"10:00:00", "10,06"}}, Settings(1, true, 0),
         {"0", "0"}},
        {"a negative rate that rounds to 0 has no sign", {{"10:00:00", "10,00"}, {"10:01:00", "9,9999"}},
         Settings(1, false, 2), {"0,00", "0,00"}},
        {"a gap: the change since the last value over the time since then",
         {{"10:00:00", "1"}, {"10:01:00", "2"}, {"10:02:00", "3"}, {"10:03:00", "4"}, {"10:04:00", "____"},
          {"10:05:00", "____"}, {"10:06:00", "7"}, {"10:07:00", "8"}},
         Settings(1, false, 2), {"0,00", "1,00", "1,00", "1,00", "____", "____", "1,00", "1,00"}},
        {"after a gap the milli factor holds too", {{"10:00:00", "1"}, {"10:01:00", "____"}, {"10:02:00", "1,5"}},
         Settings(1, true, 0), {"0", "____", "250"}},
        {"after a gap with no unit", {{"10:00:00", "1"}, {"10:01:00", "____"}, {"10:02:00", "1,5"}},
         Settings(3, true, 0), {"0", "____", "500"}},
        {"a gap whose ends share a time stamp", {{"10:00:00", "1"}, {"10:00:00", "____"}, {"10:00:00", "2"}},
         Settings(1, true, 0), {"0", "____", "0"}},
        {"missing from the first row on", {{"10:00:00", "____"}, {"10:01:00", "5"}, {"10:02:00", "6"}},
         Settings(1, false, 0), {"____", "0", "1"}},
        {"sub-second times", {{"10:00:00,000", "1"}, {"10:00:00,500", "2"}}, Settings(2, false, 1), {"0,0", "2,0"}},
    };
    for (const RateCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TDerivedFileResult result = Make(Dat(c.Rows), c.Settings);
        ASSERT_TRUE(result.Ok) << result.Error.toStdString();
        EXPECT_EQ(Rates(result), c.Out);
    }
}

TEST(RocFileTest, HeadingChangesGoTheShortWayRound)
{
    // Bare change (unit 3), so the wrapped angles show directly.
    TRocSettings settings = Settings(3, false, 0);
    settings.Heading = RocHeadingChannels(TesselCompassNr);
    const QByteArray dat = "1\t01.02.24 10:00:00\t5\t0\t350\t0\r\n"
                           "2\t01.02.24 10:01:00\t5\t0\t10\t0\r\n"
                           "3\t01.02.24 10:02:00\t5\t0\t350\t315\r\n"
                           "4\t01.02.24 10:03:00\t5\t0\t160\t90\r\n";
    const TDerivedFileResult result = Make(dat, settings);
    ASSERT_TRUE(result.Ok);
    // Column 4 goes 350, 10, 350, 160, giving +20 and -20 across north, then -190 taken as +170;
    // column 5 goes 0, 0, 315, 90, giving 0, -45, and -225 taken as +135.
    EXPECT_EQ(Rates(result, 4), (std::vector<QByteArray>{"0", "20", "-20", "170"}));
    EXPECT_EQ(Rates(result, 5), (std::vector<QByteArray>{"0", "0", "-45", "135"}));

    // Only the angles: the compass-tilt recorders' heading, sector and dip,
    // not the magnetic field strength.
    const auto magnetic = RocHeadingChannels(TesselMagneticNr);
    EXPECT_EQ(magnetic, (std::array<bool, 10>{false, false, false, false, false, false, true, true, true, false}));
    EXPECT_EQ(RocHeadingChannels(TesselTiltNr), (std::array<bool, 10>{}));
    settings.Heading = magnetic;
    const QByteArray field = "1\t01.02.24 10:00:00\t1\t2\t3\t4\t5\t6\t7\t8\t48000\r\n"
                             "2\t01.02.24 10:01:00\t1\t2\t3\t4\t5\t6\t7\t8\t48300\r\n";
    const TDerivedFileResult strength = Make(field, settings);
    ASSERT_TRUE(strength.Ok);
    // Column 10, the ninth channel, is not wrapped: +300 stays 300 where a heading would give -60.
    EXPECT_EQ(Rates(strength, 10), (std::vector<QByteArray>{"0", "300"}));
}

TEST(RocFileTest, RowsKeepTheirNumberAndDateTime)
{
    // A blank separator puts date and time in two fields even when the
    // settings say one column; the rate goes in the value's column.
    TDatRowFormat blank = DefaultFormat();
    blank.Separator = ' ';
    const QByteArray dat = "#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t2\t1\r\n"
                           "1 01.02.24 10:00:00 10,00 5,00\r\n"
                           "2 01.02.24 10:01:00 10,06 5,01\r\n";
    const TDerivedFileResult result =
        MakeRocFile(dat, QStringLiteral("T.DAT"), {QStringLiteral("#0\tHead")}, Settings(1, true, 0), blank,
                    QStringLiteral("____"));
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    // Both channels get rates: 10,00 to 10,06 is 60 and 5,00 to 5,01 is 10 milli per minute. The
    // given header line leads the output, and rows keep the blank separator and CRLF ends.
    EXPECT_EQ(result.Output, QByteArray("#0\tHead\r\n1 01.02.24 10:00:00 0 0\r\n2 01.02.24 10:01:00 60 10\r\n"));

    TDatRowFormat separate = DefaultFormat();
    separate.SeparateDateTime = true;
    const TDerivedFileResult twoColumns =
        Make("1\t01.02.24\t10:00:00\t1\r\n2\t01.02.24\t10:01:00\t2\r\n", Settings(1, false, 0), separate);
    ASSERT_TRUE(twoColumns.Ok);
    // With date and time in separate fields, the rate follows them in the fourth field: 1 to 2 in
    // a minute is 1.
    EXPECT_EQ(twoColumns.Output, QByteArray("1\t01.02.24\t10:00:00\t0\r\n2\t01.02.24\t10:01:00\t1\r\n"));
}

TEST(RocFileTest, ARowThatDoesNotReadFailsTheFile)
{
    const std::pair<const char *, QByteArray> cases[] = {
        {"no date-time", "#9\tx\r\n1\r\n"},
        {"a bad time", "#9\tx\r\n1\t01.02.24 10:0x:00\t1\r\n"},
        {"a value that is no number", "#9\tx\r\n1\t01.02.24 10:00:00\tabc\r\n"},
    };
    for (const auto &[name, dat] : cases) {
        SCOPED_TRACE(name);
        const TDerivedFileResult result = Make(dat, Settings(1, true, 0));
        EXPECT_FALSE(result.Ok);
        EXPECT_TRUE(result.Error.startsWith(QStringLiteral("T.DAT, line 2: "))) << result.Error.toStdString();
        EXPECT_TRUE(result.Output.isEmpty());
    }
}

TEST(RocFileTest, CaptionsNameTheRateAndItsUnit)
{
    const struct {
        const char *Dat;
        int Channel;
        TRocSettings Settings;
        const char *Roc;
    } cases[] = {
        {"Temperature(°C)", 1, Settings(1, true, 0), "Temp(m°C/min)"},
        {"Temperature(°F)", 1, Settings(3, false, 2), "Temp(°F)"},
        {"Pressure(Bar)", 2, Settings(0, false, 2), "Press(bar/hour)"},
        {"Depth(fthm)", 2, Settings(2, true, 0), "Depth(mfthm/sec)"},
        {"Conductivity(mS/cm)", 3, Settings(1, true, 0), "Conduc(uS/cm/min)"},
        {"Conductivity(mS/cm)", 3, Settings(1, false, 1), "Conduc(mS/cm/min)"},
        {"Salinity(psu)", 3, Settings(1, false, 1), "Salini(psu/min)"},
        {"Light(FootCandle)", 2, Settings(1, false, 1), "Light(lm/sqft/min)"},
        {"Comp.Head(°)", 3, Settings(1, false, 0), "Comp.head(°/min)"},
        {"Comp.Head(°)", 6, Settings(1, false, 0), "Heading(°/min)"},
        {"Tilt-X(°)", 3, Settings(1, false, 0), "X-tilt(°/min)"},
        {"Comp16p(°)", 7, Settings(1, false, 0), "Comp16p(°/min)"},
        {"Inclination(°)", 8, Settings(1, false, 0), "Dip Angel(°/min)"},
        {"Heart rate(bpm)", 2, Settings(1, false, 0), "Heart rate(bpm/min)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RocCaption(QString::fromUtf8(c.Dat), c.Channel, c.Settings), QString::fromUtf8(c.Roc)) << c.Dat;
}

class RocHeaderTest : public ConversionTest {};

TEST_F(RocHeaderTest, HeadsTheFileWithTheRateCaptionsAndTheDatsCorrections)
{
    // Columns: 5 counts the number, the date-time and three channels. Each channel line takes the
    // settings' 0 decimals and keeps its own tag and last field.
    CoreState &core = Core();
    core.CurrentLogger.Model = TesselCTDNr;
    core.CurrentLogger.SeqNumber = 7;
    core.CurrentLogger.RecorderID = QStringLiteral("C1234");
    core.NoTempCorrOTCR = true; // today's setting; the .DAT's run limited
    const QByteArray datHeader = "#0\tDate-time:\t01.02.24 10:00:00\r\n"
                                 "#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1\r\n"
                                 "#10\tChannel 2:\tDepth(m)\tDepth(m)\t2\t2\r\n"
                                 "#14\tChannel 3:\tConductivity(mS/cm)\tConduc(mS/cm)\t3\t1\r\n"
                                 "#26\tConductivity linear correction:\tNst\t 1.5E+0001\r\n"
                                 "#29\tTime linear correction:\tNst\t   12\r\n"
                                 "#33\tLimit Temp. Corr. OTCR:\t1\r\n";
    const TResultHeaderReadResult dat = ReadResultFileHeader(datHeader);
    ASSERT_TRUE(dat.Ok) << dat.Error.toStdString();
    THeaderStamp stamp;
    stamp.Time = EncodeDateTime(2024, 2, 3, 4, 5, 6, 0);
    // #0 carries the stamp's time, and #1 joins SeqNumber and RecorderID. #20 states the milli
    // unit and /min. The #26 line becomes the salinity correction, and both corrections lose their
    // leading blanks. #30 gives the CTD trend type 1.
    const QStringList lines = RocFileHeaderLines(dat.Header, Settings(1, true, 0), stamp);
    const QStringList expected = {
        QStringLiteral("#0\tDate-time:\t") + FormatDateTime(u"ddddd tt", stamp.Time),
        QStringLiteral("#1\tRecorder:\t7C1234"),
        QStringLiteral("#2\tFile type:\t1"),
        QStringLiteral("#3\tColumns:\t5"),
        QStringLiteral("#4\tChannels:\t3"),
        QStringLiteral("#5\tField separation:\t0"),
        QStringLiteral("#6\tDecimal point:\t0"),
        QStringLiteral("#7\tDate def.:\t0\t0"),
        QStringLiteral("#8\tTime def.:\t0"),
        QStringLiteral("#9\tChannel 1:\tTemp(m°C/min)\tTemp(m°C/min)\t0\t1"),
        QStringLiteral("#10\tChannel 2:\tDepth(mm/min)\tDepth(mm/min)\t0\t2"),
        QStringLiteral("#14\tChannel 3:\tConduc(uS/cm/min)\tConduc(uS/cm/min)\t0\t1"),
        QStringLiteral("#19\tLine color:\t1\t2\t3\t4"),
        QStringLiteral("#20\tROC:\tRate Of Change:(Change in mUnit Value)/min"),
        QStringLiteral("#26\tSalinity linear correction:\tNst\t1.5E+0001"),
        QStringLiteral("#29\tTime linear correction:\tNst\t12"),
        QStringLiteral("#30\tTrend Type Number:\t1"),
        QStringLiteral("#33\tLimit Temp. Corr. OTCR:\t1"),
    };
    EXPECT_EQ(lines, expected);

    // The chart reads it like a .DAT.
    const TResultHeaderReadResult again = ReadResultFileHeader((lines.join(QStringLiteral("\r\n")) + "\r\n").toUtf8());
    EXPECT_TRUE(again.Ok) << again.Error.toStdString();
}

TEST_F(RocHeaderTest, MagneticRecordersHaveTheirTrendAndFieldLine)
{
    Core().CurrentLogger.Model = TesselMagneticNr;
    const TResultHeaderReadResult dat = ReadResultFileHeader("#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1\r\n"
                                                             "#32\tChannel 9:\tMag.vec(nT)\tF(nT)\t1\t1\r\n"
                                                             "#33\tNo Temp. Corr. OTCR:\t1\r\n");
    ASSERT_TRUE(dat.Ok) << dat.Error.toStdString();
    // No stamp is passed; lines.mid(9) skips the nine general lines #0 to #8, leaving the
    // per-channel and model lines.
    const QStringList lines = RocFileHeaderLines(dat.Header, Settings(3, false, 2));
    // Without milli or time unit, the caption stays Temp(°C), the decimals become the settings' 2,
    // and #20 names a plain change. The magnetic model gets trend type 6 and keeps its #32 field
    // channel.
    EXPECT_EQ(lines.mid(9), (QStringList{
                                QStringLiteral("#9\tChannel 1:\tTemp(°C)\tTemp(°C)\t2\t1"),
                                QStringLiteral("#19\tLine color:\t1\t2\t3\t4"),
                                QStringLiteral("#20\tROC:\tRate Of Change:(Change in Unit Value)"),
                                QStringLiteral("#30\tTrend Type Number:\t6"),
                                QStringLiteral("#32\tChannel 9:\tMag.vec(nT)\tF(nT)\t2\t1"),
                                QStringLiteral("#33\tNo Temp. Corr. OTCR:\t1"),
                            }));
}

// The correction outside the calibration range is the one the .DAT's run
// applied, whatever the setting is now; the heart recorders' "MS interval"
// shares its tag and is not one.
TEST_F(RocHeaderTest, NamesTheOutsideRangeCorrectionOfTheDatsRun)
{
    struct Case {
        const char *Dat;
        bool LimitNow;
        const char *Roc; // nullptr: no #33 line
    };
    // A .DAT without #33 gives none, even with limiting on now.
    const Case cases[] = {
        {"", true, nullptr},
        {"#33\tNo Temp. Corr. OTCR:\t1\r\n", true, "#33\tNo Temp. Corr. OTCR:\t1"},
        {"#33\tLimit Temp. Corr. OTCR:\t1\r\n", false, "#33\tLimit Temp. Corr. OTCR:\t1"},
        {"#34\tHeart Burst\t600\r\n#33\tMS interval\t60000\r\n", true, nullptr},
    };
    for (const Case &c : cases) {
        Core().CurrentLogger.Model = TesselHeartNr;
        Core().LimitTempCorrOTCR = c.LimitNow;
        const TResultHeaderReadResult dat = ReadResultFileHeader(
            QByteArray("#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1\r\n") + c.Dat);
        ASSERT_TRUE(dat.Ok) << dat.Error.toStdString();
        const QStringList lines = RocFileHeaderLines(dat.Header, Settings(1, false, 2));
        const QStringList tagged = lines.filter(QRegularExpression(QStringLiteral("^#33\t")));
        EXPECT_EQ(tagged, c.Roc ? QStringList{QString::fromUtf8(c.Roc)} : QStringList{}) << c.Dat;
    }
}

class ConvertDatToRocTest : public DerivedFileTest {};

TEST_F(ConvertDatToRocTest, WritesTheRocBesideTheDat)
{
    const QString base = Base();
    {
        QFile dat(base + QStringLiteral(".DAT"));
        ASSERT_TRUE(dat.open(QIODevice::WriteOnly));
        dat.write(Dat({{"10:00:00", "10,00"}, {"10:01:00", "10,06"}}));
    }
    // Reads base.DAT, writes base.ROC next to it and reports through the result, showing no
    // message on success.
    const TDerivedFileResult result = ConvertDatToRoc(base);
    ASSERT_TRUE(result.Ok) << result.Error.toStdString();
    QFile roc(base + QStringLiteral(".ROC"));
    ASSERT_TRUE(roc.open(QIODevice::ReadOnly));
    const QByteArray bytes = roc.readAll();
    // In the written file, the caption's degree sign is the single byte 0xB0.
    EXPECT_TRUE(bytes.contains("\r\n#9\tChannel 1:\tTemp(m\xB0" "C/min)\t"));
    EXPECT_TRUE(bytes.endsWith("\r\n1\t01.02.24 10:00:00\t0\r\n2\t01.02.24 10:01:00\t60\r\n"));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ConvertDatToRocTest, AMissingDatIsShown)
{
    const QString base = Base();
    EXPECT_FALSE(ConvertDatToRoc(base).Ok);
    ASSERT_EQ(Messages.size(), 1u);
    // A missing .DAT shows one message ending the conversion and leaves no .ROC behind.
    EXPECT_EQ(Messages[0].Text, base + QStringLiteral(".DAT Not found\rTerminating DAT->ROC conversion!"));
    EXPECT_EQ(Messages[0].Caption, QStringLiteral("File Not Found"));
    EXPECT_FALSE(QFile::exists(base + QStringLiteral(".ROC")));
}

// The row splitting the derived files and the spike filter share.
TEST(DatRowSplit, DateAndTimeFromOneFieldOrTwo)
{
    struct Case {
        const char *line;
        char separator;
        bool twoFields;
        bool splits;
        qsizetype fields;
        const char *date;
        const char *time;
    };
    // In the second case, the one date-time field loses its outer blanks and is split at the first
    // blank, so the second of the two inner blanks stays on the time. A blank separator with two
    // fields requested yields four fields.
    const Case cases[] = {
        {"1\t01.02.24 10:00:00\t1.5", '\t', false, true, 3, "01.02.24", "10:00:00"},
        {"1\t 01.02.24  10:00:00 \t1.5", '\t', false, true, 3, "01.02.24", " 10:00:00"},
        {"1\t01.02.24\t10:00:00\t1.5\t2", '\t', true, true, 5, "01.02.24", "10:00:00"},
        {"1 01.02.24 10:00:00 1.5", ' ', true, true, 4, "01.02.24", "10:00:00"},
        // Without a blank the time is empty and the date the whole field.
        {"1\t01.02.24\t1.5", '\t', false, true, 3, "01.02.24", ""},
        {"1", '\t', false, false, 0, "", ""},
        {"1\t01.02.24", '\t', true, false, 0, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // Returns no row when the line has too few fields for the number and the date and time.
        const std::optional<TDatRowTexts> row = SplitDatRow(QByteArray(c.line), c.separator, c.twoFields);
        ASSERT_EQ(row.has_value(), c.splits);
        if (!row)
            continue;
        EXPECT_EQ(row->Fields.size(), c.fields);
        EXPECT_EQ(row->Date, QByteArrayView(c.date));
        EXPECT_EQ(row->Time, QByteArrayView(c.time));
    }
}

TEST(DatRowSplit, LinesLoseTheirEndsAndTheBlankTail)
{
    // Each line loses its \r and empty lines inside are kept; blank lines at the end (the " " and
    // the final empty one) are dropped.
    EXPECT_EQ(DatLines("a\r\nb\n\r\nc\r\n \r\n\n"), (QList<QByteArray>{"a", "b", "", "c"}));
    EXPECT_EQ(DatLineError(QStringLiteral("T.DAT"), 7, "the date and time do not read"),
              QStringLiteral("T.DAT, line 7: the date and time do not read"));
}

} // namespace
} // namespace pelagon
