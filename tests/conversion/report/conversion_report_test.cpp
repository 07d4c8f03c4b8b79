/*
 * Checks how ConversionReport builds its text from the core, link and conversion state plus the
 * per-run out-of-range records and run facts, and how the report file goes into place through
 * TConversionFiles. The fixture resets all global state, installs recording window and sequence
 * services, sets up a Tessel sarvo recorder with MID registers and a fixed conversion time, and
 * takes the applied options of a plain retrieval. Lines() builds a new report on every call, so a
 * test can change globals between calls and see the effect at once. Tests find lines by exact
 * text, by prefix or by their position after a title line.
 */
#include "conversion/report/conversion_report.h"

#include "conversion/result_files/conversion_files.h"
#include "conversion/state/conversion_state.h"
#include "core/images/rid_ranges.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/application_title.h"
#include "core/util/kelvara_utils.h"
#include "support/recorder_setup.h"
#include "support/recording_services.h"

#include <QDir>
#include <QFile>
#include <string>
#include <vector>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

using test::UseRecorder;

class ConversionReportTest : public ::testing::Test {
protected:
    // Every global store is reset before the recorder and services are set up, so no test sees
    // values left by another.
    void SetUp() override
    {
        ResetCoreState();
        ResetLinkState();
        ResetConversionState();
        ResetRidDecoding();
        InstallRecordingMainWindow();
        InstallRecordingSequenceServices();
        // The title becomes the report's second line, "\tPelagon 4.00".
        SetApplicationTitle(QStringLiteral("Pelagon 4.00"));
        UseRecorder(TesselSarvoNr, 5);
        Core().CurrentLogger.RecorderID = QStringLiteral("S0815");
        Link().FirmwareVersionText = QStringLiteral("5");
        // The firmware text and baud rate together form the "Recorder version : 5  CRC8/9600"
        // line.
        Link().LinkBaudRate = 9600;
        // Begun 05.03.2024 10:20:30, first measurement 13 h 39 min 30 s later.
        SetMid({{18, 5}, {19, 3}, {20, 24}, {21, 30}, {22, 20}, {23, 10}, {62, 13}, {64, 39}, {65, 30}});
        // A fixed Now makes the "Time of conversion" line known in advance, so the whole-report
        // test can compare it exactly.
        facts_.Now = EncodeDateTime(2024, 4, 2, 9, 15, 0, 0);
        // What a retrieval with the shipped settings applies; each test
        // changes what its run applied.
        Conversion().Applied = AppliedOptionsFor(false);
    }
    // The title is cleared too, because it lives in global state outside the reset functions.
    void TearDown() override
    {
        SetApplicationTitle(QString());
        ResetCoreState();
        ResetLinkState();
        ResetConversionState();
        ResetRidDecoding();
    }

    // Writes single bytes into Core().MidImage at the given register numbers, leaving the other
    // registers as they are.
    static void SetMid(std::initializer_list<std::pair<int, std::uint8_t>> registers)
    {
        for (const auto &[n, value] : registers)
            Core().MidImage[n] = value;
    }

    // The source path is fixed, so the first line is always "\tFilename: D:/data/S0815.CIT".
    // records_ and facts_ are the fixture's own members, which tests fill before calling.
    QStringList Lines() const
    {
        return ConversionReport(QStringLiteral("D:/data/S0815.CIT"), records_, facts_).Lines();
    }
    // Has needs an exact whole-line match, tabs and padding included. HasPrefix accepts any line
    // that begins with the text.
    bool Has(const QString &line) const { return Lines().contains(line); }
    bool HasPrefix(const QString &prefix) const
    {
        for (const QString &line : Lines())
            if (line.startsWith(prefix))
                return true;
        return false;
    }

    static TAppliedOptions &Applied() { return Conversion().Applied; }

    TConversionReportRecords records_;
    TConversionRunFacts facts_;
};

TEST_F(ConversionReportTest, ReconversionFromBackupNamesItsSourceAndIntervals)
{
    // In a reconversion the interval line follows the conversion type directly, and the
    // calibration line comes next. CalibrationSource 2 reads "from RBD-file", 1 "from RID-file",
    // and the reset value gives "from MID-file" in the whole-report test.
    Applied().Reconversion = true;
    Core().CalibrationSource = 2;
    const QStringList lines = Lines();
    const qsizetype type = lines.indexOf(QStringLiteral("\tConversion type                : ReConversion"));
    ASSERT_GE(type, 0);
    EXPECT_EQ(lines[type + 1], "\tMeasurement intervals used     : MID-file");
    EXPECT_EQ(lines[type + 2], "\tCalibration constants used     : from RBD-file");

    // With ReconIntervalsFromMid false the interval line names the new sequence definition instead
    // of the MID file.
    Conversion().ReconIntervalsFromMid = false;
    EXPECT_TRUE(Has(QStringLiteral("\tMeasurement intervals used     : New Meas. Seq. Def.")));
}

