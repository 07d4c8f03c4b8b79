/*
 * Checks the calibration report built from a recorder's register image. Each test picks a recorder
 * type through the LinkTest fixture and writes calibration constants and raw ranges into the image
 * with PutExtended and Put12. It then runs CheckRidCalibrationConstants to fill the decoding state
 * and calls BuildCalibrationReport. The report holds printable lines in Rci and the bare constant
 * values in Cat, and the tests compare both. Decoding state is reset before and after each test,
 * and again inside the loops over types, so ranges decoded for one type cannot carry into the
 * next.
 */
#include "link/reports/calibration_report.h"

#include "calibration_fixture.h"
#include "core/util/application_title.h"
#include "link/decoding/calibration_check.h"

namespace pelagon {
namespace {

using testing::PutExtended;
using testing::Put12;

// Underline the report puts under each constants heading: a tab, then 54 dashes.
const QString Dashes54 = "\t" + QString(54, u'-');

class CalibrationReportTest : public LinkTest {
protected:
    void SetUp() override
    {
        // The decoding reset comes after the base setup, so each test starts from empty ranges
        // whatever an earlier test decoded.
        LinkTest::SetUp();
        ResetRidDecoding();
    }
    void TearDown() override
    {
        // Cleared before the base teardown so the next test cannot see calibration ranges decoded
        // here.
        ResetRidDecoding();
        LinkTest::TearDown();
    }
    // Temperature 0.01 °C per count over raw 100..4000 (1 to 40 °C).
    static void PutTemperature(TLoggerType type)
    {
        const TRec &rec = RecorderTypes[type];
        // Six extended constants C0..C5 at the type's first calibration offset. Only C1 is
        // non-zero, so the temperature is 0.01 × raw.
        PutExtended(rec.CalibOffset1, {0, 0.01L, 0, 0, 0, 0});
        // Raw low 100 and raw high 4000 go into the word this type uses for its temperature range.
        Put12(Core().RidImage, rec.Word72, 100, 4000);
    }
    // Skips the first nine head lines so tests compare only the sections. Index 9 is the blank
    // after the head, which is why every expected body begins with an empty string.
    static QStringList Body(const TCalibrationReport &report) { return report.Rci.Lines().mid(9); }
};

// Expected temperature section for PutTemperature's values. Raw 4000 gives 0.01 × 4000 = 40 °C,
// which is 104 °F. Raw 100 gives 1 °C, and 33.8 °F rounds to 34. 39 °C over 3900 counts is 0.01 °C
// per count, shown as 10 m°C and 18 m°F.
const QStringList TemperatureLines{
    "\tTemperature Calibration constants:", Dashes54, "\tTemp.C0: 0", "\tTemp.C1: 0.01", "\tTemp.C2: 0",
    "\tTemp.C3: 0", "\tTemp.C4: 0", "\tTemp.C5: 0", "", "\tTemperature Calibration range:",
    "\t\t      Decimal Temp.(\u00B0C)/(\u00B0F)", "\t\tMin:\t4000       40 /  104", "\t\tMax:\t 100        1 /   34",
    "\t\tAve.resol.: 10(m\u00B0C) / 18(m\u00B0F)", "", "\tTemperature sensor: Thermistor"};
// Cat holds the same six constants as bare numbers, in the order the report prints them.
const QStringList TemperatureCat{"0", "0.01", "0", "0", "0", "0"};

// These types carry only a temperature sensor, so the body ends after the temperature section with
// the sensor line.
TEST_F(CalibrationReportTest, TemperatureOnlyFamiliesListTheTemperatureSection)
{
    for (TLoggerType type : {TesselHeartNr, TesselHulmaRFNr, TesselHeartRFnr, TesselIrvaRFnr, TesselSarvoHRTnr}) {
        SCOPED_TRACE(TypeNumber(type));
        UseType(type);
        // UseType changes which record layout applies, so decoding is reset for each type before
        // its constants are written.
        ResetRidDecoding();
        PutTemperature(type);
        CheckRidCalibrationConstants();
        const TCalibrationReport report = BuildCalibrationReport("/d/1.RCI", TDateTime());
        EXPECT_EQ(Body(report), QStringList{""} + TemperatureLines);
        EXPECT_EQ(report.Cat, TemperatureCat);
    }
}

TEST_F(CalibrationReportTest, PressureFamilyAddsConstantsReferenceSensorTypeAndRange)
{
    for (TLoggerType type : {TesselHulmaNr, TesselZervaNr, TesselSarvoNr, TesselSarvoFNr, TesselIrvaNr}) {
        SCOPED_TRACE(TypeNumber(type));
        UseType(type);
        ResetRidDecoding();
        // Firmware that holds calibration ranges on every one of these types.
        Core().CurrentLogger.FirmwareVersion = 20;
        PutTemperature(type);
        const TRec &rec = RecorderTypes[type];
        // Pressure is −1 + 0.005 × raw bar. Over raw 200..3200 that is 200 × 0.005 − 1 = 0 bar and
        // 3200 × 0.005 − 1 = 15 bar, shown as 153 m. 15 bar over 3000 counts gives 5 mbar per
        // count.
        PutExtended(rec.CalibOffset2, {-1, 0.005L, 0, 0, 0, 0});
        // The first value of this third block, 2000, is reported as the reference temperature
        // 20.00 (and as the final 20 in Cat). The five values after it become TPR.C1..C5.
        PutExtended(rec.CalibOffset3, {2000, 0.5L, 0, 0, 0, 0});
        Put12(Core().RidImage, rec.Word74, 200, 3200);
        // Low byte first: 0xF5 with 0x03 in the next register makes the word 0x03F5.
        Core().RidImage[rec.AmbientPressureRegister] = 0xF5; // 1013 mbar
        Core().RidImage[rec.AmbientPressureRegister + 1] = 0x03;
        // Calibration set 2 is what the report prints as the pressure sensor type.
        Core().RidImage[rec.CalibrationSetRegister] = 2;
        CheckRidCalibrationConstants();
        const TCalibrationReport report = BuildCalibrationReport("/d/1.RCI", TDateTime());
        // The maximum pressure tolerance depends on the type: Hulma 50, Irva 35, Zerva 10, and the
        // two Sarvo types 7.
        const QString tolerance = type == TesselHulmaNr ? "50" : type == TesselIrvaNr ? "35"
                                  : type == TesselZervaNr ? "10" : "7";
        const QStringList pressure{
            "", "\tPressure Calibration constants:", Dashes54, "\tPres.C0: -1", "\tPres.C1: 0.005", "\tPres.C2: 0",
            "\tPres.C3: 0", "\tPres.C4: 0", "\tPres.C5: 0", "\tPressure Temperature Regulation constants",
            "\t" + QString(25, u'-'), "\tTPR.C1 : 0.5", "\tTPR.C2 : 0", "\tTPR.C3 : 0", "\tTPR.C4 : 0", "\tTPR.C5 : 0",
            "", "\tAmbient pressure (mBar): 1013", "\tPressure Calibration Temperature reference (\u00B0C): 20.00", "",
            "\tPressure Sensor Type: 2", "\tMax pressure tolerance(Bar):0 - " + tolerance, "",
            "\tPressure Calibration range:", "\t\t      Decimal   (Bar) / (m)", "\t\tMin:\t 200        0.00       0.0",
            "\t\tMax:\t3200        15.0       153", "\t\tAve.resol.: 5(mbar)  51(mm)"};
        // The pressure section follows the temperature section directly, its own lines starting
        // with a blank.
        EXPECT_EQ(Body(report), QStringList{""} + TemperatureLines + pressure);
        // Cat lists the six pressure constants, then the five TPR constants, then the reference
        // temperature last.
        const QStringList pressureCat{"-1", "0.005", "0", "0", "0", "0", "0.5", "0", "0", "0", "0", "20"};
        EXPECT_EQ(report.Cat, TemperatureCat + pressureCat);
    }
}

TEST_F(CalibrationReportTest, HeadLinesUpItsColons)
{
    // The title set here becomes the report's second line. It is cleared at the end so other tests
    // see no title.
    SetApplicationTitle("Pelagon 4.00");
    UseType(TesselHulmaNr);
    RegisterImage &rid = Core().RidImage;
    // Bytes 2 and 3 make the "12AB" that leads the production number, ahead of the logger's serial
    // display.
    rid[2] = 12;
    rid[3] = 0xAB;
    // Bytes 6, 7 and 8 are printed as the production date 05:03:21.
    rid[6] = 5;
    rid[7] = 3;
    rid[8] = 21;
    // Bytes 12 to 14 give the calibration date 07:11:22, and byte 15 gives the calibration number
    // 2.
    rid[12] = 7;
    rid[13] = 11;
    rid[14] = 22;
    rid[15] = 2;
    // DecodeRidDates must run before the report is built, so that the dates it prints come from
    // these bytes.
    DecodeRidDates();
    CheckRidCalibrationConstants();
    const TCalibrationReport report = BuildCalibrationReport("/d/1.RCI", TDateTime());
    // The ten head lines. The field names are padded so every colon falls in the same column.
    const QStringList head = report.Rci.Lines().mid(0, 10);
    const TCurrentLogger &logger = Core().CurrentLogger;
    EXPECT_EQ(head, (QStringList{"\tFilename: /d/1.RCI", "\tPelagon 4.00",
                                 "\tFile creation Date & Time: " + FormatDateTime(u"ddddd tt", TDateTime()),
                                 "\tRecorder type              : " + logger.GetDisplayName(),
                                 "\tRecorder number            : " + logger.RecorderID,
                                 "\tProduction number          : 12AB" + logger.GetSerialDisplay(),
                                 "\tProduction date [dd:mm:yy] : 05:03:21", "\tCalibration number         : 2",
                                 "\tCalibration date[dd:mm:yy] : 07:11:22", ""}));
    SetApplicationTitle(QString());
}

TEST_F(CalibrationReportTest, TemperatureFromTheBackupImageAndAResolutionOfAtLeastOne)
{
    UseType(TesselHeartNr);
    // The backup image is sized like the main one. The raw range is written only into it, so the
    // range lines can come only from the backup.
    Core().RbdImage = RegisterImage(Core().RidImage.size());
    Put12(Core().RbdImage, RecorderTypes[TesselHeartNr].Word72, 100, 4000);
    // This flag makes the report take the range from the backup image and add "(RBD-file)" to the
    // heading.
    RidDecoding().BackupImageLoaded = true;
    // 10.01 to 10.4 °C: both ends read 10, a resolution of 0 per count.
    PutExtended(RecorderTypes[TesselHeartNr].CalibOffset1, {10, 0.0001L});
    CheckRidCalibrationConstants();
    const TCalibrationReport report = BuildCalibrationReport("/d/1.RCI", TDateTime());
    EXPECT_EQ(Body(report).mid(9, 5),
              (QStringList{"", "\tTemperature Calibration range (RBD-file):", "\t\t      Decimal Temp.(\u00B0C)/(\u00B0F)",
                           "\t\tMin:\t4000       10 /   50", "\t\tMax:\t 100       10 /   50"}));
    // (10.4 − 10.01) / 3900 = 0.0001 °C per count, or 0.1 m°C, which would print as 0. The report
    // raises it to 1 m°C and 2 m°F.
    EXPECT_EQ(Body(report)[14], "\t\tAve.resol.: 1(m\u00B0C) / 2(m\u00B0F)");
}

// Stored values from 700 to 1500 print as they are. 699 and 1600, just outside, print as 1000.
TEST_F(CalibrationReportTest, AmbientPressureOutsideItsBoundsReadsAsAThousand)
{
    struct Case {
        std::uint16_t Stored;
        QString Line;
    };
    for (const Case &c : {Case{1600, "\tAmbient pressure (mBar): 1000"}, Case{699, "\tAmbient pressure (mBar): 1000"},
                          Case{700, "\tAmbient pressure (mBar): 700"}, Case{1500, "\tAmbient pressure (mBar): 1500"}}) {
        SCOPED_TRACE(c.Stored);
        UseType(TesselSarvoNr);
        ResetRidDecoding();
        Core().CurrentLogger.FirmwareVersion = 20;
        Core().RidImage.SetWord(RecorderTypes[TesselSarvoNr].AmbientPressureRegister, c.Stored);
        Core().RidImage[RecorderTypes[TesselSarvoNr].CalibrationSetRegister] = 7; // past the sarvo's codes
        CheckRidCalibrationConstants();
        const QStringList lines = BuildCalibrationReport("/d/1.RCI", TDateTime()).Rci.Lines();
        EXPECT_TRUE(lines.contains(c.Line));
        // A set code past the type's range prints no sensor-type line at all.
        EXPECT_FALSE(lines.join('\n').contains("Pressure Sensor Type"));
    }
}

// The ohm constants print before the Pt1000 temperature ones, and Cat follows the same order.
TEST_F(CalibrationReportTest, FreezeOrviListsItsOhmAndPt1000Constants)
{
    UseType(VostrelOrviNr);
    Core().RidImage[1] = 16;
    // Three constants only. Each section lists C0..C2 and no further coefficients.
    PutExtended(RecorderTypes[VostrelOrviNr].CalibOffset1, {-245, 2.5L, 0.001L});
    // The ohm constants are read from offset 150, not from an offset in the type record.
    PutExtended(150, {100, 0.5L, 0.25L});
    CheckRidCalibrationConstants();
    const TCalibrationReport report = BuildCalibrationReport("/d/1.RCI", TDateTime());
    EXPECT_EQ(Body(report),
              (QStringList{"", "\tOhm Calibration constants:", Dashes54, "\tOhm.C0: 100", "\tOhm.C1: 0.5",
                           "\tOhm.C2: 0.25", "", "\tTemperature Pt1000 constants:", Dashes54, "\tTemp.C0: -245",
                           "\tTemp.C1: 2.5", "\tTemp.C2: 0.001", "", "\tTemperature sensor type: Pt1000"}));
    EXPECT_EQ(report.Cat, (QStringList{"100", "0.5", "0.25", "-245", "2.5", "0.001"}));
}

// The inner temperature constants and both circuitry correction blocks are set in the calibration
// sets after CheckRidCalibrationConstants, so the report prints these in-memory values.
TEST_F(CalibrationReportTest, VostrelTdAddsInnerTemperatureAndCircuitryCorrections)
{
    UseType(VostrelTDNr);
    CheckRidCalibrationConstants();
    TCalibrationSets &sets = Core().Calibration;
    sets.InnerTemperature[1] = 0.01L;
    sets.TemperatureCountCompensation = {20, 1, 2, 3, 4, 5};
    sets.PressureCountCompensation = {21, 6, 7, 8, 9, 10};
    // 1 °C over 3900 counts: no floor of one here.
    TCalibrationRange &ti = RidDecoding().InnerTemperature;
    ti.RawLow = 100;
    ti.RawHigh = 4000;
    ti.EngAtLow = 1;
    ti.EngAtHigh = 2;
    // Eng 1 at raw 100 and 2 at raw 4000 give 2 °C / 36 °F and 1 °C / 34 °F. 1 °C over 3900 counts
    // is about 0.26 m°C per count, which prints as 0.
    const TCalibrationReport report = BuildCalibrationReport("/d/1.RCI", TDateTime());
    const QStringList &lines = report.Rci.Lines();
    // The slice runs from the blank before the Ti heading up to, but not including, the blank
    // before the pressure heading.
    const qsizetype from = lines.indexOf("\tTi Calibration constants:") - 1;
    const qsizetype to = lines.indexOf("\tPressure Calibration constants:") - 1;
    ASSERT_GT(from, 0);
    EXPECT_EQ(lines.mid(from, to - from),
              (QStringList{"", "\tTi Calibration constants:", Dashes54, "\tTi.C0: 0", "\tTi.C1: 0.01", "\tTi.C2: 0",
                           "\tTi.C3: 0", "\tTi.C4: 0", "\tTi.C5: 0", "", "\tTemperature Calibration range:",
                           "\t\t      Decimal Temp.(\u00B0C)/(\u00B0F)", "\t\tMin:\t4000        2 /   36",
                           "\t\tMax:\t 100        1 /   34", "\t\tAve.resol.: 0(m\u00B0C) / 0(m\u00B0F)", "",
                           "\tTemp.meas.circuitry Ti correction constants", "\t" + QString(43, u'-'),
                           "\tTtic.C1 : 1", "\tTtic.C2 : 2", "\tTtic.C3 : 3", "\tTtic.C4 : 4", "\tTtic.C5 : 5",
                           "\tTref    : 20", "", "\tPress.meas.circuitry Ti correction constants",
                           "\t" + QString(44, u'-'), "\tPtic.C1 : 6", "\tPtic.C2 : 7", "\tPtic.C3 : 8", "\tPtic.C4 : 9",
                           "\tPtic.C5 : 10", "\tTref    : 21"}));
    // Cat skips the six temperature constants, then lists the six Ti constants and each correction
    // block. Each block has its reference first (20, 21), although the lines print Tref last.
    EXPECT_EQ(report.Cat.mid(6, 18), (QStringList{"0", "0.01", "0", "0", "0", "0", "20", "1", "2", "3", "4", "5",
                                                  "21", "6", "7", "8", "9", "10"}));
}

// Suffix 1, 3 and 4 drop the pressure section, 2 drops the temperature section, and 0 keeps both.
TEST_F(CalibrationReportTest, TemperatureOnlyAndPressureOnlyVariantsLeaveOutTheOtherSection)
{
    struct Case {
        std::uint8_t Suffix;
        bool Temperature;
        bool Pressure;
    };
    for (const Case &c : {Case{1, true, false}, Case{2, false, true}, Case{3, true, false}, Case{4, true, false},
                          Case{0, true, true}}) {
        SCOPED_TRACE(c.Suffix);
        UseType(TesselHulmaNr);
        Core().CurrentLogger.FirmwareVersion = 19; // always a variant from firmware 17
        Core().ModelNameSuffixIndex = c.Suffix;
        ResetRidDecoding();
        CheckRidCalibrationConstants();
        const QStringList lines = BuildCalibrationReport("/d/1.RCI", TDateTime()).Rci.Lines();
        EXPECT_EQ(lines.contains("\tTemperature Calibration constants:"), c.Temperature);
        EXPECT_EQ(lines.contains("\tPressure Calibration constants:"), c.Pressure);
    }
}

} // namespace
} // namespace pelagon
