// The options a conversion applies, and the header and report lines that
// name them: each line says what the run applied and nothing it left aside.
#include "conversion/derived/roc_file.h"
#include "conversion/reconversion/channel_definition_states.h"
#include "conversion/report/conversion_report.h"
#include "conversion/state/conversion_state.h"
#include "conversion_pass_fixture.h"
#include "core/results/conversion_helpers.h"

#include <QFile>

#include <algorithm>
#include <functional>
#include <map>

namespace pelagon {
namespace {

using Lines = std::vector<std::string>;

// Temperature count 2000 (20 °C) and pressure count 500 (5 bar).
const Values FiveBar = Triple(2000, 500);

class AppliedOptionsTest : public ConversionPassTest {
protected:
    void SetUp() override
    {
        ConversionPassTest::SetUp();
        UseRecorder(TesselZervaNr, 1);
        Core().PressureUnits = {1, 3}; // depth in m, three decimals
        // A reconversion starts where its settings say: at the recorded start.
        Conversion().Recon.ReconStartDate = EncodeDate(2024, 2, 1);
        Conversion().Recon.ReconStartTime = EncodeTime(10, 0, 0, 0);
    }

    // A conversion of the road's as its callers order it, with its report.
    bool Convert(bool reconversion = false)
    {
        TConvertDataRequest request = Request(reconversion);
        request.Report = TConversionReportOrder{};
        return ConvertData(request, oors);
    }
    // The .CIT the last conversion wrote with its results.
    QStringList Report() const
    {
        return QString::fromLatin1(QByteArray::fromStdString(Text("CIT"))).split(QStringLiteral("\r\n"));
    }
    static bool HasLine(const QStringList &lines, const char *line)
    {
        return lines.contains(QString::fromUtf8(line));
    }
    static bool HasLineStarting(const QStringList &lines, const char *prefix)
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QString &l) { return l.startsWith(QString::fromUtf8(prefix)); });
    }
    bool DatHas(const char *line) const
    {
        return QString::fromStdString(Text("DAT")).split(QStringLiteral("\r\n")).contains(QString::fromUtf8(line));
    }
    bool DatHasTag(const char *tag) const
    {
        return QString::fromStdString(Text("DAT")).contains(QStringLiteral("\r\n") + QString::fromUtf8(tag) + u'\t');
    }
};

// Depth is pressure over density times g: 5 bar are 50.986 m of fresh water
// and 49.694 m of seawater. A reconversion takes "UseSWD"; a retrieval takes
// it only with "DensityAdjusAtRetrieve" as well, else it adjusts for no
// density; the report names the density that was used.
TEST_F(AppliedOptionsTest, TheDensityOfTheRunIsTheOneItsReportNames)
{
    struct Case {
        bool Reconversion;
        bool UseSWD;
        bool AtRetrieve;
        const char *Depth;
        const char *ReportLine;
    };
    const char *sea = "\tConversion = Seawater density  : 1,026";
    const char *fresh = "\tConversion=Fresh water density : 1,0";
    const Case cases[] = {
        {true, true, false, "49.694", sea},    {true, false, true, "50.986", fresh},
        {false, true, true, "49.694", sea},    {false, true, false, "50.986", fresh},
        {false, false, true, "50.986", fresh}, {false, false, false, "50.986", fresh},
    };
    WriteDad(FiveBar);
    for (const Case &c : cases) {
        const std::string name = std::string(c.Reconversion ? "reconversion" : "retrieval") + ", UseSWD " +
                                 (c.UseSWD ? "on" : "off") + ", at retrieval " + (c.AtRetrieve ? "on" : "off");
        Conversion().Formulas.UseSWD = c.UseSWD;
        Conversion().Recon.DensityAdjustAtRetrieve = c.AtRetrieve;
        ASSERT_TRUE(Convert(c.Reconversion)) << name;
        EXPECT_EQ(Rows("DAT"), (Lines{std::string("1\t01.02.24\t10:00:00\t20.000\t") + c.Depth})) << name;
        const QStringList report = Report();
        EXPECT_TRUE(HasLine(report, c.ReportLine)) << name;
        // The run's density holds only while it runs.
        EXPECT_FALSE(Conversion().Formulas.ConversionSeawater.has_value()) << name;
    }
}