TEST_F(ConversionReportTest, UploadConversionHasNoIntervalLine)
{
    // Applied().Reconversion is still false from the fixture, so this is an upload conversion.
    Core().CalibrationSource = 1;
    EXPECT_TRUE(Has(QStringLiteral("\tConversion type                : Upload conversion")));
    EXPECT_TRUE(Has(QStringLiteral("\tCalibration constants used     : from RID-file")));
    EXPECT_FALSE(HasPrefix(QStringLiteral("\tMeasurement intervals used")));
}

TEST_F(ConversionReportTest, UserRangeOnlyInAReconversion)
{
    // The range is already user-defined here, yet the two lines appear only once the applied
    // options mark a reconversion.
    Conversion().ReconAllData = false;
    Conversion().ReconFirstNr = 10;
    Conversion().ReconLastNr = 250;
    Core().ConvertedMeasurementTime = {1, 2, 3, 4};
    EXPECT_FALSE(HasPrefix(QStringLiteral("\tUser def. convert meas. from/to")));

    Applied().Reconversion = true;
    EXPECT_TRUE(Has(QStringLiteral("\tUser def. convert meas. from/to: 10 - 250")));
    EXPECT_TRUE(Has(QStringLiteral("\tConverted measurement time     : 1:2:3:4")));
}

// The time steps take the correction in every conversion, a retrieval's too;
// the report says so whenever the conversion applied it.
TEST_F(ConversionReportTest, TimeCorrectionWheneverTheConversionAppliedIt)
{
    Applied().TimeCorrectionMinutes = 7;
    Applied().TimeCorrectionSpanDays = 30;
    // Minutes and span alone print nothing; the line depends only on Applied().TimeCorrection.
    EXPECT_FALSE(HasPrefix(QStringLiteral("\tTime correction was performed")));
    Applied().TimeCorrection = true;
    for (const bool reconversion : {false, true}) {
        Applied().Reconversion = reconversion;
        // Prints as "7min over 30days" whether or not the run was a reconversion.
        EXPECT_TRUE(Has(QStringLiteral("\tTime correction was performed  : 7min over 30days"))) << reconversion;
    }
}

TEST_F(ConversionReportTest, TemperatureOnlyRecorderHasNoPressureLines)
{
    UseRecorder(TesselHulmaNr, 19); // from firmware 17 always the temperature-only variant
    Core().ModelNameSuffixIndex = 1;
    // Method 0 is the full-scale set, which prints the Default DV line checked below.
    Conversion().OutOfRange.DvOorMethod = 0;
    const QStringList lines = Lines();
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(QStringLiteral("Pressure"))) << qPrintable(line);
    EXPECT_TRUE(Has(QStringLiteral("\tRecorder measures              : Temperature only")));
    EXPECT_TRUE(Has(QStringLiteral("\tTemparatur Default def. DV-limits:     0 -  4095")));
    EXPECT_TRUE(Has(QStringLiteral("\tTemperature OORS")));
}

TEST_F(ConversionReportTest, PressureOnlyVariantHasNoTemperatureLimitsOrCounts)
{
    // Firmware 19 with suffix index 2 is the pressure-only variant, so every temperature limit and
    // count line is dropped.
    UseRecorder(TesselHulmaNr, 19);
    Core().ModelNameSuffixIndex = 2;
    EXPECT_TRUE(Has(QStringLiteral("\tRecorder measures              : Pressure only")));
    EXPECT_TRUE(Has(QStringLiteral("\tPressure OORS")));
    EXPECT_FALSE(Has(QStringLiteral("\tTemperature OORS")));
    EXPECT_FALSE(HasPrefix(QStringLiteral("\tTemparatur limits")));
}

TEST_F(ConversionReportTest, UserAndDefaultDvLinesFollowTheLimitSet)
{
    // Only slot 3, the user set, is filled, so the user lines show these values and the others
    // stay untouched.
    TOutOfRangeSettings &oor = Conversion().OutOfRange;
    oor.TemperatureDV.Lower[3] = 120;
    oor.TemperatureDV.Upper[3] = 3900;
    oor.PressureDV.Lower[3] = 5;
    oor.PressureDV.Upper[3] = 4000;
    struct Case {
        std::uint8_t Set;
        bool User;
        bool Default;
        const char *Name;
    };
    // Set 3 prints only the user lines and set 0 only the full-scale 0–4095 defaults. Sets 1 and 2
    // print neither and just name their method.
    for (const Case &c : {Case{0, false, true, "Full Scale (1-4094)"}, Case{1, false, false, "RBD values"},
                          Case{2, false, false, "RID values"}, Case{3, true, false, "User definition"}}) {
        SCOPED_TRACE(c.Set);
        oor.DvOorMethod = c.Set;
        EXPECT_EQ(Has(QStringLiteral("\tTemparatur User def. DV-limits:   120 -  3900")), c.User);
        EXPECT_EQ(Has(QStringLiteral("\tPressure User def. DV-limits  :     5 -  4000")), c.User);
        EXPECT_EQ(Has(QStringLiteral("\tTemparatur Default def. DV-limits:     0 -  4095")), c.Default);
        EXPECT_EQ(Has(QStringLiteral("\tPressure Default def. DV-limits  :     0 -  4095")), c.Default);
        EXPECT_TRUE(Has(QStringLiteral("\tDV OOR detection method: ") + QString::fromUtf8(c.Name)));
    }
}

