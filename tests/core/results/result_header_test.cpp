/*
 * Checks the result-file header writers and the header reader against exact expected text. The
 * fixture starts each test from a fresh core state and sets a default recorder; tests then change
 * the recorder, preferences and correction options held in Core(), call a header builder with a
 * fixed stamp, and compare whole headers or the lines picked out by the tag and channel helpers.
 * The reading tests feed byte arrays to ReadResultFileHeader and check the round trip of every
 * written header, the position of the first data row, and error messages that name the file and
 * line. The last test exercises line splitting and decoding without the fixture.
 */
#include "core/state/core_state.h"
#include "core/util/kelvara_utils.h"
#include "core/results/result_header.h"
#include "fresh_state.h"
#include "platform/file_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pelagon {
namespace {

// Fixture whose static helpers all read or write the shared Core() state, so their effects carry
// across calls within one test until ResetCoreState or the next test's SetUp.
class ResultHeader : public FreshState {
protected:
    // The base SetUp runs first so the default recorder is written into the freshly reset state;
    // every test therefore starts with this model, firmware 1 and serial 57 unless it calls
    // Recorder again.
    void SetUp() override
    {
        FreshState::SetUp();
        Recorder(VostrelOrviNr);
    }

    // The recorder the header is written for: serial 57, no sequence number.
    static TCurrentLogger &Recorder(TLoggerType type, int firmware = 1)
    {
        TCurrentLogger &recorder = Core().CurrentLogger;
        recorder.Model = type;
        // The firmware number is narrowed to a byte; the tests only pass 1, 5 and 8.
        recorder.FirmwareVersion = static_cast<std::uint8_t>(firmware);
        recorder.Serial = 57;
        // Called after model, firmware and serial are set so the ID is rebuilt from the new
        // values; a test that changes the sequence number afterwards still sees it in the "#1"
        // line (SeqNumber 3 gives "3T0057").
        recorder.UpdateRecorderID();
        return recorder;
    }

    // Switches the recorder to a variant chosen by suffix index; for example Sarvo with index 2
    // yields a single Pressure channel and line colours "2 2 3 4" instead of the temperature
    // channel.
    static void TVariant(int suffixIndex)
    {
        Core().CurrentLogger.VariantFlag = true;
        Core().ModelNameSuffixIndex = static_cast<std::uint8_t>(suffixIndex);
    }

    // A fixed time and fixed formats make the date line reproducible: "dd.mm.yy" and "hh:nn:ss"
    // render the encoded time as "27.01.15 10:05:07", which FirstLine expects.
    static THeaderStamp Stamp()
    {
        THeaderStamp stamp;
        stamp.Time = EncodeDateTime(2015, 1, 27, 10, 5, 7, 0);
        stamp.Format.ShortDateFormat = QStringLiteral("dd.mm.yy");
        stamp.Format.LongTimeFormat = QStringLiteral("hh:nn:ss");
        return stamp;
    }

    // The lines 2 to 9 of every writer for the default preferences.
    static QStringList Common(const QString &recorder, int columns, int channels)
    {
        // File type is fixed at 1 and every separator preference at 0, so Common fits only headers
        // written with date and time joined in one column; a test that sets SeparateDateTimePref
        // must spell these lines out.
        return {QStringLiteral("#1\tRecorder:\t") + recorder,
                QStringLiteral("#2\tFile type:\t1"),
                QStringLiteral("#3\tColumns:\t%1").arg(columns),
                QStringLiteral("#4\tChannels:\t%1").arg(channels),
                QStringLiteral("#5\tField separation:\t0"),
                QStringLiteral("#6\tDecimal point:\t0"),
                QStringLiteral("#7\tDate def.:\t0\t0"),
                QStringLiteral("#8\tTime def.:\t0")};
    }

    // The tag is "0" for the text data headers and "B" for the headers of the binary-derived
    // files; FirstLine("B") gives "#B\tDate-time:\t27.01.15 10:05:07".
    static QString FirstLine(const char *tag) { return QStringLiteral("#%1\tDate-time:\t27.01.15 10:05:07").arg(QLatin1String(tag)); }

    // The tab is appended to the prefix so "#1" matches only the recorder line and not "#19" or
    // "#10"; the result keeps the order of the input.
    static QStringList WithTag(const QStringList &lines, const QString &tagPrefix)
    {
        QStringList found;
        for (const QString &line : lines)
            if (line.startsWith(tagPrefix + u'\t'))
                found.append(line);
        return found;
    }

    // A line counts as a channel line only if its caption starts with "Channel " and its numeric
    // tag maps to a channel; a non-numeric tag such as "#B" converts to 0. Both checks are needed
    // because captions alone would not tie a line to a channel tag.
    static QStringList ChannelLines(const QStringList &lines)
    {
        QStringList found;
        for (const QString &line : lines) {
            const int tag = line.section(u'\t', 0, 0).mid(1).toInt();
            if (line.section(u'\t', 1, 1).startsWith(u"Channel ") && ChannelOfTag(tag) != 0)
                found.append(line);
        }
        return found;
    }