// The pressure and time linear corrections hold in every conversion; the
// .DAT says so in "#27" and "#29", the .ROC copies them, and the report
// names both. The estimation outside the calibration range comes from its
// own switch only.
TEST_F(AppliedOptionsTest, LinearCorrectionsAreNamedInEveryFileThatTheyShaped)
{
    Core().PressureLinearCorrection = {true, -7, 30};
    Conversion().Formulas.PressureLinearRate = -0.007L / (30 * 86400.0L);
    Core().TimeLinearCorrection = {true, 2, 14, 14 * 86400 / 2};
    Core().MakeRocFile = true;
    WriteDad(FiveBar);
    for (const bool reconversion : {true, false}) {
        SCOPED_TRACE(reconversion ? "reconversion" : "retrieval");
        ASSERT_TRUE(Convert(reconversion));
        EXPECT_TRUE(DatHas("#27\tPressure linear correction:\t   -7\t   30"));
        EXPECT_TRUE(DatHas("#29\tTime linear correction:\tNst\t   14"));
        EXPECT_FALSE(DatHasTag("#28"));
        ConvertDatToRoc(Path("DAT"));
        const QString roc = QString::fromStdString(Text("ROC"));
        EXPECT_TRUE(roc.contains(QStringLiteral("\r\n#27\tPressure linear correction:\tNst\t30\r\n")));
        EXPECT_TRUE(roc.contains(QStringLiteral("\r\n#29\tTime linear correction:\tNst\t14\r\n")));
        EXPECT_FALSE(roc.contains(QStringLiteral("#28")));
        const QStringList report = Report();
        EXPECT_TRUE(HasLine(report, "\tPressure linear correction (mBAR) :     7"));
        EXPECT_TRUE(HasLine(report, "\tPress linear corr. time-span(Days):    30"));
        EXPECT_TRUE(HasLine(report, "\tTime correction was performed  : 2min over 14days"));
        EXPECT_FALSE(HasLineStarting(report, "\tPressure Linear Estimation"));
        EXPECT_FALSE(HasLineStarting(report, "\tNumber of Linear Pressure Estimates"));
    }

    // Switched off, no file names them.
    Core().PressureLinearCorrection.On = false;
    Core().TimeLinearCorrection.On = false;
    ASSERT_TRUE(Convert(true));
    EXPECT_FALSE(DatHasTag("#27"));
    EXPECT_FALSE(DatHasTag("#29"));
    const QStringList report = Report();
    EXPECT_FALSE(HasLineStarting(report, "\tPressure linear correction"));
    EXPECT_FALSE(HasLineStarting(report, "\tTime correction was performed"));
}

// User limits 400..2000 (a reconversion's) with "Last value before". The
// compensation adds 5 counts at 20 °C, so the count 4095 becomes 4100,
// outside them and outside the full scale (a retrieval's).
// With the estimation switch the estimate is written, counted and named in
// the .DAT, the .ROC and the report; without it the last value before is
// written and no file speaks of estimation.
TEST_F(AppliedOptionsTest, ThePressureEstimationFollowsItsSwitchAndIsNamedWhereItWasUsed)
{
    TOutOfRangeSettings &oor = Conversion().OutOfRange;
    oor.DvOorMethod = UserDvLimitSet;
    oor.PressureDV.Lower[UserDvLimitSet] = 400;
    oor.PressureDV.Upper[UserDvLimitSet] = 2000;
    oor.TemperatureDV.Lower[UserDvLimitSet] = 1;
    oor.TemperatureDV.Upper[UserDvLimitSet] = 4094;
    oor.DvCorrectionMethod = 1;
    Core().PressureUnits = {0, 2}; // bar
    Core().MakeRocFile = true;
    Put(Core().MidImage, RecorderTypes[TesselZervaNr].CalibOffset3, {1500, -1, 0, 0, 0, 0});
    WriteDad(Join({FiveBar, Triple(2000, 4095)}));

    TReconversionSettings &recon = Conversion().Recon;
    for (const bool reconversion : {true, false}) {
        SCOPED_TRACE(reconversion ? "reconversion" : "retrieval");
        // The dialog's ticks, which no conversion may change.
        recon.PressureEstimationOn = true;
        recon.PressureEstimationAtRetrieve = true;
        ASSERT_TRUE(Convert(reconversion));
        EXPECT_TRUE(recon.PressureEstimationOn);
        EXPECT_TRUE(recon.PressureEstimationAtRetrieve);
        const Lines rows = Rows("DAT");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0], "1\t01.02.24\t10:00:00\t20.000\t5.05");
        EXPECT_NE(rows[1], "2\t01.02.24\t10:01:00\t20.000\t5.05");
        EXPECT_TRUE(DatHas("#28\tPressure Linear Estimation OutSide Cal. Range:\t1"));
        ConvertDatToRoc(Path("DAT"));
        EXPECT_TRUE(QString::fromStdString(Text("ROC")).contains(QStringLiteral("\r\n#28\tPressure Linear Calc OCR:\t1\r\n")));
        const QStringList report = Report();
        EXPECT_TRUE(HasLine(report, "\tPressure Linear Estimation Outside Calibration Range"));
        EXPECT_TRUE(HasLine(report, "\tNumber of Linear Pressure Estimates: 1"));

        // The linear correction does not switch the estimation on; the
        // other road's tick does not either.
        Core().PressureLinearCorrection = {true, 0, 1};
        recon.PressureEstimationOn = !reconversion;
        recon.PressureEstimationAtRetrieve = reconversion;
        ASSERT_TRUE(Convert(reconversion));
        EXPECT_EQ(Rows("DAT"), (Lines{"1\t01.02.24\t10:00:00\t20.000\t5.05", "2\t01.02.24\t10:01:00\t20.000\t5.05"}));
        EXPECT_FALSE(DatHasTag("#28"));
        ConvertDatToRoc(Path("DAT"));
        EXPECT_FALSE(QString::fromStdString(Text("ROC")).contains(QStringLiteral("#28")));
        const QStringList without = Report();
        EXPECT_FALSE(HasLineStarting(without, "\tPressure Linear Estimation"));
        EXPECT_FALSE(HasLineStarting(without, "\tNumber of Linear Pressure Estimates"));
        Core().PressureLinearCorrection = {};
    }
}