TEST_F(ConversionReportTest, CalibrationLimitsOnlyForRangesFound)
{
    TRidDecoding &ranges = RidDecoding();
    // Temperature is found only in the backup and pressure only in the RID. The RBD line reads
    // slot 1, the RID line slot 2, and no line appears for a range that was not found.
    ranges.Temperature.FoundInBackup = true;
    ranges.Pressure.FoundInRid = true;
    TOutOfRangeSettings &oor = Conversion().OutOfRange;
    oor.TemperatureDV.Lower[1] = 61;
    oor.TemperatureDV.Upper[1] = 4012;
    oor.PressureDV.Lower[2] = 70;
    oor.PressureDV.Upper[2] = 3990;
    EXPECT_TRUE(Has(QStringLiteral("\tRBD-file: Temparatur Calibration limits:    61 -  4012")));
    EXPECT_TRUE(Has(QStringLiteral("\tRID: Pressure Calibration limits:    70 -  3990")));
    EXPECT_FALSE(HasPrefix(QStringLiteral("\tRBD-file: Pressure")));
    EXPECT_FALSE(HasPrefix(QStringLiteral("\tRID: Temparatur")));
}

TEST_F(ConversionReportTest, OffsetsAndDepthSettings)
{
    // Offsets print negated to three decimals: reference 0.25 gives -0.250, and -1.5 gives 1.500.
    Applied().TemperatureOffset = true;
    Applied().PressureOffset = true;
    Applied().TemperatureReference = 0.25L;
    Applied().PressureReference = -1.5L;
    // Unit 1 prints the pressure as depth in metres and adds the gravitational-acceleration line.
    Applied().PressureUnits.Unit = 1;
    EXPECT_TRUE(Has(QStringLiteral("\tTemperature offset adjusted (°C): -0.250")));
    EXPECT_TRUE(Has(QStringLiteral("\tPressure offset adjusted (bar) : 1.500")));
    EXPECT_TRUE(Has(QStringLiteral("\tPressure unit                  : (m) Depth")));
    EXPECT_TRUE(Has(QStringLiteral("\tGravitational Acceleration (g) : 9.807")));
    // The density line names the density the conversion used, whatever the
    // setting says now.
    Applied().SeawaterDensity = true;
    Conversion().Formulas.UseSWD = false;
    // The applied seawater flag wins over UseSWD being false now, and the reverse holds on the
    // next check.
    EXPECT_TRUE(Has(QStringLiteral("\tConversion = Seawater density  : 1,026")));
    Applied().SeawaterDensity = false;
    Conversion().Formulas.UseSWD = true;
    EXPECT_TRUE(Has(QStringLiteral("\tConversion=Fresh water density : 1,0")));
}

TEST_F(ConversionReportTest, OverallResultsCarryTheRecordsCounts)
{
    // The four values print under the channel's title in this order: DV detected, DV corrected, UV
    // detected, UV corrected.
    records_.Pressure.DV.Detected = 12;
    records_.Pressure.DV.Corrected = 11;
    records_.Pressure.UV.Detected = 3;
    records_.Pressure.UV.Corrected = 2;
    const QStringList lines = Lines();
    const qsizetype title = lines.indexOf(QStringLiteral("\tPressure OORS"));
    ASSERT_GE(title, 0);
    EXPECT_EQ(lines.mid(title + 1, 4),
              (QStringList{"\tDV-OORS detected :  12", "\tDV-OORS corrected:  11", "\tUV-OORS detected :  3",
                           "\tUV-OORS corrected:  2"}));
}

TEST_F(ConversionReportTest, PitchRollRecorderNamesItsAngleChannels)
{
    // On a pitch and roll recorder, Angle[0] is reported as pitch and Angle[1] as roll, and there
    // is no Z-angle block.
    UseRecorder(TesselPRNr, 5);
    records_.Angle[1].DV.Detected = 4;
    const QStringList lines = Lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("\tPitch-angle OORS")));
    const qsizetype roll = lines.indexOf(QStringLiteral("\tRoll-angle OORS"));
    ASSERT_GE(roll, 0);
    EXPECT_EQ(lines[roll + 1], "\tDV-OORS detected :  4");
    EXPECT_FALSE(lines.contains(QStringLiteral("\tZ-angle OORS")));
}