    // Keeps each line's first tab field including the '#', so "#12\tNo Temperature correction:\t1"
    // contributes "#12".
    static QStringList Tags(const QStringList &lines)
    {
        QStringList tags;
        for (const QString &line : lines)
            tags.append(line.section(u'\t', 0, 0));
        return tags;
    }
};

// Channel tags are not contiguous, so both directions of the mapping are checked for all nine
// channels, plus the zero returned for channel 0 and for a tag that is not a channel's.
TEST_F(ResultHeader, ChannelTagsFollowTheFixedList)
{
    // The gaps between these numbers belong to the fixed lines seen in later tests, such as #11
    // Reconvertion, #19 Line color and #30 Trend Type Number.
    const std::vector<int> tags{9, 10, 14, 18, 22, 23, 24, 25, 32};
    for (int k = 1; k <= 9; ++k) {
        EXPECT_EQ(ChannelTag(k), tags[static_cast<std::size_t>(k - 1)]);
        EXPECT_EQ(ChannelOfTag(tags[static_cast<std::size_t>(k - 1)]), k);
    }
    EXPECT_EQ(ChannelTag(0), 0);
    EXPECT_EQ(ChannelOfTag(11), 0);
}

TEST_F(ResultHeader, DatOfTheTemperatureRecorderByteForByte)
{
    // Set after Recorder, yet the sequence number appears as the leading digit of the "#1"
    // recorder string.
    Core().CurrentLogger.SeqNumber = 3;
    // With date and time in separate columns the file type becomes 0 and the single channel gives
    // four columns; the second half of the test shows joining them gives type 1 and three columns.
    Core().DataFilePrefs.SeparateDateTimePref = 1;
    const QStringList expected{
        FirstLine("0"),
        QStringLiteral("#1\tRecorder:\t3T0057"),
        QStringLiteral("#2\tFile type:\t0"),
        QStringLiteral("#3\tColumns:\t4"),
        QStringLiteral("#4\tChannels:\t1"),
        QStringLiteral("#5\tField separation:\t0"),
        QStringLiteral("#6\tDecimal point:\t0"),
        QStringLiteral("#7\tDate def.:\t0\t0"),
        QStringLiteral("#8\tTime def.:\t0"),
        QStringLiteral("#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1"),
        QStringLiteral("#11\tReconvertion:\t0"),
        QStringLiteral("#19\tLine color:\t1\t2\t3\t4"),
        QStringLiteral("#30\tTrend Type Number:\t1"),
    };
    // The lines come out in ascending tag order with only the tags this recorder uses; an empty
    // option set writes Reconvertion 0 and no correction lines.
    EXPECT_EQ(DatFileHeaderLines({}, Stamp()), expected);

    // Only the date-time preference changes, so indices 2 and 3 are the "#2" and "#3" lines.
    Core().DataFilePrefs.SeparateDateTimePref = 0;
    const QStringList joined = DatFileHeaderLines({}, Stamp());
    EXPECT_EQ(joined[2], QStringLiteral("#2\tFile type:\t1"));
    EXPECT_EQ(joined[3], QStringLiteral("#3\tColumns:\t3"));
}

// Each preference is written as its stored number, not as the character it stands for; the date
// line carries two of them, DateOrderPref then DateSeparatorPref.
TEST_F(ResultHeader, CommonLinesCarryThePreferencesByNumber)
{
    Core().DataFilePrefs.SeparateDateTimePref = 1;
    Core().DataFilePrefs.FieldSeparationPref = 1;
    Core().DataFilePrefs.DecimalPointPref = 1;
    Core().DataFilePrefs.DateOrderPref = 1;
    Core().DataFilePrefs.DateSeparatorPref = 2;
    Core().DataFilePrefs.TimeSeparatorPref = 1;
    const QStringList lines = DatFileHeaderLines({}, Stamp());
    // mid(4, 5) takes indices 4 to 8, the tags "#4" to "#8", after the date line and the first
    // three common lines.
    EXPECT_EQ(lines.mid(4, 5), (QStringList{QStringLiteral("#4\tChannels:\t1"),
                                            QStringLiteral("#5\tField separation:\t1"),
                                            QStringLiteral("#6\tDecimal point:\t1"),
                                            QStringLiteral("#7\tDate def.:\t1\t2"),
                                            QStringLiteral("#8\tTime def.:\t1")}));
}

// Nine channels use every channel tag, and the fixed lines #11, #19 and #30 fall between them
// because the header is ordered by tag number, not by kind of line.
TEST_F(ResultHeader, MagneticRecorderDatByteForByte)
{
    Recorder(TesselMagneticNr);
    QStringList expected{FirstLine("0")};
    expected += Common(QStringLiteral("0J0057"), 11, 9);
    expected += QStringList{
        QStringLiteral("#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1"),
        QStringLiteral("#10\tChannel 2:\tPressure(Bar)\tPress(Bar)\t2\t1"),
        QStringLiteral("#11\tReconvertion:\t0"),
        QStringLiteral("#14\tChannel 3:\tTilt-X(°)\tTilt-X(°)\t0\t1"),
        QStringLiteral("#18\tChannel 4:\tTilt-Y(°)\tTilt-Y(°)\t0\t1"),
        QStringLiteral("#19\tLine color:\t1\t2\t3\t4"),
        QStringLiteral("#22\tChannel 5:\tTilt-Z(°)\tTilt-Z(°)\t0\t1"),
        QStringLiteral("#23\tChannel 6:\tComp.Head(°)\tComp.H(°)\t0\t1"),
        QStringLiteral("#24\tChannel 7:\tComp.4p(°)\tComp.4p(°)\t0\t1"),
        QStringLiteral("#25\tChannel 8:\tInclination(°)\tInc.(°)\t0\t1"),
        QStringLiteral("#30\tTrend Type Number:\t6"),
        QStringLiteral("#32\tChannel 9:\tMag.vec(nT)\tF(nT)\t1\t1"),
    };
    EXPECT_EQ(DatFileHeaderLines({}, Stamp()), expected);
}

// Offsets are written with the opposite sign and three decimals: an applied offset of 0.25 appears
// as "-0.250" on line #21.
TEST_F(ResultHeader, ReconversionWithTheTemperatureOffsetOnly)
{
    Recorder(TesselSarvoNr);
    TDatHeaderOptions options;
    options.Reconversion = true;
    options.TemperatureOffsetApplied = true;
    options.TemperatureOffset = 0.25;
    QStringList expected{FirstLine("0")};
    expected += Common(QStringLiteral("0M0057"), 4, 2);
    expected += QStringList{
        QStringLiteral("#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1"),
        QStringLiteral("#10\tChannel 2:\tPressure(Bar)\tPress(Bar)\t2\t1"),
        QStringLiteral("#11\tReconvertion:\t1"),
        QStringLiteral("#19\tLine color:\t1\t2\t3\t4"),
        QStringLiteral("#21\tTemperature offset correction:\t1\t-0.250"),
        QStringLiteral("#30\tTrend Type Number:\t1"),
    };
    EXPECT_EQ(DatFileHeaderLines(options, Stamp()), expected);
}

// Turns on every correction the options and core switches allow, to pin down each correction
// line's caption, value order and number format.
TEST_F(ResultHeader, EveryCorrectionOfAConductivityRecorder)
{
    Recorder(TesselCTDNr);
    // These core switches work together with the options below; the "#33" caption depends on which
    // OTCR switch is on.
    Core().NoTemperatureCorrection = true;
    Core().FixedTemperatureReference = true;
    Core().LimitTempCorrOTCR = true;
    Core().NoTempCorrOTCR = true;
    TDatHeaderOptions options;
    options.Reconversion = true;
    options.NoTemperatureCorrection = true;
    options.PressureOffsetApplied = true;
    // Like the temperature offset, the written value is negated: 1.5 becomes "-1.500", -0.125
    // becomes "0.125" and 0.02 becomes "-0.020".
    options.PressureOffset = 1.5;
    options.ConductivityOffsetApplied = true;
    options.ConductivityOffset = -0.125;
    options.TemperatureOffsetApplied = true;
    options.TemperatureOffset = 0.02;
    options.FixedTemperatureReferenceOn = true;
    // Reference and load values are written as given with three decimals, not negated: 4.5 becomes
    // "4.500", and load 1.25 and -0.5 become "1.250" and "-0.500".
    options.FixedTemperatureReference = 4.5;
    options.ConductivityLinearCorrection = true;
    // The span of 30 days appears on #26 as " 3.0E+0001", and the pressure value and span on #27
    // are right-aligned in five characters, "   12" and "   30".
    options.ConductivityLinearSpanDays = 30;
    options.PressureLinearCorrection = true;
    options.PressureLinearValue = 12;
    options.PressureLinearSpanDays = 30;
    options.PressureLinearEstimation = true;
    options.TimeLinearCorrection = true;
    options.TimeLinearSpanDays = 7;
    options.ConductivityLoadCorrection = true;
    options.ConductivityLoadX = 1.25;
    options.ConductivityLoadY = -0.5;

    QStringList expected{FirstLine("0")};
    expected += Common(QStringLiteral("0S0057"), 5, 3);
    expected += QStringList{
        QStringLiteral("#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1"),
        QStringLiteral("#10\tChannel 2:\tPressure(Bar)\tPress(Bar)\t2\t1"),
        QStringLiteral("#11\tReconvertion:\t1"),
        QStringLiteral("#12\tNo Temperature correction:\t1"),
        QStringLiteral("#13\tPressure offset correction:\t1\t-1.500"),
        QStringLiteral("#14\tChannel 3:\tSalinity(psu)\tSalt(psu)\t0\t1"),
        QStringLiteral("#15\tFixed Temperature Ref:\t1\t4.500"),
        QStringLiteral("#17\tConductivity offset correction:\t1\t0.125"),
        QStringLiteral("#19\tLine color:\t1\t2\t3\t4"),
        QStringLiteral("#21\tTemperature offset correction:\t1\t-0.020"),
        QStringLiteral("#26\tConductivity linear correction:\tNst\t 3.0E+0001"),
        QStringLiteral("#27\tPressure linear correction:\t   12\t   30"),
        QStringLiteral("#28\tPressure Linear Estimation OutSide Cal. Range:\t1"),
        QStringLiteral("#29\tTime linear correction:\tNst\t    7"),
        QStringLiteral("#30\tTrend Type Number:\t1"),
        QStringLiteral("#31\tConductivity load correction:\t1\t1.250\t-0.500"),
        QStringLiteral("#33\tLimit Temp. Corr. OTCR:\t1"),
    };
    EXPECT_EQ(DatFileHeaderLines(options, Stamp()), expected);

    // With the limit switch off and NoTempCorrOTCR still on, "#33" stays present but takes the
    // other caption, so the limit switch is the one consulted first.
    Core().LimitTempCorrOTCR = false;
    EXPECT_EQ(WithTag(DatFileHeaderLines(options, Stamp()), QStringLiteral("#33")),
              QStringList{QStringLiteral("#33\tNo Temp. Corr. OTCR:\t1")});
}

// With default options no recorder family writes a correction line, whatever core switches the
// family sets up.
TEST_F(ResultHeader, NoCorrectionLinesWithoutCorrections)
{
    for (const TLoggerType type : {VostrelOrviNr, TesselSarvoNr, TesselCTDNr, TesselLogicCTDNr, TesselTiltNr,
                                   VostrelCTDnr, VostrelJXnr, TesselHeartNr}) {
        Recorder(type);
        const QStringList tags = Tags(DatFileHeaderLines({}, Stamp()));
        for (const char *tag : {"#12", "#13", "#15", "#16", "#17", "#21", "#26", "#27", "#28", "#29", "#31"}) {
            // TypeNumber labels the failing family in the message, since the loop checks several
            // recorders in one test.
            EXPECT_FALSE(tags.contains(QLatin1String(tag))) << TypeNumber(type) << " " << tag;
        }
        // The heart recorder is exempt from the "#33" check because heart headers end with a
        // "#33\tMS interval" line, as the heart tests show.
        if (type != TesselHeartNr) {
            EXPECT_FALSE(tags.contains(QStringLiteral("#33"))) << TypeNumber(type);
        }
    }
}

// A header names what the conversion applied: the fixed reference only when
// the conversion used it, whatever the switch; the pressure temperature
// correction switched off in a retrieval as in a reconversion.
TEST_F(ResultHeader, LinesNameWhatTheConversionApplied)
{
    Recorder(TesselZervaNr);
    // Both core switches are on, but the header follows the options: the core switch alone does
    // not produce the fixed-reference line.
    Core().FixedTemperatureReference = true;
    Core().NoTemperatureCorrection = true;
    TDatHeaderOptions retrieval;
    retrieval.NoTemperatureCorrection = true;
    retrieval.FixedTemperatureReference = 4.5;
    // A retrieval leaves Reconversion false and FixedTemperatureReferenceOn false, so "#15" is
    // missing even though a reference value of 4.5 is set.
    QStringList tags = Tags(DatFileHeaderLines(retrieval, Stamp()));
    EXPECT_FALSE(tags.contains(QStringLiteral("#15")));
    EXPECT_TRUE(DatFileHeaderLines(retrieval, Stamp()).contains(QStringLiteral("#12\tNo Temperature correction:\t1")));

    // A copy of the retrieval options that differs only in the flag marking the reference as used,
    // so the test isolates that flag.
    TDatHeaderOptions used = retrieval;
    used.FixedTemperatureReferenceOn = true;
    EXPECT_TRUE(DatFileHeaderLines(used, Stamp()).contains(QStringLiteral("#15\tFixed Temperature Ref:\t1\t4.500")));
}

// One row of the per-family table: a setup closure plus the expected column and channel counts,
// channel lines and line colours.
struct FamilyCase {
    const char *name;
    std::function<void()> setUp;
    int columns; // with date and time joined, the default
    int channels;
    // Expected in header order; compared against ChannelLines, which drops every non-channel line.
    QStringList channelLines;
    // The four colour numbers that follow "#19\tLine color:\t".
    QString lineColors;
};

TEST_F(ResultHeader, DatColumnsChannelsAndChannelLinesPerFamily)
{
    // Returns a closure that captures the type and firmware by value, so the recorder is set only
    // when the case runs, after the state reset in the loop.
    const auto type = [](TLoggerType t, int firmware = 1) { return [=] { Recorder(t, firmware); }; };
    const QString temperature = QStringLiteral("#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1");
    const QString pressure = QStringLiteral("#10\tChannel 2:\tPressure(Bar)\tPress(Bar)\t2\t1");
    const QString colors = QStringLiteral("1\t2\t3\t4");
    const std::vector<FamilyCase> cases{
        {"orvi", type(VostrelOrviNr), 3, 1, {temperature}, colors},
        {"QV with inner temperature", type(VostrelQVnr), 5, 3,
         {temperature, pressure, QStringLiteral("#14\tChannel 3:\tTemp.In(°C)\tTi(°C)\t0\t1")},
         QStringLiteral("1\t2\t6\t6")},
        {"QV in Fahrenheit",
         [] {
             Recorder(VostrelQVnr);
             // The temperature units turn the caption to °F; the decimals field follows the pair,
             // giving "\t2\t1" for the outer and "\t1\t1" for the inner temperature.
             Core().TemperatureUnits = {1, 2};
             Core().InnerTemperatureUnits = {1, 1};
         },
         5, 3,
         {QStringLiteral("#9\tChannel 1:\tTemperature(°F)\tTemp(°F)\t2\t1"), pressure,
          QStringLiteral("#14\tChannel 3:\tTemp.In(°F)\tTi(°F)\t1\t1")},
         QStringLiteral("1\t2\t6\t6")},
        {"sarvo -T",
         [] {
             Recorder(TesselSarvoNr);
             // Index 1 keeps only the temperature channel, so the header matches the plain Orvi
             // one.
             TVariant(1);
         },
         3, 1, {temperature}, colors},
        {"sarvo -P",
         [] {
             Recorder(TesselSarvoNr);
             TVariant(2);
         },
         3, 1, {QStringLiteral("#9\tChannel 1:\tPressure(Bar)\tPress(Bar)\t2\t1")}, QStringLiteral("2\t2\t3\t4")},
        {"Tessel CT",
         [] {
             Recorder(TesselCTDNr);
             TVariant(3);
         },
         4, 2, {temperature, QStringLiteral("#10\tChannel 2:\tSalinity(psu)\tSalt(psu)\t0\t1")},
         QStringLiteral("1\t3\t3\t4")},
        {"Vostrel CT in conductivity",
         [] {
             Recorder(VostrelCTDnr);
             TVariant(4);
             // The salinity units turn the salinity channel into a conductivity one with decimals
             // 3.
             Core().SalinityUnits = {1, 3};
         },
         4, 2, {temperature, QStringLiteral("#10\tChannel 2:\tConductivity(mS/cm)\tCon.(mS/cm)\t3\t1")},
         QStringLiteral("1\t3\t3\t4")},
        {"3D tilt", type(Vostrel3DNr), 6, 4,
         {temperature, QStringLiteral("#10\tChannel 2:\tX-tilt(°)\tX-tilt\t0\t1"),
          QStringLiteral("#14\tChannel 3:\tY-tilt(°)\tY-tilt(°)\t0\t1"),
          QStringLiteral("#18\tChannel 4:\tZ-tilt(°)\tZ-tilt(°)\t0\t1")},
         colors},
        {"logic CTD in conductivity",
         [] {
             Recorder(TesselLogicCTDNr);
             Core().SalinityUnits = {1, 3};
         },
         5, 3, {temperature, pressure, QStringLiteral("#14\tChannel 3:\tConductivity(mS/cm)\tConduc(mS/cm)\t3\t1")},
         colors},
        {"pitch and roll", type(TesselPRNr), 6, 4,
         {temperature, pressure, QStringLiteral("#14\tChannel 3:\tPitch(°)\tPitch(°)\t0\t1"),
          QStringLiteral("#18\tChannel 4:\tRoll(°)\tRoll(°)\t0\t1")},
         colors},
        {"compass of sixteen points",
         [] {
             Recorder(TesselCompassNr);
             Core().AngleUnits = {2, 1};
         },
         6, 4,
         {temperature, pressure, QStringLiteral("#14\tChannel 3:\tComp.Head(°)\tComp.H(°)\t1\t1"),
          QStringLiteral("#18\tChannel 4:\tComp16p(°)\tComp16p(°)\t1\t1")},
         colors},
        {"sonic in logic mode", type(TesselSonicNr, 8), 3, 1, {QStringLiteral("#9\tChannel 1:\tSonic\tSonic\t0\t1")},
         colors},
        {"sonic", type(TesselSonicNr, 5), 5, 3,
         {temperature, pressure, QStringLiteral("#14\tChannel 3:\tSonic\tSonic\t0\t1")}, colors},
        {"kovra", type(TesselKovraNr), 5, 3,
         {temperature, pressure, QStringLiteral("#14\tChannel 3:\tKovra\tKovra\t0\t1")}, colors},
        {"tilt", type(TesselTiltNr), 7, 5,
         {temperature, pressure, QStringLiteral("#14\tChannel 3:\tTilt-X(°)\tTilt-X(°)\t0\t1"),
          QStringLiteral("#18\tChannel 4:\tTilt-Y(°)\tTilt-Y(°)\t0\t1"),
          QStringLiteral("#22\tChannel 5:\tTilt-Z(°)\tTilt-Z(°)\t0\t1")},
         colors},
        {"compass and tilt of eight points",
         [] {
             Recorder(TesselCompTiltNr);
             Core().AngleUnits = {1, 1};
         },
         9, 7,
         {temperature, pressure, QStringLiteral("#14\tChannel 3:\tTilt-X(°)\tTilt-X(°)\t1\t1"),
          QStringLiteral("#18\tChannel 4:\tTilt-Y(°)\tTilt-Y(°)\t1\t1"),
          QStringLiteral("#22\tChannel 5:\tTilt-Z(°)\tTilt-Z(°)\t1\t1"),
          QStringLiteral("#23\tChannel 6:\tComp.Head(°)\tComp.H(°)\t0\t1"),
          QStringLiteral("#24\tChannel 7:\tComp.8p(°)\tComp.8p(°)\t0\t1")},
         colors},
        {"bird in foot-candles",
         [] {
             Recorder(TesselBirdNr);
             Core().LightUnits = {1, 2};
         },
         4, 2, {temperature, QStringLiteral("#10\tChannel 2:\tLight(FootCandle)\tLight(lm/sqft)\t2\t1")}, colors},
        {"heart rate", type(TesselHeartRFnr), 5, 3,
         {temperature, QStringLiteral("#10\tChannel 2:\tHeart rate(bpm)\tHR(bpm)\t0\t1"),
          QStringLiteral("#14\tChannel 3:\tQI\tQI\t0\t1")},
         colors},
        {"Vostrel CTD in depth",
         [] {
             Recorder(VostrelCTDnr);
             // With these pressure units the second channel becomes Depth(m), written on axis 2
             // rather than 1.
             Core().PressureUnits = {1, 1};
         },
         5, 3,
         {temperature, QStringLiteral("#10\tChannel 2:\tDepth(m)\tDepth(m)\t1\t2"),
          QStringLiteral("#14\tChannel 3:\tSalinity(psu)\tSalt(psu)\t0\t1")},
         colors},
        {"TD in fathoms",
         [] {
             Recorder(VostrelTDNr);
             Core().PressureUnits = {2, 1};
         },
         5, 3,
         {temperature, QStringLiteral("#10\tChannel 2:\tDepth(fthm)\tDepth(fthm)\t1\t2"),
          QStringLiteral("#14\tChannel 3:\tTemp.In(°C)\tTi(°C)\t0\t1")},
         QStringLiteral("1\t2\t6\t6")},
        {"Quorvan in psi",
         [] {
             Recorder(PTQuorvanNr);
             Core().PressureUnits = {3, 0};
         },
         5, 3, {temperature, QStringLiteral("#10\tChannel 2:\tPressure(psi)\tPress(psi)\t0\t1")}, colors},
        {"load cell", type(VostrelLCnr), 3, 3, {QStringLiteral("#9\tChannel 1:\tLoad(kg)\tLoad(kg)\t0\t1")},
         QStringLiteral("2\t2\t2\t2")},
    };
    // The fixture's SetUp runs once per test, so ResetCoreState is needed before each case to keep
    // unit and variant settings of earlier cases from leaking into later ones.
    for (const FamilyCase &c : cases) {
        ResetCoreState();
        c.setUp();
        // Indices 3 and 4 are fixed because the date line and the lines #1 and #2 always precede
        // the column and channel counts.
        const QStringList lines = DatFileHeaderLines({}, Stamp());
        EXPECT_EQ(lines[3], QStringLiteral("#3\tColumns:\t%1").arg(c.columns)) << c.name;
        EXPECT_EQ(lines[4], QStringLiteral("#4\tChannels:\t%1").arg(c.channels)) << c.name;
        EXPECT_EQ(ChannelLines(lines), c.channelLines) << c.name;
        EXPECT_EQ(WithTag(lines, QStringLiteral("#19")), QStringList{QStringLiteral("#19\tLine color:\t") + c.lineColors})
            << c.name;
    }
}

TEST_F(ResultHeader, ReferenceLinesOfTheVariants)
{
    // Index 2 selects the pressure-only variant, which has no temperature channel of its own.
    Recorder(TesselSarvoNr);
    TVariant(2);
    // The options as a conversion of each variant applies them: no
    // temperature offset without a temperature, no pressure offset without
    // a pressure.
    TDatHeaderOptions options;
    // Marks the reference as measured, so "#15" writes flag 1 and the value 12.5 as "12.500"; the
    // pressure offset -0.5 is negated to "0.500" on "#13".
    options.TemperatureReferenceMeasured = true;
    options.TemperatureReference = 12.5;
    options.PressureOffsetApplied = true;
    options.PressureOffset = -0.5;
    QStringList lines = DatFileHeaderLines(options, Stamp());
    EXPECT_EQ(WithTag(lines, QStringLiteral("#15")),
              QStringList{QStringLiteral("#15\tTemperature Referance:\t1\t12.500")});
    EXPECT_TRUE(WithTag(lines, QStringLiteral("#21")).isEmpty());
    EXPECT_EQ(WithTag(lines, QStringLiteral("#13")),
              QStringList{QStringLiteral("#13\tPressure offset correction:\t1\t0.500")});
    // Without its own reference the variant names its calibration's.
    options.TemperatureReferenceMeasured = false;
    // With the measured flag off, "#15" still appears, now with flag 0 and the given reference
    // 21.25.
    options.TemperatureReference = 21.25;
    EXPECT_EQ(WithTag(DatFileHeaderLines(options, Stamp()), QStringLiteral("#15")),
              QStringList{QStringLiteral("#15\tTemperature Referance:\t0\t21.250")});

    // Reset before switching to the temperature-only variant so the pressure variant's settings
    // cannot carry over.
    ResetCoreState();
    Recorder(TesselSarvoNr);
    TVariant(1);
    // Clears every option, so only the temperature offset is set; the variant then writes "#21"
    // but neither "#13" nor "#15".
    options = {};
    options.TemperatureOffsetApplied = true;
    options.TemperatureOffset = 0.25;
    lines = DatFileHeaderLines(options, Stamp());
    EXPECT_TRUE(WithTag(lines, QStringLiteral("#13")).isEmpty()) << "temperature-only variant";
    EXPECT_TRUE(WithTag(lines, QStringLiteral("#15")).isEmpty()) << "temperature-only variant";
    EXPECT_EQ(WithTag(lines, QStringLiteral("#21")),
              QStringList{QStringLiteral("#21\tTemperature offset correction:\t1\t-0.250")});

    ResetCoreState();
    Recorder(VostrelCTDnr);
    TVariant(4);
    options = {};
    // The pressure reference is rounded to three decimals, 10.1325 to "10.133", and written
    // without a flag.
    options.PressureReference = 10.1325;
    EXPECT_EQ(WithTag(DatFileHeaderLines(options, Stamp()), QStringLiteral("#16")),
              QStringList{QStringLiteral("#16\tPressure Referance:\t10.133")});
}

TEST_F(ResultHeader, HeartRecordersEndWithBurstAndInterval)
{
    Recorder(TesselSarvoHRTnr);
    TDatHeaderOptions options;
    // The heart options hold the burst and the millisecond interval, which become the last two
    // lines.
    options.Heart = {30, 250};
    const QStringList lines = DatFileHeaderLines(options, Stamp());
    // The burst line "#34" comes before the interval line "#33", the one place where the header
    // leaves ascending tag order.
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{QStringLiteral("#34\tHeart Burst\t30"),
                                                         QStringLiteral("#33\tMS interval\t250")}));
}