// The fixed reference temperature compensates pressure in a reconversion
// only; a retrieval neither uses it nor names it.
TEST_F(AppliedOptionsTest, TheFixedReferenceIsNamedOnlyWhereItWasUsed)
{
    Core().FixedTemperatureReference = true;
    Conversion().Formulas.FixedTemperatureReferenceValue = 12.5L;
    WriteDad(FiveBar);

    ASSERT_TRUE(Convert(true));
    EXPECT_TRUE(DatHas("#15\tFixed Temperature Ref:\t1\t12.500"));
    EXPECT_TRUE(HasLine(Report(), "\tFixed Temperature Ref.(°C)   : 12.500"));

    ASSERT_TRUE(Convert(false));
    EXPECT_FALSE(DatHasTag("#15"));
    EXPECT_FALSE(HasLineStarting(Report(), "\tFixed Temperature Ref."));
}

// The dive shift needs the second pass, which only one-second data allow:
// with minute data it is neither applied nor reported.
TEST_F(AppliedOptionsTest, TheDiveShiftIsReportedOnlyWhenTheIntervalsAllowedIt)
{
    Core().DiveResponseShiftEnabled = true;
    TFormulaSettings &f = Conversion().Formulas;
    f.DiveShiftStart = 0;
    f.DiveShiftEnd = 5;
    f.DiveShift = 2;
    WriteDad(Join({Triple(2000, 500), Triple(2100, 500), Triple(2200, 500)}));

    ASSERT_TRUE(Convert(true));
    EXPECT_FALSE(HasLineStarting(Report(), "\tTemperature Dive Shift applied"));

    UseRecorder(TesselZervaNr, 1, 1);
    ASSERT_TRUE(Convert(true));
    const QStringList report = Report();
    const qsizetype at = report.indexOf(QStringLiteral("\tTemperature Dive Shift applied"));
    ASSERT_GE(at, 0);
    ASSERT_LT(at + 2, report.size());
    EXPECT_EQ(report[at + 1], QStringLiteral("\t\tPoints 0 to 5"));
    EXPECT_EQ(report[at + 2], QStringLiteral("\t\tShifted 2 seconds"));
}

// The pressure temperature correction switched off holds in a retrieval's
// conversion as in a reconversion; the .DAT says so in both.
TEST_F(AppliedOptionsTest, TheTemperatureCorrectionSwitchedOffIsNamedInEveryConversion)
{
    Core().NoTemperatureCorrection = true;
    WriteDad(FiveBar);
    for (const bool reconversion : {true, false}) {
        ASSERT_TRUE(Convert(reconversion));
        EXPECT_TRUE(DatHas("#12\tNo Temperature correction:\t1")) << reconversion;
        EXPECT_TRUE(HasLine(Report(), "\tPressure Temp. correction      : Disabled")) << reconversion;
    }
}