// Pins the complete report of a reconversion on a temperature and pressure recorder, down to
// padding and blank lines.
TEST_F(ConversionReportTest, WholeReportOfAPressureRecorder)
{
    CoreState &core = Core();
    core.LimitTempCorrOTCR = false;
    core.TotalMeasurementTime = {2, 3, 4, 5};
    core.DataFilePrefs.DecimalPointPref = 1;
    core.DataFormat = BuildDataFileFormatSettings(core.DataFilePrefs);
    core.CurrentLogger.SeqNumber = 12;
    core.ChannelStatistics.LongLabels[0] = QStringLiteral("Temp(°C)");
    core.ChannelStatistics.LongLabels[1] = QStringLiteral("Press(Bar)");
    TChannelStatistic &t = core.ChannelStatistics.Channels[0];
    // Unit statistics print one decimal, so 10.04 gives 10.0 and 12.26 gives 12.3. The raw values
    // print as whole numbers.
    t = {.Count = 4, .RawMin = 1000, .RawMax = 1400, .ValueMin = 10.04L, .ValueMax = 14.0L, .MeanValue = 12.26L,
         .MiddleValue = 12.0L, .MeanRaw = 1225, .MiddleRaw = 1200};
    TChannelStatistic &p = core.ChannelStatistics.Channels[1];
    p = {.Count = 2, .RawMin = 200, .RawMax = 400, .ValueMin = 1.0L, .ValueMax = 3.0L, .MeanValue = 2.0L,
         .MiddleValue = 2.0L, .MeanRaw = 300, .MiddleRaw = 300};
    // Method 3 prints the user DV lines from slot 3, still at their reset 0–4095. Correction
    // methods 1 and 2 print as "Last value before" and "Max/Min UV-limits".
    Conversion().OutOfRange.DvOorMethod = 3;
    Conversion().OutOfRange.DvCorrectionMethod = 1;
    Conversion().OutOfRange.UvCorrectionMethod = 2;
    Applied().Reconversion = true;
    records_.Temperature.DV.Detected = 1;
    facts_.Description = QStringLiteral("Harbour test");
    facts_.ConversionNumber = 3;
    Link().MeasurementCount = 4;
    Conversion().Totals.Measurements = 6;
    Conversion().Totals.Converted = 4;
    // CountAndHalf fills the "Bytes used" column: 6 for temperature's 4 points and 3 for
    // pressure's 2.
    core.ChannelStatistics.Channels[0].CountAndHalf = 6;
    core.ChannelStatistics.Channels[1].CountAndHalf = 3;

    // The start time is 10:20:30 plus 13 h 39 min 30 s, which is 24:00:00, so the start line shows
    // midnight of the next day. The byte capacity of 65214 is three times the measurement capacity
    // of 21738.
    const QStringList expected{
        "\tFilename: D:/data/S0815.CIT",
        "\tPelagon 4.00",
        "\tDescription: Harbour test",
        "\t----------------------------------------------",
        "\tRecorder type                  : Tessel sarvo",
        "\tRecorder number                : S0815",
        "\tRecorder version               : 5  CRC8/9600",
        "\tRecorder measures              : Temperature & Pressure",
        "\tMemory capacity                : 21738",
        "\tMemory capacity(Meas/Byte)     : 21738 / 65214",
        "\tMeasurement sequence number    : 12",
        "\tConvertion number              : 3",
        "\tRecorder initiation time       : 2024-03-05 10:20:30",
        "\tMeasurement start time         : 2024-03-06 00:00:00",
        "\tTime of conversion             : 2024-04-02 09:15:00",
        "\t----------------------------------------------",
        "",
        "\tConversion type                : ReConversion",
        "\tMeasurement intervals used     : MID-file",
        "\tCalibration constants used     : from MID-file",
        "\tNumber of measurements         : 4",
        "\tTotal mesurement time          : 2:3:4:5",
        "\tMeasurements read from DAD     : 6",
        "\tConverted measurements         : 4",
        "",
        "\tData file settings",
        "\t----------------------------------------------",
        "\tTemperature unit               : (°C) Celcius",
        "\tTemperature number of decimals : 3",
        "\tNo Temperature offset adjustment",
        "\tPressure unit                  : (bar) Pressure",
        "\tNo Pressure offset adjustment",
        "\tPressure number of decimals    : 2",
        "\tDecimal point                  : . (dot)",
        "\tDate format                    : [dmy] (day month year)",
        "\tDate separation                : . (dot)",
        "\tTime separation                : : (colon)",
        "\tField separation               : Tab",
        "",
        "",
        "\tOut Of Range DV (Decimal Value) Limits",
        "\t--------------------------------------",
        "",
        "\tTemparatur User def. DV-limits:     0 -  4095",
        "\tPressure User def. DV-limits  :     0 -  4095",
        "",
        "\tOut Of Range UV (Unit Value) Limits (User Def.)",
        "\t-----------------------------------------------",
        "\tTemparatur limits (°C)   : -5 - 55",
        "\tPressure/depth limits (m): 0 - 900",
        "",
        "\tOut Of Range settings and values",
        "\t---------------------------------",
        "\tDV OOR detection method: User definition",
        "\tDV correction method   : Last value before",
        "\tUV correction method   : Max/Min UV-limits",
        "",
        "\tOut Of Range Overall Results",
        "\t----------------------------",
        "\tTemperature OORS",
        "\tDV-OORS detected :  1",
        "\tDV-OORS corrected:  0",
        "\tUV-OORS detected :  0",
        "\tUV-OORS corrected:  0",
        "",
        "\tPressure OORS",
        "\tDV-OORS detected :  0",
        "\tDV-OORS corrected:  0",
        "\tUV-OORS detected :  0",
        "\tUV-OORS corrected:  0",
        "",
        "",
        "\t    Statistical Data",
        "\t----------------------------",
        "",
        "\tUnit value statistics",
        "\tParameter             Nr.Meas.       Mem.used(%)      Min        Max    Average     Middle",
        "\t------------------------------------------------------------------------------------------",
        "\tTemp(°C)                     4         0.01          10.0       14.0       12.3       12.0",
        "\tPress(Bar)                   2         0.00           1.0        3.0        2.0        2.0",
        "",
        "\tDecimal value statistics",
        "\tParameter             Nr.Points      Bytes used       Min        Max    Average     Middle",
        "\t------------------------------------------------------------------------------------------",
        "\tTemp(°C)                     4            6          1000       1400       1225       1200",
        "\tPress(Bar)                   2            3           200        400        300        300",
    };
    const QStringList lines = Lines();
    // The sizes are compared first so the loop below never reads past either list. Each mismatch
    // then reports its line index.
    ASSERT_EQ(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].toStdString(), expected[i].toStdString()) << "line " << i;
}