// The binary-derived header names raw channels without units, writes decimals 0, and has no
// reconversion line.
TEST_F(ResultHeader, DabOfTheTemperatureRecorderByteForByte)
{
    QStringList expected{FirstLine("B")};
    expected += Common(QStringLiteral("0T0057"), 3, 1);
    expected += QStringList{
        QStringLiteral("#9\tChannel 1:\tTemperature\tTemp\t0\t1"),
        QStringLiteral("#19\tLine color:\t1\t2\t3\t4"),
        QStringLiteral("#30\tTrend Type Number:\t1"),
    };
    EXPECT_EQ(DabFileHeaderLines({}, Stamp()), expected);
}

TEST_F(ResultHeader, DabColumnsChannelsAndRawChannelLines)
{
    // Builds a raw channel line from the channel number: the tag comes from ChannelTag and the
    // decimals and axis are always 0 and 1.
    const auto raw = [](int k, const char *longName, const char *shortName) {
        return QStringLiteral("#%1\tChannel %2:\t%3\t%4\t0\t1")
            .arg(ChannelTag(k))
            .arg(k)
            .arg(QLatin1String(longName), QLatin1String(shortName));
    };
    const auto type = [](TLoggerType t, int firmware = 1) { return [=] { Recorder(t, firmware); }; };
    struct DabCase {
        const char *name;
        std::function<void()> setUp;
        int columns;
        int channels;
        QStringList channelLines;
        int trend;
    };
    const std::vector<DabCase> cases{
        {"Vostrel CTD", type(VostrelCTDnr), 7, 5,
         {raw(1, "Temperature", "Temp"), raw(2, "Pressure", "Press"), raw(3, "Conductivity", "Conduct"),
          raw(4, "Ti-bin", "Ti-bin"), raw(5, "Cr-bin", "Cr-bin")},
         11},
        {"Vostrel CT",
         [] {
             Recorder(VostrelCTDnr);
             TVariant(4);
         },
         6, 4,
         {raw(1, "Temperature", "Temp"), raw(2, "Conductivity", "Conduct"), raw(4, "Ti-bin", "Ti-bin"),
          raw(5, "Cr-bin", "Cr-bin")},
         11},
        {"Tessel CT",
         [] {
             Recorder(TesselCTDNr);
             TVariant(3);
         },
         4, 2, {raw(1, "Temperature", "Temp"), raw(2, "Conductivity", "Conduct")}, 1},
        {"magnetic", type(TesselMagneticNr), 10, 8,
         {raw(1, "Temperature", "Temp"), raw(2, "Pressure", "Press"), raw(3, "X-tilt-bin", "X-tilt-bin"),
          raw(4, "Y-tilt-bin", "Y-tilt-bin"), raw(5, "Z-tilt-bin", "Z-tilt-bin"), raw(6, "Comp.U-bin", "Comp.U"),
          raw(7, "Comp.V-bin", "Comp.V"), raw(8, "Comp.W-bin", "Comp.W")},
         6},
        {"compass and tilt", type(TesselCompTiltNr), 9, 7,
         {raw(1, "Temperature", "Temp"), raw(2, "Pressure", "Press"), raw(3, "X-tilt-bin", "X-tilt-bin"),
          raw(4, "Y-tilt-bin", "Y-tilt-bin"), raw(5, "Z-tilt-bin", "Z-tilt-bin"), raw(6, "Comp.U-bin", "Comp.U"),
          raw(7, "Comp.V-bin", "Comp.V")},
         5},
        {"tilt", type(TesselTiltNr), 7, 5,
         {raw(1, "Temperature", "Temp"), raw(2, "Pressure", "Press"), raw(3, "X-tilt-bin", "X-tilt-bin"),
          raw(4, "Y-tilt-bin", "Y-tilt-bin"), raw(5, "Z-tilt-bin", "Z-tilt-bin")},
         3},
        {"3D tilt", type(Vostrel3DNr), 6, 4,
         {raw(1, "Temperature", "Temp"), raw(2, "X-tilt", "X-tilt"), raw(3, "Y-tilt", "Y-tilt"),
          raw(4, "Z-tilt-bin", "Z-tilt")},
         1},
        {"compass", type(TesselCompassNr), 6, 4,
         {raw(1, "Temperature", "Temp"), raw(2, "Pressure", "Press"), raw(3, "Comp.X-bin", "Comp.X"),
          raw(4, "Comp.Y-bin", "Comp.Y")},
         1},
        {"logic pitch and roll", type(TesselLogicPRNr), 6, 4,
         {raw(1, "Temperature", "Temp"), raw(2, "Pressure", "Press"), raw(3, "Pitch-bin", "Pitch"),
          raw(4, "Roll-bin", "Roll")},
         1},
        {"sonic in logic mode", type(TesselSonicNr, 8), 3, 1, {raw(1, "Sonic", "Sonic")}, 1},
        {"kovra", type(TesselKovraNr), 5, 3,
         {raw(1, "Temperature", "Temp"), raw(2, "Pressure", "Press"), raw(3, "Kovra-bin", "Kovra")}, 1},
        {"JX", type(VostrelJXnr), 5, 3,
         {raw(1, "Temperature", "Temp"), raw(2, "Pressure", "Press"), raw(3, "Ti-bin", "Ti")}, 1},
        {"bird", type(TesselBirdNr), 4, 2, {raw(1, "Temperature", "Temp"), raw(2, "Light", "Light")}, 1},
        {"hulma -P",
         [] {
             Recorder(TesselHulmaNr);
             TVariant(2);
         },
         3, 1, {raw(1, "Pressure", "Press")}, 1},
        {"load cell", type(VostrelLCnr), 3, 3, {raw(1, "Load", "Load")}, 1},
        {"heart rate", type(TesselHeartNr), 4, 2, {raw(1, "Temperature", "Temp"), raw(2, "HeartRate", "HR")}, 1},
    };
    for (const DabCase &c : cases) {
        ResetCoreState();
        c.setUp();
        // Every case is given the same heart settings, 4 and 25000, but only the heart recorder
        // prints them, as checked after the loop.
        const QStringList lines = DabFileHeaderLines({4, 25000}, Stamp());
        EXPECT_EQ(lines[0], FirstLine("B")) << c.name;
        EXPECT_EQ(lines[3], QStringLiteral("#3\tColumns:\t%1").arg(c.columns)) << c.name;
        EXPECT_EQ(lines[4], QStringLiteral("#4\tChannels:\t%1").arg(c.channels)) << c.name;
        EXPECT_EQ(ChannelLines(lines), c.channelLines) << c.name;
        EXPECT_EQ(WithTag(lines, QStringLiteral("#30")),
                  QStringList{QStringLiteral("#30\tTrend Type Number:\t%1").arg(c.trend)})
            << c.name;
    }
    // Runs after the loop without a reset; the last case already set the heart recorder, and
    // Recorder sets it again explicitly.
    Recorder(TesselHeartNr);
    const QStringList heart = DabFileHeaderLines({4, 25000}, Stamp());
    EXPECT_EQ(heart.mid(heart.size() - 2),
              (QStringList{QStringLiteral("#34\tHeart Burst\t4"), QStringLiteral("#33\tMS interval\t25000")}));
}