// The conductivity variant measures no pressure: its salinity is computed
// at the user's reference depth, and the .DAT header and the report name
// that depth.
TEST_F(AppliedOptionsTest, TheConductivityVariantsSalinityTakesTheNamedReferenceDepth)
{
    UseRecorder(TesselCTDNr, 1);
    Core().CurrentLogger.VariantFlag = true;
    Core().ModelNameSuffixIndex = 3;
    Core().SalinityUnits = {0, 4};
    // Conductivity 0.01 mS/cm a count: 40 mS/cm for the count 4000.
    Put(Core().MidImage, 320, {0, 0.01L, 0, 0, 0, 0});
    Core().RidImage = Core().MidImage;
    WriteDad(Triple(2000, 4000)); // temperature and conductivity words
    std::map<int, Lines> rows;
    for (const int depth : {0, 1000}) {
        Conversion().Formulas.CTPref = depth;
        ASSERT_TRUE(Convert(true));
        rows[depth] = Rows("DAT");
        const std::string line = "#16\tPressure Referance:\t" + std::to_string(depth) + ".000";
        EXPECT_TRUE(DatHas(line.c_str())) << Text("DAT");
        const std::string report = "\tPressure Referance (m)         : " + std::to_string(depth) + ".000";
        EXPECT_TRUE(HasLine(Report(), report.c_str())) << depth;
    }
    ASSERT_EQ(rows[0].size(), 1u);
    ASSERT_EQ(rows[1000].size(), 1u);
    EXPECT_NE(rows[0][0], rows[1000][0]);
}

// The conductivity dialog's offset of 0.5 mS/cm from the first measurement
// on, with its two switches as the user leaves them: "apply" is the
// reconversion's, "use at next data retrieval" the retrieval's. Each road
// takes its own switch alone: the offset comes off the conductivity, and the
// .DAT's "#17" and the report name it, only where that switch is on.
TEST_F(AppliedOptionsTest, TheConductivityOffsetFollowsTheSwitchOfItsOwnRoad)
{
    UseRecorder(TesselCTDNr, 1);
    Core().CurrentLogger.VariantFlag = true;
    Core().ModelNameSuffixIndex = 3; // temperature and conductivity
    Core().SalinityUnits = {1, 3};   // conductivity, mS/cm
    // Conductivity 0.01 mS/cm a count: 40 mS/cm for the count 4000.
    Put(Core().MidImage, 320, {0, 0.01L, 0, 0, 0, 0});
    Core().RidImage = Core().MidImage;
    WriteDad(Triple(2000, 4000)); // temperature and conductivity words
    // The dialog offers "use at next data retrieval" only with the offset on.
    struct Case {
        bool Reconversion;
        bool Apply;
        bool AtRetrieval;
        bool Applied;
    };
    const Case cases[] = {
        {true, true, false, true},    {true, true, true, true},   {true, false, false, false},
        {false, true, false, false},  {false, true, true, true},  {false, false, false, false},
    };
    const char *header = "#17\tConductivity offset correction:\t1\t-0.500";
    const char *reportLine = "\tConductivity offset corr. (mS/cm)    : -0.500";
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Reconversion ? "reconversion" : "retrieval") + ", apply " +
                     (c.Apply ? "on" : "off") + ", at next retrieval " + (c.AtRetrieval ? "on" : "off"));
        TDRSFormState dialog;
        dialog.Load();
        // The count uncompensated: 40 mS/cm before the offset.
        dialog.NoCircuitTemperatureCorrection = true;
        dialog.Offset.SetOffsetOn(c.Apply);
        dialog.Offset.AtRetrieve = c.AtRetrieval;
        dialog.Offset.AddValue = false;
        dialog.Offset.Value = 500;
        dialog.Offset.StartPoint = 1;
        dialog.Store();
        ASSERT_TRUE(Convert(c.Reconversion));
        EXPECT_EQ(Rows("DAT"), (Lines{std::string("1\t01.02.24\t10:00:00\t20.000\t") +
                                      (c.Applied ? "39.500" : "40.000")}));
        EXPECT_EQ(DatHas(header), c.Applied) << Text("DAT");
        EXPECT_EQ(DatHasTag("#17"), c.Applied);
        EXPECT_EQ(HasLine(Report(), reportLine), c.Applied);
        EXPECT_EQ(HasLineStarting(Report(), "\tConductivity offset corr."), c.Applied);
    }
}