TEST_F(ConversionReportTest, StatisticsFollowTheDataFileDecimalSeparator)
{
    CoreState &core = Core();
    // Preference 0 switches the unit statistics to a comma while the raw statistics stay as they
    // are.
    core.DataFilePrefs.DecimalPointPref = 0;
    core.DataFormat = BuildDataFileFormatSettings(core.DataFilePrefs);
    core.ChannelStatistics.LongLabels[0] = QStringLiteral("Temp(°C)");
    core.ChannelStatistics.Channels[0] = {.Count = 1, .RawMin = 5, .RawMax = 5, .ValueMin = 1.5L, .ValueMax = 1.5L,
                                          .MeanValue = 1.5L, .MiddleValue = 1.5L, .MeanRaw = 5, .MiddleRaw = 5};
    const QStringList lines = Lines();
    ASSERT_FALSE(lines.isEmpty());
    // The raw row is the last line. Its Bytes used is 0 because CountAndHalf is not set.
    EXPECT_EQ(lines.last().toStdString(), "\tTemp(°C)                     1            0             5          5          5          5");
    // The unit row sits six lines from the end: it is followed by a blank line, the
    // decimal-statistics title, the column header, the rule and the raw row.
    EXPECT_EQ(lines[lines.size() - 6].toStdString(),
              "\tTemp(°C)                     1         0,00           1,5        1,5        1,5        1,5");
}

TEST_F(ConversionReportTest, PasteurisationAndCo2BlocksInTheSecondEdition)
{
    CoreState &core = Core();
    // Edition 2 adds the pasteurisation block and, unless the variant flag is set, the CO2 block.
    // Both come right after the header, before the conversion type, and each adds unit and
    // decimals lines after the pressure decimals line.
    core.Edition = 2;
    core.PUDecimals = 2;
    core.CO2Decimals = 3;
    TPasteurisation &pu = Conversion().Pasteurisation;
    pu.TotalText = QStringLiteral("123.45");
    pu.FirstCrossingSet = pu.LastCrossingSet = true;
    pu.FirstCrossing = EncodeDateTime(2024, 3, 6, 10, 0, 0, 0);
    // The crossings are 47 min 30 s apart, and the report prints 47 whole minutes above 60 °C.
    pu.LastCrossing = EncodeDateTime(2024, 3, 6, 10, 47, 30, 0);
    pu.MaxCo2Text = QStringLiteral("4.875");
    // The limit is printed as the pasteurisation temperature reference, 65.
    Conversion().PasteurisationLimit = 65;

    QStringList lines = Lines();
    qsizetype at = lines.indexOf(QStringLiteral("\t#Pasteurisation data"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines[at - 1], "") << "after the header";
    EXPECT_EQ(lines.mid(at, 13),
              (QStringList{"\t#Pasteurisation data", "\t--------------------",
                           "\tPasteurisation total value(PU)       :\t123.45",
                           "\tPasteurisation time above 60(°C)(min):\t47",
                           "\tPasteurisation Temperature Ref.(°C)  :\t65",
                           "\t----------------------------------------------", "", "\t#Co2 data",
                           "\t--------------------", "\tMax Co2 (g/l)                  : 4.875",
                           "\t---------------------------------------------", "",
                           "\tConversion type                : Upload conversion"}));
    at = lines.indexOf(QStringLiteral("\tPressure number of decimals    : 2"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines.mid(at + 1, 4),
              (QStringList{"\tPasteurisation unit            : PU", "\tPasteur. number of decimals    : 2",
                           "\tCo2 unit                       : g/l", "\tCo2 number of decimals         : 3"}));

    core.CurrentLogger.VariantFlag = true; // the T variant measures no CO2
    lines = Lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("\t#Pasteurisation data")));
    EXPECT_FALSE(lines.contains(QStringLiteral("\t#Co2 data")));

    core.CurrentLogger.VariantFlag = false;
    // Edition 3 drops both the block and its unit lines.
    core.Edition = 3;
    lines = Lines();
    EXPECT_FALSE(lines.contains(QStringLiteral("\t#Pasteurisation data")));
    EXPECT_FALSE(lines.contains(QStringLiteral("\tPasteurisation unit            : PU")));
}