// The pasteurisation header adds the PU and Co2 channels and writes no reconversion or trend line.
TEST_F(ResultHeader, PasteurisationDatByteForByte)
{
    Recorder(TesselSarvoNr);
    Core().PressureUnits = {3, 1};
    // PUDecimals sets the decimals of the PU and Co2 channels to 2, while the psi pressure units
    // give the pressure channel decimals 1.
    Core().PUDecimals = 2;
    QStringList expected{FirstLine("0")};
    expected += Common(QStringLiteral("0M0057"), 6, 4);
    expected += QStringList{
        QStringLiteral("#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1"),
        QStringLiteral("#10\tChannel 2:\tPressure(psi)\tPress(psi)\t1\t1"),
        QStringLiteral("#14\tChannel 3:\tPasteurisation(PU)\tPasteur(PU)\t2\t1"),
        QStringLiteral("#18\tChannel 4:\tCo2(g/l)\tCo2(g/l)\t2\t1"),
        QStringLiteral("#19\tLine color:\t1\t2\t3\t4"),
    };
    EXPECT_EQ(PUDatFileHeaderLines(Stamp()), expected);

    Core().PressureUnits = {0, 1};
    // Index 10 is the second channel line: the nine lines from "#0" to "#8" come first, then "#9"
    // at index 9.
    EXPECT_EQ(PUDatFileHeaderLines(Stamp())[10], QStringLiteral("#10\tChannel 2:\tPressure(bar)\tPress(bar)\t1\t1"));

    // Variant 1 has no pressure, so the Co2 channel goes too and PU moves to channel 2, giving
    // four columns and two channels.
    TVariant(1);
    expected = QStringList{FirstLine("0")};
    expected += Common(QStringLiteral("0M0057"), 4, 2);
    expected += QStringList{
        QStringLiteral("#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1"),
        QStringLiteral("#10\tChannel 2:\tPasteurisation(PU)\tPasteur(PU)\t2\t1"),
        QStringLiteral("#19\tLine color:\t1\t2\t3\t4"),
    };
    EXPECT_EQ(PUDatFileHeaderLines(Stamp()), expected);
}