// A temperature count above the user's limits (3000, 30 °C) is written as
// the limit. With "no correction outside the calibration range" the pressure
// measured with it is not compensated at all; without that choice it is
// compensated at the limit. Inside the limits the choice changes nothing.
// The zerva compensates its pressure count a count a degree from 15 °C:
// 5 bar (500) at 20 °C are 505, at the limit 515. The Vostrel TD by the
// difference between its temperature and its inner temperature (10 °C),
// a count a degree: the count 1000 (10 bar) is 1010 at 20 °C, 1020 at 30.
TEST_F(AppliedOptionsTest, APressureIsNotCompensatedOutsideTheTemperaturesRangeWhenSoChosen)
{
    // The TD's temperature, pressure and inner temperature words, low byte first.
    const auto tdRecord = [](int t, int p, int ti) {
        return Values{t & 0xFF, t >> 8, p & 0xFF, p >> 8, ti & 0xFF, ti >> 8};
    };
    struct Recorder {
        const char *Name;
        TLoggerType Type;
        std::function<void(RegisterImage &)> Calibrate;
        Values Download;
        Lines Normal;
        Lines NoCorrectionOutside;
    };
    const Recorder recorders[] = {
        {"zerva", TesselZervaNr,
         [](RegisterImage &mid) { Put(mid, RecorderTypes[TesselZervaNr].CalibOffset3, {1500, -1, 0, 0, 0, 0}); },
         Join({Triple(2000, 500), Triple(3500, 500)}),
         {"1\t01.02.24\t10:00:00\t20.000\t5.05", "2\t01.02.24\t10:01:00\t30.000\t5.15"},
         {"1\t01.02.24\t10:00:00\t20.000\t5.05", "2\t01.02.24\t10:01:00\t30.000\t5.00"}},
        {"Vostrel TD", VostrelTDNr,
         [](RegisterImage &mid) {
             Put(mid, 770, {0, 0.01L, 0, 0, 0, 0}); // inner temperature 0.01 x count
             Put(mid, 910, {0, 1, 0, 0, 0, 0});     // the pressure count's compensation
         },
         Join({tdRecord(2000, 1000, 1000), tdRecord(3500, 1000, 1000)}),
         {"1\t01.02.24\t10:00:00\t20.000\t10.10\t10", "2\t01.02.24\t10:01:00\t30.000\t10.20\t10"},
         {"1\t01.02.24\t10:00:00\t20.000\t10.10\t10", "2\t01.02.24\t10:01:00\t30.000\t10.00\t10"}},
    };
    for (const Recorder &r : recorders) {
        SCOPED_TRACE(r.Name);
        UseRecorder(r.Type, 1);
        Core().PressureUnits = {0, 2}; // bar
        r.Calibrate(Core().MidImage);
        Core().RidImage = Core().MidImage;
        TOutOfRangeSettings &oor = Conversion().OutOfRange;
        oor.DvOorMethod = UserDvLimitSet;
        oor.TemperatureDV.Lower[UserDvLimitSet] = 100;
        oor.TemperatureDV.Upper[UserDvLimitSet] = 3000;
        oor.DvCorrectionMethod = 2; // the limit
        WriteDad(r.Download);
        for (const bool noCorrectionOutside : {false, true}) {
            SCOPED_TRACE(noCorrectionOutside ? "no correction outside the calibration range" : "normal correction");
            Core().LimitTempCorrOTCR = false;
            Core().NoTempCorrOTCR = noCorrectionOutside;
            ASSERT_TRUE(Convert(true));
            EXPECT_EQ(Rows("DAT"), noCorrectionOutside ? r.NoCorrectionOutside : r.Normal);
            EXPECT_EQ(DatHas("#33\tNo Temp. Corr. OTCR:\t1"), noCorrectionOutside) << Text("DAT");
        }
    }
}