TEST_F(ConversionReportTest, GpsRecorderCountsComeFromItsOwnConversion)
{
    // From this firmware on, the GPS recorder's counts come from GpsTotals rather than Totals,
    // followed by a MID counter block built from the registers set below and a block of conversion
    // counters from gps.Gps.
    UseRecorder(TesselGPSNr, 12);
    SetMid({{191, 0x10}, {192, 0x27}, {193, 0x00}, {161, 0x2C}, {162, 0x01}, {189, 7}, {163, 0xFA}});
    Link().MeasurementCount = 130;
    Conversion().Totals.Measurements = 999; // the general pass's: not this recorder's
    TConversionTotals &gps = Conversion().GpsTotals;
    gps.Measurements = 120;
    gps.Converted = 100;
    gps.Gps = {.TdMeasurements = 120, .Attempts = 40, .SoundDetections = 35, .SecondaryReads = 12,
               .Positions = 30, .PrimaryBlocks = 80, .SecondaryBlocks = 25, .EndMarkedCodes = 20,
               .GoodPositions = 28};
    QStringList lines = Lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("\tNumber of measurements         : 130")));
    const qsizetype at = lines.indexOf(QStringLiteral("\tMeasurements read from DAD     : 120"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines.mid(at + 1, 18),
              (QStringList{"\tConverted measurements         : 100",
                           "",
                           "\t--- Recorder (MID-file) counters ---",
                           "\tNumber of TD measurements      :10000",
                           "\tNumber of GPS measurements     : 300",
                           "\tNumber of LG-reads             : 7",
                           "\tNumber of GOOD GPS meas.       : 250",
                           "\t--- Conversion data ---------------",
                           "\tNumber of TD measurements      : 120",
                           "\tNumber of GPS meas. attempts   : 40",
                           "\tNumber of GPS sound detection  : 35",
                           "\tNumber of LG-reads             : 12",
                           "\tNumber of GPS read positions   : 30",
                           "\tNumber of GPS HG codes         : 80",
                           "\tNumber of GPS LG codes         : 25",
                           "\tNumber of read LC Good codes   : 20",
                           "\tPelagon compiled Good codes    : 28",
                           ""}));

    // Its out-of-range counts too: its conversion hands out no records.
    gps.Pressure.UV.Detected = 3;
    // records_ is ignored here, so its 99 must not appear; the UV count shows GpsTotals' 3.
    records_.Pressure.UV.Detected = 99;
    lines = Lines();
    qsizetype pressure = lines.indexOf(QStringLiteral("\tPressure OORS"));
    ASSERT_GE(pressure, 0);
    EXPECT_EQ(lines[pressure + 3], "\tUV-OORS detected :  3");

    // Older firmware goes through the general conversion.
    Core().CurrentLogger.FirmwareVersion = 9;
    lines = Lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("\tMeasurements read from DAD     : 999")));
    pressure = lines.indexOf(QStringLiteral("\tPressure OORS"));
    ASSERT_GE(pressure, 0);
    EXPECT_EQ(lines[pressure + 3], "\tUV-OORS detected :  99");
    EXPECT_TRUE(lines.contains(QStringLiteral("\t--- Recorder (MID-file) counters ---")));
}

// One angle-report case: a trace name, the recorder and firmware, a setup applied to
// Conversion().Angles, and the expected block of lines.
struct AngleCase {
    const char *Name;
    TLoggerType Type;
    std::uint8_t Firmware;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*Setup)(TAngleSettings &angles);
    std::vector<std::string> Lines;
};