TEST_F(ResultHeader, TiltFamilyFilesByteForByte)
{
    Recorder(TesselMagneticNr);
    // Tnr takes its eight channel names from the caller and writes them with decimals 0 and axis
    // 1; its trend type is 7.
    const std::array<TChannelName, 8> tnr{{{"Xn", "xn"}, {"Yn", "yn"}, {"Zn", "zn"}, {"Vn", "vn"},
                                           {"Xr", "xr"}, {"Yr", "yr"}, {"Zr", "zr"}, {"Vr", "vr"}}};
    QStringList expected{FirstLine("B")};
    expected += Common(QStringLiteral("0J0057"), 10, 8);
    expected += QStringList{
        QStringLiteral("#9\tChannel 1:\tXn\txn\t0\t1"),  QStringLiteral("#10\tChannel 2:\tYn\tyn\t0\t1"),
        QStringLiteral("#14\tChannel 3:\tZn\tzn\t0\t1"), QStringLiteral("#18\tChannel 4:\tVn\tvn\t0\t1"),
        QStringLiteral("#19\tLine color:\t1\t2\t3\t4"),  QStringLiteral("#22\tChannel 5:\tXr\txr\t0\t1"),
        QStringLiteral("#23\tChannel 6:\tYr\tyr\t0\t1"), QStringLiteral("#24\tChannel 7:\tZr\tzr\t0\t1"),
        QStringLiteral("#25\tChannel 8:\tVr\tvr\t0\t1"), QStringLiteral("#30\tTrend Type Number:\t7"),
    };
    EXPECT_EQ(TnrFileHeaderLines(tnr, Stamp()), expected);

    expected = QStringList{FirstLine("B")};
    expected += Common(QStringLiteral("0J0057"), 8, 8);
    expected += QStringList{
        QStringLiteral("#9\tChannel 1:\tUVWuncor\tUr\t0\t1"),      QStringLiteral("#10\tChannel 2:\tUVWuncor\tVr\t0\t1"),
        QStringLiteral("#14\tChannel 3:\tUVWuncor\tWr\t0\t1"),     QStringLiteral("#18\tChannel 4:\tUVWrcor-UVWr\tUd\t0\t1"),
        QStringLiteral("#19\tLine color:\t1\t2\t3\t4"),            QStringLiteral("#22\tChannel 5:\tUVWrcor-UVWr\tVd\t0\t1"),
        QStringLiteral("#23\tChannel 6:\tUVWrcor-UVWr\tWd\t0\t1"), QStringLiteral("#30\tTrend Type Number:\t22"),
    };
    // The Bmd header has fixed channel names and eight columns for its six channels, with trend
    // type 22.
    EXPECT_EQ(BmdFileHeaderLines(Stamp()), expected);

    const QStringList bad = BadFileHeaderLines(Stamp());
    EXPECT_EQ(ChannelLines(bad), (QStringList{
                                     QStringLiteral("#9\tChannel 1:\tXYZ\tXr\t0\t1"),
                                     QStringLiteral("#10\tChannel 2:\tXYZ\tYr\t0\t1"),
                                     QStringLiteral("#14\tChannel 3:\tXYZ\tZr\t0\t1"),
                                     QStringLiteral("#18\tChannel 4:\tDiff-XYZ\tXd\t0\t1"),
                                     QStringLiteral("#22\tChannel 5:\tDiff-XYZ\tYd\t0\t1"),
                                     QStringLiteral("#23\tChannel 6:\tDiff-XYZ\tZd\t0\t1"),
                                 }));
    // Asserted before last(), which must not be called on an empty list.
    ASSERT_FALSE(bad.empty());
    EXPECT_EQ(bad.last(), QStringLiteral("#30\tTrend Type Number:\t23"));

    const std::array<TChannelName, 3> mhn{{{"Hx", "hx"}, {"Hy", "hy"}, {"Heading", "hd"}}};
    expected = QStringList{FirstLine("B")};
    expected += Common(QStringLiteral("0J0057"), 5, 3);
    expected += QStringList{
        QStringLiteral("#9\tChannel 1:\tHx\thx\t0\t1"), QStringLiteral("#10\tChannel 2:\tHy\thy\t0\t1"),
        QStringLiteral("#14\tChannel 3:\tHeading\thd\t0\t1"), QStringLiteral("#19\tLine color:\t1\t2\t3\t4"),
        QStringLiteral("#30\tTrend Type Number:\t2"),
    };
    EXPECT_EQ(MhnFileHeaderLines(mhn, Stamp()), expected);

    const std::array<TChannelName, 4> acc{{{"Ax", "ax"}, {"Ay", "ay"}, {"Az", "az"}, {"A", "a"}}};
    expected = QStringList{FirstLine("B")};
    expected += Common(QStringLiteral("0J0057"), 6, 4);
    expected += QStringList{
        QStringLiteral("#9\tChannel 1:\tAx\tax\t0\t1"), QStringLiteral("#10\tChannel 2:\tAy\tay\t0\t1"),
        QStringLiteral("#14\tChannel 3:\tAz\taz\t0\t1"), QStringLiteral("#18\tChannel 4:\tA\ta\t0\t1"),
        QStringLiteral("#19\tLine color:\t9\t3\t4\t5"), QStringLiteral("#30\tTrend Type Number:\t8"),
    };
    // The flag changes only the trend type, 8 without it and 9 with it; this header also has its
    // own line colours "9 3 4 5".
    EXPECT_EQ(AccMagFileHeaderLines(false, acc, Stamp()), expected);
    EXPECT_EQ(AccMagFileHeaderLines(true, acc, Stamp()).last(), QStringLiteral("#30\tTrend Type Number:\t9"));
}