// The resistance/voltage recorders' pressure formula has no temperature
// correction to switch off: with the switch on they convert as without it,
// and neither the .DAT header nor the report says it was disabled.
TEST_F(AppliedOptionsTest, ThePaineRecordersNameNoTemperatureCorrectionTheyDidNotSwitchOff)
{
    UseRecorder(VostrelJXnr, 1);
    WriteDad(Values(18, 0x21));
    std::map<bool, Lines> rows;
    for (const bool off : {false, true}) {
        Core().NoTemperatureCorrection = off;
        ASSERT_TRUE(Convert(true));
        rows[off] = Rows("DAT");
        EXPECT_FALSE(DatHasTag("#12")) << off;
        EXPECT_FALSE(HasLineStarting(Report(), "\tPressure Temp. correction")) << off;
    }
    ASSERT_FALSE(rows[false].empty());
    EXPECT_EQ(rows[true], rows[false]);
}

// The switch of the inner temperature's count corrections reaches the
// formulas on the models whose dialogs offer it, and only there, so that a
// setting made for one of them does not shape another model's values.
TEST_F(AppliedOptionsTest, TheInnerCorrectionSwitchReachesTheFormulasOfTheModelsThatOfferIt)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        bool Skips;
    };
    for (const Case &c : {Case{VostrelJXnr, 1, true}, Case{VostrelTDNr, 1, true}, Case{VostrelQVnr, 2, false},
                          Case{VostrelCTDnr, 1, false}}) {
        for (const bool off : {false, true}) {
            UseRecorder(c.Type, c.Firmware);
            WriteDad(Values(18, 0x21));
            Conversion().Recon.NoInnerTemperatureCorrection = off;
            Convert(true);
            const TFormulaSettings &f = Conversion().Formulas;
            EXPECT_EQ(f.SkipTemperatureCountCompensation, off && c.Skips) << int(c.Type) << " " << off;
            EXPECT_EQ(f.SkipPressureCountCompensation, off && c.Skips) << int(c.Type) << " " << off;
        }
    }
}

// The heart-rate recorders' headers name the run's bursts (the samples each
// measurement reads, none without them) and its first interval in ms; the
// burst files name their own sample interval.
TEST_F(AppliedOptionsTest, TheHeartLinesNameTheBurstsAndTheIntervalOfTheRun)
{
    struct Case {
        std::uint8_t Flags;
        const char *Burst;
    };
    for (const Case &c : {Case{0x08, "#34\tHeart Burst\t0"}, Case{0x18, "#34\tHeart Burst\t600"}}) {
        UseRecorder(TesselHeartNr, 5, 90);
        Core().MidImage[66] = c.Flags; // interval 1 active, with or without bursts
        WriteDad(Triple(2000, 70));
        ASSERT_TRUE(Convert(true));
        EXPECT_TRUE(DatHas(c.Burst)) << Text("DAT");
        EXPECT_TRUE(DatHas("#33\tMS interval\t90000")) << Text("DAT");
        const QStringList dab = QString::fromStdString(Text("DAB")).split(QStringLiteral("\r\n"));
        EXPECT_TRUE(dab.contains(QString::fromUtf8(c.Burst))) << Text("DAB");
        EXPECT_TRUE(dab.contains(QStringLiteral("#33\tMS interval\t90000"))) << Text("DAB");
        const QStringList hat = QString::fromStdString(Text("HAT")).split(QStringLiteral("\r\n"));
        EXPECT_TRUE(hat.contains(QString::fromUtf8(c.Burst))) << Text("HAT");
        EXPECT_TRUE(hat.contains(QStringLiteral("#33\tMS interval\t25000"))) << Text("HAT");
    }
}