TEST_F(ConversionReportTest, AngleAndCompassSettings)
{
    const AngleCase cases[] = {
        {"3D with offsets", Vostrel3DNr, 4,
         [](TAngleSettings &a) {
             a.AngleOffsetOn = true;
             a.Offset = {1.5L, -0.25L, 0};
             a.RawAngles = true;
         },
         {"\tAngle unit: deg.(°)", "\tAngle numb. of decimals :\t2", "\tAngle circuit temp. corr. : Disabled",
          "\tX-angle offset adjusted (°) : 1.500", "\tY-angle offset adjusted (°) : -0.250",
          "\tZ-angle offset adjusted (°) : 0.000"}},
        {"pitch and roll without offsets", TesselPRNr, 5, [](TAngleSettings &) {},
         {"\tAngle unit: deg.(°)", "\tAngle numb. of decimals :\t1", "\tNo Angle offset adjustment"}},
        {"pitch and roll with offsets", TesselLogicPRNr, 5,
         [](TAngleSettings &a) {
             a.CompassOffsetOn = true;
             a.Offset = {2, -3, 0};
         },
         {"\tAngle unit: deg.(°)", "\tAngle numb. of decimals :\t1", "\tPitch-angle offset adjusted (°) : 2.000",
          "\tRoll-angle offset adjusted (°)  : -3.000"}},
        {"compass, recorder limits", TesselCompassNr, 5,
         [](TAngleSettings &a) {
             a.CompassOffsetOn = true;
             a.Offset[0] = -5.5L;
         },
         {"\tCompass Heading unit           : deg.(°)", "\tHeading numb. of decimals      :\t1",
          "\tCompass declination adjusted(°): -5.500", "\t(X,Y) decimal limits used:",
          "\tX:      Min - Max / Origo      : 1000 - 3000 / 2000",
          "\tY:      Min - Max / Origo      : 1100 - 2900 / 1800"}},
        {"compass, new limits", TesselCompassNr, 5,
         [](TAngleSettings &a) {
             a.CompassNewOrigin = true;
             a.CompassRange[0] = {900, 3100};
             a.CompassRange[1] = {950, 3051};
         },
         {"\tCompass Heading unit           : deg.(°)", "\tHeading numb. of decimals      :\t1",
          "\tNo declination adjustment      :", "\tNew (X,Y) decimal limits used:",
          "\tX:      Min - Max / Origo      :  900 - 3100 / 2000",
          "\tY:      Min - Max / Origo      :  950 - 3051 / 2000"}},
        {"compass tilt, recorder limits", TesselCompTiltNr, 5,
         [](TAngleSettings &a) { a.LastHeadingAbove45 = true; },
         {"\tAngle unit: deg.(°)", "\tAngle numb. of decimals :\t1", "\tNo Angle offset adjustment",
          "\tCompass Heading unit           : deg.(°)", "\tHeading numb. of decimals      :\t1",
          "\tNo declination adjustment      :", "\t(U,V) decimal limits used:",
          "\tU:      Min - Max / Origo      : 14000 - 26000 / 20000",
          "\tV:      Min - Max / Origo      : 15000 - 25000 / 20000"}},
        {"magnetic, new limits", TesselMagneticNr, 5,
         [](TAngleSettings &a) {
             a.CompassOffsetOn = true;
             a.Offset[0] = 7; // the heading takes the magnetic offset
             a.HeadingOffset = 3.25L;
             a.LastHeadingAbove45 = a.LastHeadingOutsideG = true;
             a.CompassNewOrigin = true;
             a.CompassRange[1] = {14000, 26000};
             a.CompassRange[2] = {16000, 24001};
         },
         {"\tAngle unit: deg.(°)", "\tAngle numb. of decimals :\t1", "\tNo Angle offset adjustment",
          "\tCompass Heading unit           : deg.(°)", "\tHeading numb. of decimals      :\t1",
          "\tCompass declination adjusted(°): 3.250", "\tLast heading used if tilt > 45°",
          "\tLast heading used if gVector <>g+-20%", "\tU:      Min - Max / Origo      : 15000 - 25000 / 20000",
          "\tV:      Min - Max / Origo      : 14000 - 26000 / 20000",
          "\tW:      Min - Max / Origo      : 16000 - 24001 / 20000"}},
    };
    // Each case cuts the report from its first angle or heading line up to the decimal-point line,
    // which shows a comma in this state, and compares the lines in between.
    for (const AngleCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ResetConversionState();
        ResetRidDecoding();
        UseRecorder(c.Type, c.Firmware);
        // The 3D recorder prints Angle3DDecimals (2), and the other recorders print
        // AngleUnits.Decimals (1).
        Core().Angle3DDecimals = 2;
        Core().AngleUnits.Decimals = 1;
        TRidDecoding &ranges = RidDecoding();
        // With recorder limits, the lines print the first two fields as min and max and the fourth
        // as origin: U gives 14000 - 26000 / 20000. With new limits the origin printed is 2000 or
        // 20000, whatever these fields hold.
        ranges.XMid = {1000, 3000, 2000, 2000};
        ranges.YMid = {1100, 2900, 1800, 1800};
        ranges.UMid = {14000, 26000, 12000, 20000};
        ranges.VMid = {15000, 25000, 10000, 20000};
        c.Setup(Conversion().Angles);
        // A reconversion takes the dialogs' switches.
        Conversion().Applied = AppliedOptionsFor(true);
        const QStringList lines = Lines();
        qsizetype first = lines.indexOf(QStringLiteral("\tAngle unit: deg.(°)"));
        if (first < 0)
            first = lines.indexOf(QStringLiteral("\tCompass Heading unit           : deg.(°)"));
        const qsizetype end = lines.indexOf(QStringLiteral("\tDecimal point                  : , (comma)"));
        ASSERT_GE(first, 0);
        ASSERT_GT(end, first);
        std::vector<std::string> got;
        for (qsizetype i = first; i < end; ++i)
            got.push_back(lines[i].toStdString());
        EXPECT_EQ(got, c.Lines);
    }
}