TEST_F(ResultHeader, HeartBurstFileByteForByte)
{
    Recorder(TesselHeartRFnr);
    QStringList expected{FirstLine("B")};
    // This recorder's ID string has a different form from the others, "0UHT0057" for serial 57.
    expected += Common(QStringLiteral("0UHT0057"), 3, 1);
    expected += QStringList{
        QStringLiteral("#9\tChannel 1:\tBin ECG\tBin ECG\t0\t1"),
        QStringLiteral("#19\tLine color:\t1\t2\t3\t4"),
        QStringLiteral("#30\tTrend Type Number:\t1"),
        QStringLiteral("#34\tHeart Burst\t30"),
        QStringLiteral("#33\tMS interval\t25000"),
    };
    // The burst file has a single channel and ends with the burst and interval lines given, 30 and
    // 25000.
    EXPECT_EQ(HeartFileHeaderLines({30, 25000}, Stamp()), expected);
}

// The out-of-range report header is plain text with padded captions rather than tagged lines; each
// detection and correction choice is spelled out as words.
TEST_F(ResultHeader, OutOfRangeReportHead)
{
    const QStringList expected{
        QStringLiteral("\tFilename               : 3M0057.DAT"),
        QStringLiteral("\tTime of Conversion     : 27.01.15 10:05:07"),
        QStringLiteral("\tDV OOR detection method: RID values"),
        QStringLiteral("\tDV correction method   : Max/Min DV-limits"),
        QStringLiteral("\tUV correction method   : Last value before"),
        QString(),
        QStringLiteral("     \t              Measurement"),
        QStringLiteral("\tMeas.Nr. Time&Date         Type    Value  OOR   CORR.-Value"),
        QStringLiteral("\t------------------------------------------------------------"),
    };
    // The first correction argument fills the DV line and the second the UV line; Limits reads
    // "Max/Min DV-limits" or "Max/Min UV-limits" depending on which line it lands on.
    EXPECT_EQ(OorFileHeaderLines(QStringLiteral("3M0057.DAT"), TOorDetection::RidValues, TOorCorrection::Limits,
                                 TOorCorrection::LastValueBefore, Stamp()),
              expected);
    const QStringList other = OorFileHeaderLines(QStringLiteral("x"), TOorDetection::FullScale, TOorCorrection::None,
                                                 TOorCorrection::Limits, Stamp());
    EXPECT_EQ(other[2], QStringLiteral("\tDV OOR detection method: Full Scale (1-4094)"));
    EXPECT_EQ(other[3], QStringLiteral("\tDV correction method   : No correction"));
    EXPECT_EQ(other[4], QStringLiteral("\tUV correction method   : Max/Min UV-limits"));
}