// A variant without pressure (the temperature-only "-T") applies none of
// the pressure's options, whatever they say: no .DAT, .ROC or report line
// names one, in a reconversion or a retrieval.
TEST_F(AppliedOptionsTest, AVariantWithoutPressureNamesNoPressureOption)
{
    Core().CurrentLogger.VariantFlag = true;
    Core().ModelNameSuffixIndex = 1;
    TReconversionSettings &recon = Conversion().Recon;
    recon.PressureOffset = {true, 0.75, true, 1};
    recon.PressureEstimationOn = true;
    recon.PressureEstimationAtRetrieve = true;
    Core().PressureLinearCorrection = {true, -200, 4};
    Conversion().Formulas.PressureLinearRate = -0.2L / (4 * 86400.0L);
    Core().NoTemperatureCorrection = true;
    Core().FixedTemperatureReference = true;
    Core().MakeRocFile = true;
    WriteDad(Triple(2000, 2100)); // two temperatures
    for (const bool reconversion : {true, false}) {
        SCOPED_TRACE(reconversion ? "reconversion" : "retrieval");
        ASSERT_TRUE(Convert(reconversion));
        EXPECT_EQ(Rows("DAT"), (Lines{"1\t01.02.24\t10:00:00\t20.000", "2\t01.02.24\t10:01:00\t21.000"}));
        for (const char *tag : {"#12", "#13", "#15", "#27", "#28"})
            EXPECT_FALSE(DatHasTag(tag)) << tag << "\n" << Text("DAT");
        ConvertDatToRoc(Path("DAT"));
        const QString roc = QString::fromStdString(Text("ROC"));
        EXPECT_FALSE(roc.contains(QStringLiteral("#27"))) << roc.toStdString();
        EXPECT_FALSE(roc.contains(QStringLiteral("#28"))) << roc.toStdString();
        for (const QString &line : Report())
            EXPECT_FALSE(line.contains(QStringLiteral("Pressure")) || line.contains(QStringLiteral("Press "))
                         || line.startsWith(QStringLiteral("\tFixed Temperature Ref")))
                << line.toStdString();
    }
}

// The load cell measures load and tension alone: a temperature offset on
// for both roads is applied to nothing, so neither its .DAT nor its report
// names one.
TEST_F(AppliedOptionsTest, TheLoadCellNamesNoTemperatureOffset)
{
    UseRecorder(VostrelLCnr, 1);
    Conversion().Recon.TemperatureOffset = {true, 0.5, true, 1};
    WriteDad(Triple(2000, 2100));
    for (const bool reconversion : {true, false}) {
        SCOPED_TRACE(reconversion ? "reconversion" : "retrieval");
        ASSERT_TRUE(Convert(reconversion));
        EXPECT_EQ(Rows("DAT").size(), 2u) << Text("DAT");
        EXPECT_FALSE(DatHasTag("#21")) << Text("DAT");
        const QStringList report = Report();
        EXPECT_FALSE(HasLineStarting(report, "\tTemperature offset adjusted")) << report.join(u'\n').toStdString();
        EXPECT_TRUE(HasLine(report, "\tNo Temperature offset adjustment"));
    }
}

// On a recorder with an inner temperature the temperature's estimation
// outside the calibration range estimates the inner temperature's counts
// too, and the report names both with their counts: here two inner
// temperatures above the user's limit of 3000 (a retrieval tests against
// full scale, where none lies outside).
TEST_F(AppliedOptionsTest, TheInnerTemperaturesEstimationIsNamedWithItsCount)
{
    UseRecorder(VostrelQVnr, 1); // two measurements of three triples: T, P, Ti
    TOutOfRangeSettings &oor = Conversion().OutOfRange;
    oor.DvOorMethod = UserDvLimitSet;
    oor.InnerTemperatureDV.Upper[UserDvLimitSet] = 3000;
    WriteDad(Join({Triple(2000, 2100), Triple(500, 600), Triple(3500, 3600)}));
    const QString heading = QStringLiteral("\tTemp. Inner Linear Estimation Outside Calibration Range");
    struct Case {
        bool Reconversion;
        bool Ticked;
        const char *Count; // none: the lines are not there
    };
    for (const Case c : {Case{true, true, "2"}, Case{false, true, "0"}, Case{true, false, nullptr},
                         Case{false, false, nullptr}}) {
        SCOPED_TRACE(std::string(c.Reconversion ? "reconversion" : "retrieval") + (c.Ticked ? ", on" : ", off"));
        Conversion().Recon.TemperatureEstimation = {c.Ticked, c.Ticked};
        ASSERT_TRUE(Convert(c.Reconversion));
        const QStringList report = Report();
        const qsizetype at = report.indexOf(heading);
        if (!c.Count) {
            EXPECT_EQ(at, -1);
            EXPECT_FALSE(HasLineStarting(report, "\tNumber of Linear Temp. Inner Estimates"));
            continue;
        }
        ASSERT_GE(at, 0);
        ASSERT_LT(at + 1, report.size());
        EXPECT_EQ(report[at + 1], QStringLiteral("\tNumber of Linear Temp. Inner Estimates: ") + QLatin1String(c.Count));
        EXPECT_TRUE(HasLine(report, "\tTemperature Linear Estimation Outside Calibration Range"));
    }
}

} // namespace
} // namespace pelagon
