/*
 * Checks the calibration sections the report builders write for each recorder type. Each test
 * fills Core()'s calibration sets, RID decoding ranges and register images with known values,
 * builds a report, and compares its RCI lines and .CAT list with exact expected text.
 * CalibrationSectionsTest resets RID decoding around every test and offers From, which cuts the
 * report at a section heading. ConductivitySectionTest and Vostrel3DSectionTest add a Prepare that
 * each of their tests calls first. Loops over cases call UseType and ResetRidDecoding again on
 * every pass.
 */
#include "link/reports/calibration_report.h"

#include "calibration_fixture.h"
#include "link/decoding/calibration_check.h"

namespace pelagon {
namespace {

using testing::PutExtended;

// A tab followed by n dashes: the underline the report puts below a section heading.
const QString Dashes(int n)
{
    return "\t" + QString(n, u'-');
}
// One space and 50 dashes: the first line the load cell and Ti/Paine tests compare after skipping
// the report's opening lines with mid(9).
const QString SmallWriterSeparator = " " + QString(50, u'-');

class CalibrationSectionsTest : public LinkTest {
protected:
    // Decoding is reset both before and after each test, so ranges one test sets do not reach the
    // next.
    void SetUp() override
    {
        LinkTest::SetUp();
        ResetRidDecoding();
    }
    void TearDown() override
    {
        ResetRidDecoding();
        LinkTest::TearDown();
    }
    // The report's lines from the one that equals first, one line earlier
    // when withBlankBefore, to the end.
    static QStringList From(const TCalibrationReport &report, const QString &first, bool withBlankBefore = false)
    {
        const QStringList &lines = report.Rci.Lines();
        const qsizetype at = lines.indexOf(first);
        // When the heading is missing, the failure is recorded with its text and an empty list is
        // returned instead of calling mid with a negative start. The caller's comparison then
        // fails as well.
        EXPECT_GE(at, 0) << first.toStdString();
        return at < 0 ? QStringList{} : lines.mid(withBlankBefore ? at - 1 : at);
    }
    static void SetWord(RegisterImage::Register at, std::uint16_t value) { Core().RidImage.SetWord(at, value); }
};

TEST_F(CalibrationSectionsTest, LoadCellReportListsItsTwoConstantsZeroBinAndSensorNumber)
{
    UseType(VostrelLCnr);
    const TRec &rec = RecorderTypes[VostrelLCnr];
    Core().Calibration.LoadCell[0] = 1.5L;
    Core().Calibration.LoadCell[1] = -0.25L;
    SetWord(rec.Word74, 4660);
    // These three bytes are read low first as the sensor number: 3 + 2·256 + 1·65536 = 66051. The
    // word above is printed unchanged as the zero-bin.
    Core().RidImage[rec.Word72] = 3;
    Core().RidImage[rec.Word72 + 1] = 2;
    Core().RidImage[rec.Word72 + 2] = 1;
    const TCalibrationReport report = BuildCalibrationReportLoadCell("/d/1.RCI", TDateTime());
    EXPECT_EQ(report.Rci.Lines().mid(9),
              (QStringList{SmallWriterSeparator, "", "\tLCbin to load(kg) conversion constants", Dashes(34),
                           "\tLC.C0 :  1.5", "\tLC.C1 :  -0.25", "", "\tLoad Cell zero-bin: 4660", "",
                           "\tLoad Cell sensor nr.: 66051"}));
    // Only the two load-cell constants go into the .CAT list; the zero-bin and sensor number
    // appear only in the RCI text.
    EXPECT_EQ(report.Cat, (QStringList{"1.5", "-0.25"}));
}

// One Ti/Paine variant: the recorder type, firmware and serial to set, and whether the Pcor block
// is expected for them.
struct TiPaineCase {
    TLoggerType Type;
    int Firmware;
    int Serial;
    bool PressureCorrection;
};

TEST_F(CalibrationSectionsTest, TiPaineReportCatalogsTrefFirstAndAddsPressureCorrectionFromJxSerialSix)
{
    // Of these three cases only the JX recorder with serial 6 gets the Pcor block. Serial 5 on the
    // same type and firmware does not, nor does the QV case.
    for (const TiPaineCase &c : {TiPaineCase{VostrelJXnr, 1, 5, false}, TiPaineCase{VostrelJXnr, 1, 6, true},
                                 TiPaineCase{VostrelQVnr, 2, 9, false}}) {
        // Type number times 100 plus serial tags each case in failure messages.
        SCOPED_TRACE(TypeNumber(c.Type) * 100 + c.Serial);
        UseType(c.Type);
        ResetRidDecoding();
        Core().CurrentLogger.FirmwareVersion = static_cast<std::uint8_t>(c.Firmware);
        Core().CurrentLogger.Serial = c.Serial;
        TCalibrationSets &sets = Core().Calibration;
        // The sets are cleared on every pass, so nothing carries over from the previous case, and
        // every constant left unset prints and catalogs as 0.
        sets = TCalibrationSets{};
        sets.InnerTemperature[0] = 0.5L;
        // The first element is the reference temperature. The report prints it last in its block
        // ("Tref : 20"), while the .CAT list below puts it first.
        sets.TemperatureCountCompensation = {20, 1, 2, 3, 4};
        sets.PressureCountCompensation = {21, 6, 7, 8, 9};
        sets.T2ohm = {1000, 0.25L};
        sets.Temperature = {-245, 0.25L};
        sets.P2volt = {0.125L, -3};
        sets.Pressure = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        sets.Pcor = {0.5, 2};
        // 1 °C of span over 3900 counts: a resolution of 0 that stays 0 here.
        TCalibrationRange &ti = RidDecoding().InnerTemperature;
        ti.RawLow = 100;
        ti.RawHigh = 4000;
        ti.EngAtLow = 1;
        ti.EngAtHigh = 2;
        // This word is printed as Pbin.zero, 513. Bytes 473..475, read low first, give the sensor
        // number 1 + 2·256 + 3·65536 = 197121.
        SetWord(471, 513);
        Core().RidImage[473] = 1;
        Core().RidImage[474] = 2;
        Core().RidImage[475] = 3;
        const TCalibrationReport report = BuildCalibrationReportTiPaine("/d/1.RCI", TDateTime());
        // The Min row pairs the high count 4000 with its 2 °C, and the Max row pairs the low count
        // 100 with 1 °C. Fahrenheit is rounded: 2 °C = 35.6 → 36 and 1 °C = 33.8 → 34.
        QStringList expected{SmallWriterSeparator, "", "\tTi Calibration constants:", Dashes(25), "\tTi.C0: 0.5",
                             "\tTi.C1: 0", "\tTi.C2: 0", "\tTi.C3: 0", "\tTi.C4: 0", "\tTi.C5: 0", "",
                             "\tTi Calibration range:", "\t\t      Decimal Temp.(\u00B0C)/(\u00B0F)",
                             "\t\tMin:\t4000        2 /   36", "\t\tMax:\t 100        1 /   34",
                             "\t\tAve.resol.: 0(m\u00B0C) / 0(m\u00B0F)", "",
                             "\tTemp.meas.circuitry Ti correction constants", Dashes(43), "\tTtic.C1 : 1",
                             "\tTtic.C2 : 2", "\tTtic.C3 : 3", "\tTtic.C4 : 4", "\tTref    : 20", "",
                             "\tPress.meas.circuitry Ti correction constants", Dashes(44), "\tPtic.C1 : 6",
                             "\tPtic.C2 : 7", "\tPtic.C3 : 8", "\tPtic.C4 : 9", "\tTref    : 21", "",
                             "\tTbin to ohm conversion constants", Dashes(32), "\tT2ohm.C0 : 1000",
                             "\tT2ohm.C1 : 0.25", "\tT2ohm.C2 : 0", "\tT2ohm.C3 : 0", "",
                             "\tPt1000(ohm) to temperature conversion constants", Dashes(47), "\tPt1000.C0 : -245",
                             "\tPt1000.C1 : 0.25", "\tPt1000.C2 : 0", "", "\tPbin to mVolt conversion constants",
                             Dashes(34), "\tP2mV.C0 :  0.125", "\tP2mV.C1 :  -3", "\tPbin.zero: 513",
                             "\tPaine sensor nr.: 197121", "", "\tPaine pressure conversion constants", Dashes(35),
                             "\td : 1", "\te : 2", "\tf : 3", "\ti : 4", "\tj : 5", "\tk : 6", "\tq : 7", "\tr : 8",
                             "\ts : 9"};
        // .CAT order: six Ti constants, then Tref and four Ttic, then Tref and four Ptic, four
        // T2ohm, three Pt1000, two P2mV and nine Paine constants, 34 entries in all.
        QStringList cat{"0.5", "0", "0", "0", "0", "0", "20", "1", "2", "3", "4", "21", "6", "7", "8", "9",
                        "1000", "0.25", "0", "0", "-245", "0.25", "0", "0.125", "-3",
                        "1", "2", "3", "4", "5", "6", "7", "8", "9"};
        // Pcor is appended at the end of both the text and the catalog.
        if (c.PressureCorrection) {
            expected += {"", "\tPressure correction conversion constants", Dashes(34), "\tPcor.C0 :  0.5",
                         "\tPcor.C1 :  2"};
            cat += {"0.5", "2"};
        }
        EXPECT_EQ(report.Rci.Lines().mid(9), expected);
        EXPECT_EQ(report.Cat, cat);
    }
}

TEST_F(CalibrationSectionsTest, LightSectionWithAndWithoutItsRange)
{
    // The range block appears only when FoundInRid is true; the constants, regulation lines and
    // catalog are the same in both passes.
    for (bool found : {true, false}) {
        SCOPED_TRACE(found);
        UseType(TesselBirdNr);
        ResetRidDecoding();
        TCalibrationSets &sets = Core().Calibration;
        sets = TCalibrationSets{};
        sets.Temperature[1] = 0.01L;
        sets.Light[1] = 2;
        sets.LightReference[0] = 2000; // 20 °C
        sets.LightReference[1] = 0.5L;
        TCalibrationRange &light = RidDecoding().Light;
        light.RawLow = 100;
        light.RawHigh = 1100;
        light.EngAtLow = 0.5L;
        light.EngAtHigh = 1000.5L;
        light.FoundInRid = found;
        const TCalibrationReport report = BuildCalibrationReport("/d/1.RCI", TDateTime());
        QStringList expected{"", "\tLight Calibration constants:", Dashes(54), "\tLight.C0: 0", "\tLight.C1: 2",
                             "\tLight.C2: 0", "\tLigth.C3: 0", "\tLight.C4: 0", "\tLight.C5: 0"};
        if (found)
            expected += {"", "\tLight Calibration range:", "\t\t      Decimal   (Lux)", "\t\tMin:\t 100        0.50",
                         "\t\tMax:\t1100      1000.5", "\t\tAve.resol.: 1000(mLux)  "};
        expected += {"", "\tLight Temperature Regulation constants", Dashes(25), "\tTLR.C1 : 0.5", "\tTLR.C2 : 0",
                     "\tTLR.C3 : 0", "\tTLR.C4 : 0", "\tTLR.C5 : 0",
                     "\tLight Calibration Temperature reference (\u00B0C): 20.00"};
        EXPECT_EQ(From(report, "\tLight Calibration constants:", true), expected);
        // mid(6) skips the six entries ahead of the light set. Next come the six light constants,
        // then LightReference[1..5], and last its [0] scaled to 20.
        EXPECT_EQ(report.Cat.mid(6), (QStringList{"0", "2", "0", "0", "0", "0", "0.5", "0", "0", "0", "0", "20"}));
    }
}

// Shared setup for three conductivity variants. Prepare must run first in each test, and the
// member lists below are the expected pieces each test joins in its own order.
class ConductivitySectionTest : public CalibrationSectionsTest {
protected:
    void Prepare(TLoggerType type, int firmware, bool oldImage)
    {
        UseType(type);
        ResetRidDecoding();
        CheckRidCalibrationConstants(); // an empty image: the TCR ranges fall back to their defaults
        CoreState &core = Core();
        core.CurrentLogger.FirmwareVersion = static_cast<std::uint8_t>(firmware);
        core.OldImageCTD = oldImage;
        core.Calibration = TCalibrationSets{};
        core.Calibration.Temperature[1] = 0.01L;
        core.Calibration.InnerTemperature[1] = 0.01L;
        core.Calibration.ConductivityCompensation1[0] = 2000; // 20 °C
        core.Calibration.ConductivityCompensation1[1] = 0.5L;
        core.Calibration.ConductivityCompensation2[1] = 0.25L;
        // Coefficients12 supplies the Conduc constants: [0] and [1] appear as C0 and C1, and [6]
        // as C6 on the recorders that list extra constants.
        core.Coefficients12 = {};
        core.Coefficients12[0] = 1;
        core.Coefficients12[1] = 2;
        core.Coefficients12[6] = 7; // C8 stays 0 and is left out
        // These are assigned after the check on the empty image. Tcr1 expects both the "not found"
        // line and these four values, not the defaults.
        core.TcrRanges = {3000, 1000, 3100, 900};
        TCalibrationRange &range = RidDecoding().Conductivity;
        // Counts 500..3500 map to 60..0 mS/cm. 60 mS/cm over 3000 counts is 0.02 mS/cm, printed as
        // 20 uS/cm. The Min row shows 3500 → 0 and the Max row 500 → 60.
        range.RawLow = 500;
        range.RawHigh = 3500;
        range.EngAtLow = 60;
        range.EngAtHigh = 0;
        range.FoundInRid = true;
    }
    const QStringList Constants{"", "\tConduct Calibration constants:", Dashes(54), "\tConduc.C0: 1", "\tConduc.C1: 2",
                                "\tConduc.C2: 0", "\tConduc.C3: 0", "\tConduc.C4: 0", "\tConduc.C5: 0"};
    // ConductivityCompensation1[0] = 2000 appears here divided by 100.
    const QString Reference = "\tConductivity Calibration Temperature reference (\u00B0C): 20.00";
    const QStringList Tcr{"", "\tConductivity Temperature Regulation constants", Dashes(25), "\tTCR.C1 : 0.5",
                          "\tTCR.C2 : 0", "\tTCR.C3 : 0", "\tTCR.C4 : 0", "\tTCR.C5 : 0"};
    const QStringList Tcr1{"", "\tTCR1.C1: 0.25", "\tTCR1.C2: 0", "\tTCR1.C3: 0", "\tTCR1.C4: 0", "\tTCR1.C5: 0", "",
                           "\tTCR/TCR1 DV range not found. Default values used",
                           "\tTCR  Decimal Value Range : 3000 - 1000", "\tTCR1 Decimal Value Range : 3100 -  900"};
    // Catalog tail: C0..C5 without C6, five TCR values (set 1, [1..5]), five TCR1 values (set 2,
    // [1..5]), the reference as 20.00, then TcrRanges[0] and [3], the latter padded to " 900".
    const QStringList Cat{"1", "2", "0", "0", "0", "0", "0.5", "0", "0", "0", "0",
                          "0.25", "0", "0", "0", "0", "20.00", "3000", " 900"};
};

TEST_F(ConductivitySectionTest, OldTesselCtdListsSixConstantsButCatalogsEverything)
{
    // Firmware 7 with an old image lists only C0..C5, with no cell type and no TCR1 block. The
    // catalog tail still holds TCR1 and the TCR ranges.
    Prepare(TesselCTDNr, 7, true);
    const TCalibrationReport report = BuildCalibrationReport("/d/1.RCI", TDateTime());
    const QStringList range{"", "\tConductivity Calibration range:", "\t\t      Decimal Conduc.(mS/cm)",
                            "\t\tMin:\t3500        0", "\t\tMax:\t 500       60", "\t\tAve.resol.(uS/cm): 20"};
    EXPECT_EQ(From(report, "\tConduct Calibration constants:", true), Constants + QStringList{Reference} + range + Tcr);
    EXPECT_EQ(report.Cat.mid(report.Cat.size() - Cat.size()), Cat);
}

TEST_F(ConductivitySectionTest, NewTesselCtdAddsNonZeroExtraConstantsCellTypeAndTcr1)
{
    // Firmware 9 with a new image adds the nonzero C6, the cell type from register 138, its cell
    // range, and the TCR1 block.
    Prepare(TesselCTDNr, 9, false);
    // Cell type 2 is reported with a cell range of 13 - 50 mS/cm.
    Core().RidImage[138] = 2;
    const TCalibrationReport report = BuildCalibrationReport("/d/1.RCI", TDateTime());
    const QStringList range{"", "\tConductivity Calibration range:", "\t\t      Decimal Conduc.(mS/cm)",
                            "\t\tMin:\t3500        0", "\t\tMax:\t 500       60", "\t\tAve.resol.(uS/cm): 20"};
    const QStringList expected = Constants + QStringList{"\tConduc.C6: 7", Reference, "\tConductivity Cell Type: 2",
                                                         "\tConductivity Cell Range (mS/cm): 13 - 50"} +
                                 range + Tcr + Tcr1;
    EXPECT_EQ(From(report, "\tConduct Calibration constants:", true), expected);
    EXPECT_EQ(report.Cat.mid(report.Cat.size() - Cat.size()), Cat);
}

TEST_F(ConductivitySectionTest, VostrelCtdHasAFixedRangeLineAndNoRangeBlock)
{
    // The Vostrel CTD prints a fixed 2 - 70 mS/cm line and no decoded range block, even though
    // Prepare marks the range as found in the RID.
    Prepare(VostrelCTDnr, 1, false);
    const TCalibrationReport report = BuildCalibrationReport("/d/1.RCI", TDateTime());
    const QStringList expected =
        Constants + QStringList{"\tConduc.C6: 7", Reference, "\tConductivity Range (mS/cm): 2 - 70"} + Tcr + Tcr1;
    EXPECT_EQ(From(report, "\tConduct Calibration constants:", true), expected);
    EXPECT_EQ(report.Cat.mid(report.Cat.size() - Cat.size()), Cat);
}

TEST_F(CalibrationSectionsTest, LogicLimitInBinsAndDecimetres)
{
    // The factory limit's register differs per type; the used limit sits at 59..60 for all three
    // here.
    struct Case {
        TLoggerType Type;
        RegisterImage::Register Factory;
    };
    for (const Case &c : {Case{TesselLogicNr, 324}, Case{TesselLogicCTDNr, 654}, Case{TesselLogicPRNr, 334}}) {
        SCOPED_TRACE(TypeNumber(c.Type));
        UseType(c.Type);
        ResetRidDecoding();
        // The check runs before the pressure range is assigned, so the values below replace
        // whatever it decoded.
        CheckRidCalibrationConstants();
        TCalibrationRange &p = RidDecoding().Pressure;
        p.RawLow = 200;
        p.RawHigh = 3200;
        p.EngAtLow = 0;
        p.EngAtHigh = 15; // 5 mbar, 51 mm a count
        p.DepthAtLow = 0.5F;
        // Limits are stored as two bytes, high first: 0x04B0 = 1200 counts.
        Core().RidImage[59] = 0x04; // 1200
        Core().RidImage[60] = 0xB0;
        Core().RidImage[c.Factory] = 0x0C; // 3100
        Core().RidImage[c.Factory + 1] = 0x1C;
        const TCalibrationReport report = BuildCalibrationReport("/d/1.RCI", TDateTime());
        // Depth in dm is (count − 200) · 0.51 plus DepthAtLow's 5 dm: (1200 − 200) · 0.51 + 5 =
        // 515 and (3100 − 200) · 0.51 + 5 = 1484. mid(0, 4) keeps the blank line, the heading and
        // both rows.
        EXPECT_EQ(From(report, "\tPressure logic limit:   (bin) / (dm)", true).mid(0, 4),
                  (QStringList{"", "\tPressure logic limit:   (bin) / (dm)", "\t                Used:     1200 / 515",
                               "\t             Factory:     3100 / 1484"}));
    }
    // Limits below the calibrated low count and far above it are measured
    // from it all the same: 100 counts, and 39800 counts.
    Core().RidImage[59] = 0x00; // 100
    Core().RidImage[60] = 0x64;
    // The loop ended with TesselLogicPRNr in use, so its factory register 334 is the one written.
    Core().RidImage[334] = 0x9C; // 40000
    Core().RidImage[335] = 0x40;
    const TCalibrationReport report = BuildCalibrationReport("/d/1.RCI", TDateTime());
    // The distance is taken without sign: |100 − 200| · 0.51 + 5 = 56, and (40000 − 200) · 0.51 +
    // 5 = 20303.
    EXPECT_EQ(From(report, "\tPressure logic limit:   (bin) / (dm)").mid(1, 2),
              (QStringList{"\t                Used:     100 / 56", "\t             Factory:     40000 / 20303"}));
}

// Column header shared by the angle range blocks; the Vostrel 3D Z block uses one with a space
// less.
const QString AngleColumns = "\t\t      Decimal Angle(\u00B0)";

TEST_F(CalibrationSectionsTest, TiltRangesOrigoAndTheBackupHeading)
{
    // The backup flag changes only the headings; both passes write the words to RidImage.
    for (bool backup : {false, true}) {
        SCOPED_TRACE(backup);
        UseType(TesselTiltNr);
        ResetRidDecoding();
        RidDecoding().BackupImageLoaded = backup;
        // Each axis is a max/min word pair: pitch 3000/1000, roll 2500/500, tilt-Z 2048/2048.
        SetWord(326, 3000);
        SetWord(328, 1000);
        SetWord(330, 2500);
        SetWord(332, 500);
        SetWord(334, 2048); // a zero span: resolution 0, no midpoint
        SetWord(336, 2048);
        const QString rbd = backup ? " (RBD-file):" : ":";
        const TCalibrationReport report = BuildCalibrationReport("/d/1.RCI", TDateTime());
        // Pitch and roll span −90..90, and 180° over 2000 counts gives 90 m°. The origos are
        // midpoints: (1000 + 3000)/2 = 2000 and (500 + 2500)/2 = 1500.
        EXPECT_EQ(From(report, "\tPitch-angle range" + rbd),
                  (QStringList{"\tPitch-angle range" + rbd, AngleColumns, "\t\tMin:\t1000      -90",
                               "\t\tMax:\t3000       90", "\t\tAv.res.(m\u00B0): 90", "\tRoll-angle range" + rbd,
                               AngleColumns, "\t\tMin:\t 500      -90", "\t\tMax:\t2500       90",
                               "\t\tAv.res.(m\u00B0): 90", "\tTilt-Z angle range" + rbd, AngleColumns,
                               "\t\tMin:\t2048\t     -90", "\t\tMax:\t2048\t      90", "\t\tAv.res.(m\u00B0): 0",
                               "\tOrigo values:", "\tPitch Origo:  2000", "\tRoll Origo:   1500",
                               "\tTilt-Z Origo: 0"}));
    }
}

TEST_F(CalibrationSectionsTest, CompassTiltMagneticSectionHasNoWAxis)
{
    UseType(TesselCompTiltNr);
    SetWord(344, 3000);
    SetWord(346, 1000);
    SetWord(348, 1000); // reversed: taken as it stands
    SetWord(350, 3000);
    // Words 352 and 354 are written, yet no W-axis range block is expected for this type.
    SetWord(352, 4000);
    SetWord(354, 10);
    const TCalibrationReport report = BuildCalibrationReport("/d/1.RCI", TDateTime());
    // The U origo is the midpoint of its pair, (1000 + 3000)/2 = 2000.
    EXPECT_EQ(From(report, "\tMagnetic-U desimal range:"),
              (QStringList{"\tMagnetic-U desimal range:", "\t\t      Decimal", "\t\tMin:\t1000", "\t\tMax:\t3000",
                           "\tMagnetic-V decimal range:", "\t\t      Decimal", "\t\tMin:\t3000", "\t\tMax:\t1000",
                           "\tOrigo values:", "\tMagnetic-U Origo:  2000", "\tMagnetic-V Origo:  4000"}));
}

TEST_F(CalibrationSectionsTest, MagneticRecorderWithBmdOutputListsRegulationAndReference)
{
    UseType(TesselMagneticNr);
    // Firmware 5 brings in the regulation and reference lines. Compare firmware 1 in the last
    // test, where BmdOutputEnabled is asserted false and the report ends at the origo.
    Core().CurrentLogger.FirmwareVersion = 5;
    Core().Calibration = TCalibrationSets{};
    SetWord(344, 3000);
    SetWord(346, 1000);
    SetWord(348, 3000);
    SetWord(350, 1000);
    SetWord(352, 3000);
    SetWord(354, 1000);
    PutExtended(360, {0.5L});
    // This word is read back as the magnetic reference, 12345 nT.
    SetWord(510, 12345);
    const TCalibrationReport report = BuildCalibrationReport("/d/1.RCI", TDateTime());
    QStringList expected{"\tMagnetic-W decimal range:", "\t\t      Decimal", "\t\tMin:\t1000", "\t\tMax:\t3000",
                         "\tOrigo values:", "\tMagnetic-U Origo:  2000", "\tMagnetic-V Origo:  2000",
                         "\tMagnetic-W Origo:  2000"};
    // Five regulation lines per axis, U then V then W. Only U's C1, from the extended value at
    // 360, is nonzero.
    for (const QString axis : {"U", "V", "W"}) {
        expected += {"\t" + axis + "-axis Temperature Regulation constants", Dashes(25)};
        for (int k = 1; k <= 5; ++k)
            expected += "\t" + axis + "tc.C" + QString::number(k) + " : " + (axis == "U" && k == 1 ? "0.5" : "0");
    }
    // The sets were cleared and no relative reference was written, so it prints as 0.0.
    expected += {"\tMag.Relative Cal. Temperature reference (\u00B0C):   0.0", "",
                 "\tMagnetic reference (nT): 12345"};
    EXPECT_EQ(From(report, "\tMagnetic-W decimal range:"), expected);
}

TEST_F(CalibrationSectionsTest, PitchResolutionIsAHalfTurnOverTheSpan)
{
    UseType(TesselPRNr);
    // Pitch counts 1000..2000 map to 0..180°, so 180° over 1000 counts is 180 m° per count.
    testing::Put12(Core().RidImage, 324, 1000, 2000);
    // An empty roll range is not printed; its midpoint comes from the
    // decoder's default range 1..4094.
    testing::Put12(Core().RidImage, 327, 1500, 1500);
    // The roll origo is the midpoint of the default range, (1 + 4094)/2 = 2047 with the half
    // dropped.
    const TCalibrationReport report = BuildCalibrationReport("/d/1.RCI", TDateTime());
    EXPECT_EQ(From(report, "\tPitch-angle range:"),
              (QStringList{"\tPitch-angle range:", AngleColumns, "\t\tMin:\t1000        0", "\t\tMax:\t2000      180",
                           "\t\tAv.res.(m\u00B0): 180", "\tOrigo values:", "\tPitch-Origo:  1500",
                           "\tRoll-Origo:   2047"}));
}

TEST_F(CalibrationSectionsTest, LogicPitchRollRecorderListsBothRangesWithTheirOwnSeparators)
{
    UseType(TesselLogicPRNr);
    Core().RidImage[15] = 2;
    testing::Put12(Core().RidImage, 324, 1000, 2000);
    // Roll spans 2000 counts, so its resolution is 180°/2000 = 90 m°, half the pitch's. Both
    // origos come out at 1500.
    testing::Put12(Core().RidImage, 327, 500, 2500);
    const TCalibrationReport report = BuildCalibrationReport("/d/1.RCI", TDateTime());
    EXPECT_EQ(From(report, "\tPitch-angle range:"),
              (QStringList{"\tPitch-angle range:", AngleColumns, "\t\tMin:\t1000        0", "\t\tMax:\t2000      180",
                           "\t\tAv.res.(m\u00B0): 180", "\tRoll-angle range:", AngleColumns,
                           "\t\tMin:\t 500\t       0", "\t\tMax:\t2500\t     180", "\t\tAv.res.(m\u00B0): 90",
                           "\tOrigo values:", "\tPitch-Origo:  1500", "\tRoll-Origo:   1500"}));
}

// The Vostrel 3D: constants, their temperature regulation and decoded
// ranges below firmware 4; fixed 0..180 ranges and midpoints from 4 on.
class Vostrel3DSectionTest : public CalibrationSectionsTest {
protected:
    // Writes every constant and range into the image for the given firmware, then runs the check
    // last, after all values are in place.
    void Prepare(std::uint8_t firmware)
    {
        UseType(Vostrel3DNr);
        ResetRidDecoding();
        Core().CurrentLogger.FirmwareVersion = firmware;
        Core().RidImage[15] = 2; // the ranges are readable
        // Each set starts at C0 and reads as C0 + C1·count: temperature 0 + 0.01·count, X −90 +
        // 0.05·count, Y 0.1·count, Z −180 + 0.1·count.
        PutExtended(90, {0, 0.01L});          // temperature
        PutExtended(270, {-90, 0.05L});       // X angle
        PutExtended(210, {0, 0.1L});          // Y angle
        PutExtended(150, {-180, 0.1L});       // Z angle
        // A regulation set holds the reference times 100 first, then C1 and on: X has C1 = 0.5, Y
        // has C2 = 0.25, Z has C3 = 2.
        PutExtended(450, {2000, 0.5L});       // X regulation, 20 °C
        PutExtended(390, {1500, 0, 0.25L});   // Y regulation, 15 °C
        PutExtended(330, {1000, 0, 0, 2});    // Z regulation, 10 °C
        // Raw ranges as low and high counts: X 600..3000, Y 100..1900, Z 1000..3000.
        testing::Put12(Core().RidImage, 510, 600, 3000);
        testing::Put12(Core().RidImage, 513, 100, 1900);
        testing::Put12(Core().RidImage, 516, 1000, 3000);
        CheckRidCalibrationConstants();
    }
    // Builds one axis's constants and regulation block. values needs six entries and regulation
    // five; the reference line is passed whole because its lead differs by axis.
    static QStringList Constants(const QString &axis, const QStringList &values, const QStringList &regulation,
                                 const QString &referenceLine)
    {
        QStringList lines{"\t" + axis + "-angle Calibration constants:", Dashes(54)};
        for (int k = 0; k < 6; ++k)
            lines += "\t" + axis + ".C" + QString::number(k) + "  : " + values[k];
        lines += {"", "\t" + axis + "-angle Temperature Regulation constants", Dashes(25)};
        for (int k = 1; k <= 5; ++k)
            lines += "\tT" + axis + "R.C" + QString::number(k) + ": " + regulation[k - 1];
        lines += referenceLine;
        return lines;
    }
};

TEST_F(Vostrel3DSectionTest, FirmwareThreeListsConstantsAndRangesButNoOrigo)
{
    Prepare(3);
    EXPECT_TRUE(Boxes().empty());
    const TCalibrationReport report = BuildCalibrationReport("/d/1.RCI", TDateTime());
    // Below firmware 4 the range ends come from the constants. X gives 600·0.05 − 90 = −60 and
    // 3000·0.05 − 90 = 60, and 120° over 2400 counts is 50 m°. Y gives 10..190 and Z gives
    // −80..120, both 100 m°.
    const QStringList expected =
        Constants("X", {"-90", "0.05", "0", "0", "0", "0"}, {"0.5", "0", "0", "0", "0"},
                  "\tX-angle Calibration Temperature ref.(\u00B0C): 20.00") +
        QStringList{"\tX-angle Calibration range:", AngleColumns, "\t\tMin:\t 600      -60", "\t\tMax:\t3000       60",
                    "\t\tAv.res.(m\u00B0): 50"} +
        Constants("Y", {"0", "0.1", "0", "0", "0", "0"}, {"0", "0.25", "0", "0", "0"},
                  "\tY-angle Calibration Temperature ref.(\u00B0C): 15.00") +
        QStringList{"\tY-angle Calibration range:", AngleColumns, "\t\tMin:\t 100\t      10", "\t\tMax:\t1900\t     190",
                    "\t\tAv.res.(m\u00B0): 100"} +
        Constants("Z", {"-180", "0.1", "0", "0", "0", "0"}, {"0", "0", "2", "0", "0"},
                  " Z-angle Calibration Temperature ref.(\u00B0C): 10.00") +
        QStringList{"\tZ-angle Calibration range:", "\t\t     Decimal Angle(\u00B0)", "\t\tMin:\t1000\t     -80",
                    "\t\tMax:\t3000\t     120", "\t\tAve.res.(m\u00B0): 100"};
    EXPECT_EQ(From(report, "\tX-angle Calibration constants:"), expected);
    // The angle sections add nothing to the .CAT: only the temperature set is there.
    EXPECT_EQ(report.Cat, (QStringList{"0", "0.01", "0", "0", "0", "0"}));
}

TEST_F(Vostrel3DSectionTest, FirmwareFourHasFixedRangesAndOrigoButNoConstants)
{
    Prepare(4);
    const TCalibrationReport report = BuildCalibrationReport("/d/1.RCI", TDateTime());
    EXPECT_FALSE(report.Rci.Lines().join('\n').contains("-angle Calibration constants:"));
    // From firmware 4 every axis runs 0..180° over its span: X 180°/2400 = 75 m°, Y 180°/1800 =
    // 100 m°, Z 180°/2000 = 90 m°. The origos are midpoints: (600 + 3000)/2 = 1800, 1000 and 2000.
    EXPECT_EQ(From(report, "\tX-angle Calibration range:"),
              (QStringList{"\tX-angle Calibration range:", AngleColumns, "\t\tMin:\t 600        0",
                           "\t\tMax:\t3000      180", "\t\tAv.res.(m\u00B0): 75", "\tY-angle Calibration range:",
                           AngleColumns, "\t\tMin:\t 100\t       0", "\t\tMax:\t1900\t     180",
                           "\t\tAv.res.(m\u00B0): 100", "\tZ-angle Calibration range:",
                           "\t\t     Decimal Angle(\u00B0)", "\t\tMin:\t1000\t       0", "\t\tMax:\t3000\t     180",
                           "\t\tAve.res.(m\u00B0): 90", "\tOrigo values:", "\tX-Origo:  1800", "\tY-Origo:  1000",
                           "\tZ-Origo:  2000"}));
}

TEST_F(Vostrel3DSectionTest, RangesFromTheBackupImageSaySo)
{
    Prepare(4);
    // The information image lost its ranges; the backup image holds them.
    Core().RbdImage = Core().RidImage;
    // Clears the nine bytes the three Put12 calls wrote, 510..518.
    for (RegisterImage::Register r = 510; r < 519; ++r)
        Core().RidImage[r] = 0;
    // With this flag set, all three range headings carry "(RBD-file)".
    RidDecoding().BackupImageLoaded = true;
    const QStringList lines = BuildCalibrationReport("/d/1.RCI", TDateTime()).Rci.Lines();
    EXPECT_TRUE(lines.contains("\tX-angle Calibration range (RBD-file):"));
    EXPECT_TRUE(lines.contains("\tY-angle Calibration range (RBD-file):"));
    EXPECT_TRUE(lines.contains(" Z-angle Calibration range (RBD-file):"));
}

TEST_F(CalibrationSectionsTest, CompassRangesInCountsAndTheirOrigo)
{
    for (bool backup : {false, true}) {
        SCOPED_TRACE(backup);
        UseType(TesselCompassNr);
        ResetRidDecoding();
        Core().RidImage[15] = 2;
        // In the backup pass the ranges are written only into a new RbdImage the size of RidImage.
        RegisterImage &image = backup ? Core().RbdImage : Core().RidImage;
        if (backup)
            image = RegisterImage(Core().RidImage.size());
        testing::Put12(image, 324, 1000, 3000);
        testing::Put12(image, 327, 500, 2500);
        RidDecoding().BackupImageLoaded = backup;
        const TCalibrationReport report = BuildCalibrationReport("/d/1.RCI", TDateTime());
        // The two passes use different heading text for both axes; the lines under the headings
        // are the same.
        const QString x = backup ? "\tCompass-X decimal range (RBD-file):" : "\tCompass-X desimal range:";
        const QString y = backup ? "\tCompass-Y decimal (RBD-file):" : "\tCompass-Y decimal range:";
        // The origos are midpoints: (1000 + 3000)/2 = 2000 and (500 + 2500)/2 = 1500.
        EXPECT_EQ(From(report, x),
                  (QStringList{x, "\t\t      Decimal", "\t\tMin:\t1000", "\t\tMax:\t3000", y, "\t\t      Decimal",
                               "\t\tMin:\t 500", "\t\tMax:\t2500", "\tOrigo values:", "\tCompass-X Origo:  2000",
                               "\tCompass-Y Origo:  1500"}));
    }
}

TEST_F(CalibrationSectionsTest, GeoMagneticRecorderListsItsAxisConstantsAndRegulation)
{
    UseType(TesselGeoMagNr);
    // Axis constant sets start at 690 for U, 750 for V and 810 for W. Constants left unset print
    // as 0, and W's C5 is −1.
    PutExtended(690, {1, 0.5L});
    PutExtended(750, {2});
    PutExtended(810, {3, 0, 0, 0, 0, -1});
    SetWord(344, 3000);
    SetWord(346, 1000);
    SetWord(348, 3000);
    SetWord(350, 1000);
    SetWord(352, 3000);
    SetWord(354, 1000);
    PutExtended(360, {0.5L}); // U regulation C1
    PutExtended(470, {0.25L}); // W regulation C2
    SetWord(510, 12345);
    CheckRidCalibrationConstants();
    EXPECT_TRUE(Boxes().empty());
    // The absolute reference is printed before this section's own load, so
    // it shows what the previous load left.
    Core().MagneticRegulation.AxisReference[2] = 12.5L;
    const TCalibrationReport report = BuildCalibrationReport("/d/1.RCI", TDateTime());
    QStringList expected{"\tMagnetic Calibration constants:", Dashes(54), "\tU.C0: 1", "\tU.C1: 0.5", "\tU.C2: 0",
                         "\tU.C3: 0", "\tU.C4: 0", "\tU.C5: 0", "\tV.C0: 2", "\tV.C1: 0", "\tV.C2: 0", "\tV.C3: 0",
                         "\tV.C4: 0", "\tV.C5: 0", "\tW.C0: 3", "\tW.C1: 0", "\tW.C2: 0", "\tW.C3: 0", "\tW.C4: 0",
                         "\tW.C5: -1", "\tMagnetic Abs.Cal. Temperature reference (\u00B0C):  12.5"};
    // Regulation values per axis: U's C1 comes from 360 and W's C2 from 470; V has none.
    const QStringList regulation[3] = {{"0.5", "0", "0", "0", "0"}, {"0", "0", "0", "0", "0"},
                                       {"0", "0.25", "0", "0", "0"}};
    const QString axes[3] = {"U", "V", "W"};
    for (int a = 0; a < 3; ++a) {
        expected += {"\t" + axes[a] + "-axis Temperature Regulation constants", Dashes(25)};
        for (int k = 1; k <= 5; ++k)
            expected += "\t" + axes[a] + "tc.C" + QString::number(k) + " : " + regulation[a][k - 1];
    }
    // No magnetic reference line on the geomagnetic recorder.
    expected += {"\tMag.Relative Cal. Temperature reference (\u00B0C):   0.0", ""};
    EXPECT_EQ(From(report, "\tMagnetic Calibration constants:"), expected);
    // The constants heading comes right after the W origo line.
    EXPECT_EQ(report.Rci.Lines()[report.Rci.Lines().indexOf("\tMagnetic Calibration constants:") - 1],
              "\tMagnetic-W Origo:  2000");
}

TEST_F(CalibrationSectionsTest, MagneticRecorderWithoutBmdOutputEndsAtTheOrigo)
{
    UseType(TesselMagneticNr);
    // Firmware 1 leaves BMD output off, as asserted below, so no regulation or reference lines
    // follow the origo block.
    Core().CurrentLogger.FirmwareVersion = 1;
    SetWord(344, 3000);
    SetWord(346, 1000);
    CheckRidCalibrationConstants();
    const TCalibrationReport report = BuildCalibrationReport("/d/1.RCI", TDateTime());
    ASSERT_FALSE(Core().BmdOutputEnabled);
    ASSERT_FALSE(report.Rci.Lines().empty());
    // Only the U words were written, and the report's last line is the W origo, 0 here.
    EXPECT_EQ(report.Rci.Lines().back(), "\tMagnetic-W Origo:  0");
}

} // namespace
} // namespace pelagon