TEST_F(ResultHeader, WritersAppendLatin1LinesWithCrLf)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("0T0057.DAT"));
    FileWriter file;
    ASSERT_TRUE(file.open(path));
    // This writer uses no stamp argument, so the time varies and the test only checks the prefix
    // of the first line.
    WriteDatFileHeader(file, {});
    // The file is committed before reading so the written bytes are on disk.
    ASSERT_TRUE(file.commit());
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_TRUE(bytes.startsWith("#0\tDate-time:\t"));
    // The degree sign is the single Latin-1 byte 0xB0, and the literal is split so the hex escape
    // does not take the following "C" as another digit; each line ends with CR LF.
    EXPECT_TRUE(bytes.contains("#9\tChannel 1:\tTemperature(\xB0" "C)\tTemp(\xB0" "C)\t3\t1\r\n"));
    EXPECT_TRUE(bytes.endsWith("#30\tTrend Type Number:\t1\r\n"));
}

TEST_F(ResultHeader, WriterRaisesWhenTheFileHasFailed)
{
    FileWriter file;
    EXPECT_FALSE(file.open(QStringLiteral("/nonexistent-folder/x/0T0057.DAT")));
    // Once opening has failed, writing a header throws rather than silently writing nothing.
    EXPECT_THROW(WriteHeartFileHeader(file, {}), EKelvaraError);
}

// ---- Reading ----

QByteArray FileOf(const QStringList &lines, const QByteArray &rows = "1\t27.01.15 10:05:07\t12,500\r\n")
{
    // Joins the header with CR LF, encodes it as Latin-1, ends the last header line, then appends
    // one data row by default.
    return lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n" + rows;
}

TEST_F(ResultHeader, EveryWrittenHeaderReadsBackLineForLine)
{
    Recorder(TesselMagneticNr);
    Core().CurrentLogger.SeqNumber = 4;
    TDatHeaderOptions options;
    options.Reconversion = true;
    options.PressureOffsetApplied = true;
    options.PressureOffset = 2;
    options.ConductivityLinearCorrection = true;
    options.PressureLinearCorrection = true;
    options.TimeLinearCorrection = true;
    Core().NoTempCorrOTCR = true;
    // Default-constructed channel names are enough, because the round trip only compares text
    // written against text read.
    const std::array<TChannelName, 8> eight{};
    const std::array<TChannelName, 4> four{};
    const std::array<TChannelName, 3> three{};
    const std::vector<QStringList> headers{
        DatFileHeaderLines(options, Stamp()),   PUDatFileHeaderLines(Stamp()),    DabFileHeaderLines({}, Stamp()),
        TnrFileHeaderLines(eight, Stamp()),     BmdFileHeaderLines(Stamp()),      BadFileHeaderLines(Stamp()),
        MhnFileHeaderLines(three, Stamp()),     AccMagFileHeaderLines(true, four, Stamp()),
        HeartFileHeaderLines({2, 40}, Stamp()),
    };
    for (const QStringList &lines : headers) {
        // The file name only labels error messages; the reader must accept every header the
        // writers produce.
        const TResultHeaderReadResult read = ReadResultFileHeader(FileOf(lines), QStringLiteral("4J0057.DAT"));
        ASSERT_TRUE(read.Ok) << read.Error.toStdString();
        QStringList again;
        for (const THeaderLine &line : read.Header.Lines)
            again.append(line.Text());
        EXPECT_EQ(again, lines);
        // DataLine is the one-based line number of the first data row, just after the header.
        EXPECT_EQ(read.DataLine, lines.size() + 1);
    }

    const TResultHeaderReadResult dat = ReadResultFileHeader(FileOf(headers[0]));
    ASSERT_TRUE(dat.Ok);
    // Find takes the tag without '#' and returns the parsed values after the caption, or nullptr
    // for a tag absent from the header.
    EXPECT_EQ(dat.Header.Find(QStringLiteral("1"))->Values, QStringList{QStringLiteral("4J0057")});
    EXPECT_EQ(dat.Header.Find(QStringLiteral("30"))->Values, QStringList{QStringLiteral("6")});
    // Channels is indexed from zero by channel number minus one, so index 8 holds channel 9.
    EXPECT_EQ(dat.Header.Channels[0], (TChannelHeader{{QStringLiteral("Temperature(°C)"), QStringLiteral("Temp(°C)")}, 3, 1}));
    EXPECT_EQ(dat.Header.Channels[8], (TChannelHeader{{QStringLiteral("Mag.vec(nT)"), QStringLiteral("F(nT)")}, 1, 1}));
    EXPECT_EQ(dat.Header.Find(QStringLiteral("99")), nullptr);
}