TEST_F(ConversionReportTest, ReferenceLinesOfTheVariants)
{
    // Neither reference line appears for the fixture's recorder. The temperature reference needs
    // the pressure-only Hulma with TempCorPonly, and the pressure reference needs the CTD with the
    // variant flag set.
    Conversion().Recon.TempCorPonly = true;
    Conversion().Recon.JustPTref = 18.5L;
    Conversion().Formulas.CTPref = 10;
    const QString temperature = QStringLiteral("\tTemperature Referance (°C)   : 18.500");
    const QString pressure = QStringLiteral("\tPressure Referance (m)         : 10.000");
    Conversion().Applied = AppliedOptionsFor(true);
    EXPECT_FALSE(Has(temperature));
    EXPECT_FALSE(Has(pressure));

    UseRecorder(TesselHulmaNr, 19);
    Core().ModelNameSuffixIndex = 2; // pressure only
    // The applied options are rebuilt after each settings change, because the report reads them
    // and not the settings directly.
    Conversion().Applied = AppliedOptionsFor(true);
    EXPECT_TRUE(Has(temperature));
    Conversion().Recon.TempCorPonly = false;
    Conversion().Applied = AppliedOptionsFor(true);
    EXPECT_FALSE(Has(temperature));

    UseRecorder(TesselCTDNr, 5);
    Core().ModelNameSuffixIndex = 3;
    EXPECT_FALSE(Has(pressure));
    Core().CurrentLogger.VariantFlag = true;
    EXPECT_TRUE(Has(pressure));
}

// The report is one of the conversion's result files: written beside the
// data file under its own name, in place only when the set is committed,
// dropped with it otherwise.
TEST_F(ConversionReportTest, GoesIntoPlaceWithTheResultFilesItDescribes)
{
    // Checks that the report goes beside the data file as a .CIT file. An existing report survives
    // until the set is committed and is left alone when the set is dropped. A failed create throws
    // with the report's path.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("S0815.DAT"));
    const QString cit = dir.filePath(QStringLiteral("S0815.CIT"));
    EXPECT_EQ(ConversionReportFileName(data), cit);
    const auto readAll = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    };
    {
        QFile old(cit);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the older report\r\n");
    }
    // The order carries facts_, but the committed file is expected to show the time it was
    // written.
    const TConversionReportOrder order{facts_};

    // Dropped with its set: the older report stays, nothing else is left.
    {
        TConversionFiles files;
        AddConversionReport(files, data, order, records_);
        EXPECT_EQ(readAll(cit), "the older report\r\n");
        // CloseAll without Commit drops the set, so the older report must remain.
        files.CloseAll();
    }
    EXPECT_EQ(readAll(cit), "the older report\r\n");
    // Hidden files are listed too, so leftover temporary files would show up as extra entries.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("S0815.CIT")});

    // Committed with its set: the report of this conversion, named as itself,
    // with the time it was written.
    TConversionFiles files;
    AddConversionReport(files, data, order, records_);
    EXPECT_EQ(readAll(cit), "the older report\r\n");
    ASSERT_TRUE(files.Commit()) << files.ErrorText().toStdString();
    const QStringList expected = ConversionReport(cit, records_, facts_).Lines();
    // The file is read as Latin-1 and split on CRLF. A final line ending leaves one empty piece at
    // the end.
    QStringList written = QString::fromLatin1(readAll(cit)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(written.takeLast(), QString()) << "every line ended";
    ASSERT_EQ(written.size(), expected.size());
    // The committed file's first line names the report file itself, not the data file passed in.
    EXPECT_EQ(written.first(), QStringLiteral("\tFilename: ") + cit);
    const QString timeLine = QStringLiteral("\tTime of conversion             : ");
    for (qsizetype k = 0; k < expected.size(); ++k) {
        if (expected[k].startsWith(timeLine)) {
            EXPECT_TRUE(written[k].startsWith(timeLine)) << written[k].toStdString();
            // facts_.Now is fixed well before the test runs, so a time taken when writing must
            // differ from the order's.
            EXPECT_NE(written[k], expected[k]) << "the order's time instead of the time it was written";
        } else {
            EXPECT_EQ(written[k].toStdString(), expected[k].toStdString());
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("S0815.CIT")});

    // A report that cannot be created stops the conversion, naming the file.
    TConversionFiles missing;
    try {
        AddConversionReport(missing, dir.filePath(QStringLiteral("missing/S0815.DAT")), order, records_);
        // Reached only when no exception was thrown for the missing folder.
        ADD_FAILURE() << "a report in a missing folder was taken";
    } catch (const EKelvaraError &error) {
        EXPECT_TRUE(error.Message().contains(dir.filePath(QStringLiteral("missing/S0815.CIT"))))
            << error.Message().toStdString();
    }
}

} // namespace
} // namespace pelagon