TEST_F(ResultHeader, ReaderFindsTheFirstRowAndTakesUtf8Too)
{
    const QByteArray utf8 = QStringLiteral("#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1\n7\t1\n").toUtf8();
    const TResultHeaderReadResult read = ReadResultFileHeader(utf8);
    ASSERT_TRUE(read.Ok) << read.Error.toStdString();
    EXPECT_EQ(read.Header.Channels[0]->Name.Long, QStringLiteral("Temperature(°C)"));
    EXPECT_EQ(read.DataLine, 2);
    // DataOffset is the byte offset of the first data row in the input.
    EXPECT_EQ(read.DataOffset, utf8.indexOf("7\t1"));

    // A file with no header lines is still accepted: the first line is the data row, so DataLine
    // is 1 and DataOffset 0.
    const TResultHeaderReadResult plain = ReadResultFileHeader("1\t2\r\n");
    EXPECT_TRUE(plain.Ok);
    EXPECT_TRUE(plain.Header.Lines.isEmpty());
    EXPECT_EQ(plain.DataLine, 1);
    EXPECT_EQ(plain.DataOffset, 0);

    const TResultHeaderReadResult empty = ReadResultFileHeader("");
    EXPECT_TRUE(empty.Ok);
    EXPECT_EQ(empty.DataLine, 0);
    // Empty input is accepted but has no data row, shown by DataLine 0 and DataOffset -1.
    EXPECT_EQ(empty.DataOffset, -1);
}

TEST_F(ResultHeader, ReaderTakesTheDataTableLines)
{
    // Header lines with letter tags and values that are characters rather than numbers, such as
    // "," for the decimal point, are accepted in this layout.
    const QByteArray bytes = "#B\tCreated:\t27.01.15 10:05:07\r\n"
                             "#5\tField separation:\t0\r\n"
                             "#2\tDate & Time:\t1\r\n"
                             "#6\tDecimal point:\t,\r\n"
                             "#7\tDate def.:\tdd.mm.yy\t.\r\n"
                             "#8\tTime def.:\t:\r\n"
                             "##\tAxis\t0\tPcorbin\tclBlue\tFalse\r\n"
                             "##\tChart\t0M0057.BPD\r\n"
                             "#D\tData:\t1\t27.01.15 10:05:07\t27.01.15 10:05:07\r\n"
                             "1\t27.01.15 10:05:07\t3\r\n";
    const TResultHeaderReadResult read = ReadResultFileHeader(bytes);
    ASSERT_TRUE(read.Ok) << read.Error.toStdString();
    // The "##" lines are collected apart from the tagged lines, in file order.
    EXPECT_EQ(read.Header.ChartLines(), (QStringList{QStringLiteral("##\tAxis\t0\tPcorbin\tclBlue\tFalse"),
                                                     QStringLiteral("##\tChart\t0M0057.BPD")}));
    const auto *data = read.Header.Find(QStringLiteral("D"));
    ASSERT_NE(data, nullptr);
    ASSERT_FALSE(data->Values.empty());
    EXPECT_EQ(data->Values.first(), QStringLiteral("1"));
    EXPECT_EQ(read.DataLine, 10);
}

TEST_F(ResultHeader, ReaderRejectsMalformedLinesNamingFileAndLine)
{
    struct BadCase {
        const char *name;
        const char *line;
        const char *message;
    };
    const std::vector<BadCase> cases{
        {"tag beyond 34", "#35\tX:\t1", "unknown header tag \"#35\""},
        {"tag with letters", "#x\tX:\t1", "unknown header tag \"#x\""},
        {"tag with a blank", "# 5\tX:\t1", "unknown header tag \"# 5\""},
        {"leading zero", "#05\tField separation:\t0", "unknown header tag \"#05\""},
        {"no caption", "#11", "\"#11\" without caption"},
        {"caption without colon", "#11\tReconvertion\t0", "caption must end with a colon"},
        {"no value", "#11\tReconvertion:", "\"#11\" without value"},
        {"file type 2", "#2\tFile type:\t2", "\"#2\" must be 0 or 1"},
        {"columns not a number", "#3\tColumns:\tmany", "\"#3\" needs a number"},
        {"two field separators", "#5\tField separation:\t0\t1", "\"#5\" needs 1 value(s), found 2"},
        {"decimal point of two characters", "#6\tDecimal point:\t..", "\"#6\" needs 0, 1 or the decimal point"},
        {"date definition without separator", "#7\tDate def.:\t0", "\"#7\" needs 2 value(s), found 1"},
        {"date separator 3", "#7\tDate def.:\t0\t33", "\"#7\" needs 0, 1, 2 or the date separator"},
        {"time separator word", "#8\tTime def.:\tcolon", "\"#8\" needs 0, 1 or the time separator"},
        {"channel of another tag", "#10\tChannel 1:\tT\tT\t3\t1", "\"#10\" must be channel 2"},
        {"channel without axis", "#9\tChannel 1:\tT\tT\t3", "\"#9\" needs 4 value(s), found 3"},
        {"channel on axis 3", "#9\tChannel 1:\tT\tT\t3\t3", "channel 1 needs decimals and an axis of 1 or 2"},
        {"channel decimals not a number", "#9\tChannel 1:\tT\tT\tx\t1", "channel 1 needs decimals and an axis"},
        {"line colour word", "#19\tLine color:\t1\t2\tred\t4", "\"#19\" needs four colour numbers"},
        {"data without count", "#D\tData:\tnone", "\"#D\" needs a row count"},
        {"chart line without keyword", "##", "\"##\" without caption"},
    };
    for (const BadCase &c : cases) {
        // The data row after the bad line checks that parsing stops with an error rather than
        // skipping the line.
        const QByteArray bytes = QByteArray("#0\tDate-time:\t27.01.15 10:05:07\r\n") + c.line + "\r\n1\t2\r\n";
        const TResultHeaderReadResult read = ReadResultFileHeader(bytes, QStringLiteral("3M0057.DAT"));
        EXPECT_FALSE(read.Ok) << c.name;
        EXPECT_TRUE(read.Error.startsWith(QStringLiteral("3M0057.DAT, line 2: "))) << c.name << ": "
                                                                                   << read.Error.toStdString();
        EXPECT_TRUE(read.Error.contains(QLatin1String(c.message))) << c.name << ": " << read.Error.toStdString();
        EXPECT_TRUE(read.Header.Lines.isEmpty()) << c.name;
    }
    // Without a file name the message falls back to "Result file", and the tag is quoted in the
    // message.
    EXPECT_EQ(ReadResultFileHeader("#1\tRecorder\n").Error,
              QStringLiteral("Result file, line 1: \"#1\" caption must end with a colon"));
}

// SplitHeaderLine only cuts a line into its parts; the unknown tag "#35" and a caption without
// colon split without error.
TEST(HeaderLineSplit, PartsALineWithoutJudgingIt)
{
    struct Case {
        const char *text;
        const char *tag;
        const char *caption;
        bool colon;
        QStringList values;
    };
    const Case cases[] = {
        {"#9\tChannel 1:\tT(C)\tT\t3\t1", "9", "Channel 1", true, {"T(C)", "T", "3", "1"}},
        {"#34\tHeart", "34", "Heart", false, {}},
        {"##\tSeries:\t0", "#", "Series:", false, {"0"}},
        {"#D\tData:\t12", "D", "Data", true, {"12"}},
        {"#35\tAnything::\t", "35", "Anything:", true, {""}},
        {"#11", "11", "", false, {}},
        {"7\tx:\t1", "", "x", true, {"1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const THeaderLine line = SplitHeaderLine(QString::fromLatin1(c.text));
        EXPECT_EQ(line.Tag, QString::fromLatin1(c.tag));
        EXPECT_EQ(line.Caption, QString::fromLatin1(c.caption));
        EXPECT_EQ(line.CaptionColon, c.colon);
        EXPECT_EQ(line.Values, c.values);
    }
    // Both the UTF-8 and the Latin-1 encoding of the degree sign decode to the same text; the
    // literal is split so the escape does not absorb the "C".
    EXPECT_EQ(DecodeHeaderLine("#9\tTemp.(\xc2\xb0""C)"), QStringLiteral("#9\tTemp.(°C)"));
    EXPECT_EQ(DecodeHeaderLine("#9\tTemp.(\xb0""C)"), QStringLiteral("#9\tTemp.(°C)"));
}

} // namespace
} // namespace pelagon
