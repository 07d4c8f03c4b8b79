/*
 * Tests ConvertGPSData end to end. Each test writes a .DAD download into a temporary folder, sets
 * recorder, preference and conversion state, converts, and reads the G1234 output files back. The
 * GpsDriver fixture fills CoreState with a GPS recorder and gives the MID, RID and RBD images one
 * register layout from MakeImage, so start time, sequence and calibration all come from registers.
 * Put stores long double constants in extended encoding at a set's calibration offset. The tests
 * cover headers and rows, pressure units and gravity, reconversion settings, out-of-range
 * reporting, counter resets, and failures that must keep older files and report one message.
 */
#include "conversion/gps/gps_driver.h"

#include "conversion_fixture.h"
#include "core/model/model_table.h"
#include "platform/extended_codec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <limits>
#include <string>
#include <vector>

namespace pelagon {
namespace {

class GpsDriver : public ConversionTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, then recorder state is set on top of it.
        ConversionTest::SetUp();
        CoreState &core = Core();
        core.CurrentLogger.Model = TesselGPSNr;
        core.CurrentLogger.FirmwareVersion = 10;
        core.CurrentLogger.SeqNumber = 3;
        core.CurrentLogger.RecorderID = QStringLiteral("G1234");
        core.DataFilePrefs.SeparateDateTimePref = 1;
        core.DataFilePrefs.DecimalPointPref = 1;
        core.MidImage = MakeImage();
        // All three images hold the same layout, so whichever one CalibrationSource picks gives
        // the same constants.
        core.RidImage = MakeImage();
        core.RbdImage = MakeImage();
        dad_ = dir_.filePath(QStringLiteral("G1234.DAD"));
    }

    static RegisterImage MakeImage()
    {
        RegisterImage mid(2400);
        // Begun 31.12.99 12:00:00, no delay.
        mid[18] = 31;
        mid[19] = 12;
        mid[20] = 99;
        mid[23] = 12;
        // Row 1: hourly, 100 intervals, no GPS; the sequence is row 1 only.
        mid[67] = 1;
        mid[71] = 100;
        for (RegisterImage::Register r = 115; r <= 128; ++r)
            mid[r] = 1;
        const TRec &row = RecorderTypes[TesselGPSNr];
        // A second value of 0.01 in sets 1 and 2 turns the small run's raw 266 and 276 into 2.660
        // and 2.76 in its .DAT.
        Put(mid, row.CalibOffset1, {0, 0.01L, 0, 0, 0, 0});
        Put(mid, row.CalibOffset2, {0, 0.01L, 0, 0, 0, 0});
        Put(mid, row.CalibOffset3, {0, 0, 0, 0, 0, 0});
        return mid;
    }

    static void Put(RegisterImage &image, RegisterImage::Register at, const std::vector<long double> &values)
    {
        // Value i takes ExtendedSize bytes from at + i * ExtendedSize, so at + 2 * ExtendedSize
        // addresses the third value, as the corrupt-constants test uses.
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto bytes = EncodeExtended(values[i]);
            for (std::size_t k = 0; k < ExtendedSize; ++k)
                image[at + static_cast<RegisterImage::Register>(i * ExtendedSize + k)] = bytes[k];
        }
    }

    void WriteFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // A fatal assertion in a void helper ends only the helper, not the calling test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QString Read(const QString &ext) const
    {
        QFile file(dir_.filePath(QStringLiteral("G1234.") + ext));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing>");
        return QString::fromLatin1(file.readAll());
    }

    // false is the plain conversion whose headers show "Reconvertion: 0"; tests needing
    // reconversion call ConvertGPSData with true directly.
    bool Convert() { return ConvertGPSData(false, dad_, stamp_); }

    QTemporaryDir dir_;
    QString dad_;
    // A fixed stamp lets each header's date-time line be rebuilt with FormatDateTime from the same
    // time and format.
    THeaderStamp stamp_{EncodeDateTime(2026, 3, 4, 5, 6, 7, 0), DefaultFormatSettings()};
};

QString CrLfLines(const QStringList &lines)
{
    // Appends a final CRLF because the written files end their last line with one; .DAC is
    // compared without this helper.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

TEST_F(GpsDriver, SmallRunWritesEveryFile)
{
    TRecordingMainWindow &window = InstallRecordingMainWindow();
    Core().CurrentLogger.Serial = 1234;
    // Two records: 10 20 17 and 11 21 17.
    WriteFile(dad_, "10\n20\n17\n11\n21\n17\n");
    ASSERT_TRUE(Convert());
    EXPECT_TRUE(Messages.empty());
    // The call carries sequence number 3 and serial 1234 set above.
    EXPECT_TRUE(window.Calls().contains(QStringLiteral("WithSequenceGroupMember(3, 1234, 7, -1)")));

    const QString now = FormatDateTime(u"ddddd tt", stamp_.Time, stamp_.Format);
    const QStringList common{
        QStringLiteral("#1\tRecorder:\t3G1234"), QStringLiteral("#2\tFile type:\t0"),
        QStringLiteral("#3\tColumns:\t5"),        QStringLiteral("#4\tChannels:\t2"),
        QStringLiteral("#5\tField separation:\t0"), QStringLiteral("#6\tDecimal point:\t1"),
        QStringLiteral("#7\tDate def.:\t0\t0"),   QStringLiteral("#8\tTime def.:\t0"),
    };
    // .DAT shows values with the decimals its channel lines name, 3 for temperature and 2 for
    // pressure; .DAB keeps the raw counts.
    EXPECT_EQ(Read(QStringLiteral("DAT")),
              CrLfLines(QStringList{QStringLiteral("#0\tDate-time:\t") + now} + common
                    + QStringList{QStringLiteral("#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1"),
                                  QStringLiteral("#10\tChannel 2:\tPressure(bar)\tPress(bar)\t2\t1"),
                                  QStringLiteral("#11\tReconvertion:\t0"),
                                  QStringLiteral("1\t31.12.99\t12:00:00\t2.660\t2.76"),
                                  QStringLiteral("2\t31.12.99\t13:00:00\t2.670\t2.77")}));
    EXPECT_EQ(Read(QStringLiteral("DAB")),
              CrLfLines(QStringList{QStringLiteral("#B\tDate-time:\t") + now} + common
                    + QStringList{QStringLiteral("#9\tChannel 1:\tTemperature\tTemp\t3\t1"),
                                  QStringLiteral("#10\tChannel 2:\tPressure\tPress\t2\t1"),
                                  QStringLiteral("#11\tReconvertion:\t0"),
                                  QStringLiteral("1\t31.12.99\t12:00:00\t266\t276"),
                                  QStringLiteral("2\t31.12.99\t13:00:00\t267\t277")}));
    // Row 1 has GPS off, so each measurement gets only its pressure-count line ending in 0.
    EXPECT_EQ(Read(QStringLiteral("GPS")),
              CrLfLines({QStringLiteral("MesNr\tGPSNr\t  Date  \t  Time  \tLC \tSApl\tHR1\tHRS\t    GPS-dec    \t"
                                    "  GPS-hex  \t      POSITION      \tEC"),
                     QStringLiteral("1\t31.12.99\t12:00:00\t276\t0"), QStringLiteral("2\t31.12.99\t13:00:00\t277\t0")}));
    // No position was received, so .POS and .AGF hold just their headers.
    EXPECT_EQ(Read(QStringLiteral("POS")),
              CrLfLines({QStringLiteral("MesNr\tGPSNr\t  Date  \t  Time  \tHT\tHP\tHE\t    HG-POSITION     \tLT\tLP\tLE\t"
                                    "    LG-POSITION     ")}));
    EXPECT_EQ(Read(QStringLiteral("AGF")),
              CrLfLines({QStringLiteral("MesNr\tGPSNr\t  Date  \t  Time  \tLC \t-Lati-GLOBAL-Long-\t-Lati- FPS1 -Long-\t"
                                    "-Lati- FPS2 -Long-\t-- ID --")}));
    // The echo lists the download's bytes three per record, with no final CRLF.
    EXPECT_EQ(Read(QStringLiteral("DAC")).toStdString(), QStringLiteral("------------  1  -----------------------------------\r\n"
                                                          "     1     10  20  17     11  21  17").toStdString());
    // The same four totals lines follow both the temperature and the pressure section.
    const QStringList totals{QStringLiteral("\tDV-OORS detected :  0"), QStringLiteral("\tDV-OORS corrected:  0"),
                             QStringLiteral("\tUV-OORS detected :  0"), QStringLiteral("\tUV-OORS corrected:  0")};
    EXPECT_EQ(Read(QStringLiteral("OOR")),
              CrLfLines(QStringList{QStringLiteral("\tFilename               : ") + dir_.filePath(QStringLiteral("G1234.OOR")),
                                QStringLiteral("\tTime of Conversion     : ") + now,
                                QStringLiteral("\tDV OOR detection method: Full Scale (1-4094)"),
                                QStringLiteral("\tDV correction method   : No correction"),
                                QStringLiteral("\tUV correction method   : No correction"),
                                QString(),
                                QStringLiteral("     \t              Measurement"),
                                QStringLiteral("\tMeas.Nr. Time&Date       Type    Value    OOR   CORR.-Value"),
                                QStringLiteral("\t------------------------------------------------------------"),
                                QStringLiteral("\tTemperature OORS")}
                    + totals + QStringList{QString(), QStringLiteral("\tPressure OORS")} + totals));

    const TConversionTotals &t = Conversion().GpsTotals;
    EXPECT_EQ(t.Measurements, 2);
    EXPECT_EQ(t.Converted, 2);
    EXPECT_EQ(t.Gps.TdMeasurements, 2);
    // In the year the rows' "99" is read back as.
    EXPECT_EQ(t.LastMeasurement, EncodeDateTime(1999, 12, 31, 13, 0, 0, 0));
    // One row interval, an hour, after the last measurement.
    EXPECT_EQ(t.NextMeasurement, EncodeDateTime(1999, 12, 31, 14, 0, 0, 0));
    EXPECT_EQ(t.DvOorsDetected, 0);
    EXPECT_EQ(t.UvOorsDetected, 0);
}

// The totals date the measurements in the year their rows' two-digit year
// is read back as: a run begun on 31.12.91 in 2091, one begun on 31.12.92 in
// 1992.
TEST_F(GpsDriver, TheTotalsTakeTheTwoDigitYearAsTheRowsAreReadBack)
{
    InstallRecordingMainWindow();
    WriteFile(dad_, "10\n20\n17\n11\n21\n17\n");
    // Each pair is the two-digit year written to register 20 and the full year expected in the
    // totals.
    const int years[][2] = {{91, 2091}, {92, 1992}};
    for (const auto &[yy, full] : years) {
        Core().MidImage[20] = static_cast<std::uint8_t>(yy);
        ASSERT_TRUE(Convert()) << yy;
        // Rows keep the two-digit year as stored.
        EXPECT_EQ(Read(QStringLiteral("DAT")).count(QStringLiteral("\t31.12.%1\t").arg(yy)), 2) << yy;
        const TConversionTotals &t = Conversion().GpsTotals;
        // Comparing formatted text makes a failure print readable dates rather than raw TDateTime
        // values.
        const auto text = [](TDateTime time) { return FormatDateTime(u"yyyy-mm-dd hh:nn:ss", time).toStdString(); };
        EXPECT_EQ(text(t.LastMeasurement), text(EncodeDateTime(full, 12, 31, 13, 0, 0, 0))) << yy;
        EXPECT_EQ(text(t.NextMeasurement), text(EncodeDateTime(full, 12, 31, 14, 0, 0, 0))) << yy;
    }
}

// The pressures 2.76 and 2.77 bar of the small run in each unit: depth at
// 100/9.80665 m a bar, in seawater 0.9746588693957114 of it, 1.8287999879299202 m
// a fathom, 14.5037744 psi a bar.
TEST_F(GpsDriver, PressureInEachUnit)
{
    struct Case {
        std::uint8_t Unit;
        bool Seawater;
        const char *First;
        const char *Second;
    };
    // Worked: 2.76 × 100 / 9.80665 = 28.14417 m, × 0.97466 = 27.43096 m; 28.14417 / 1.8288 =
    // 15.38942; 2.76 × 14.5037744 = 40.03042 psi, with or without seawater.
    const Case cases[] = {
        {1, false, "28.14417", "28.24614"}, {1, true, "27.43096", "27.53035"},
        {2, false, "15.38942", "15.44518"}, {2, true, "14.99943", "15.05378"},
        {3, false, "40.03042", "40.17546"}, {3, true, "40.03042", "40.17546"},
    };
    WriteFile(dad_, "10\n20\n17\n11\n21\n17\n");
    for (const Case &c : cases) {
        Core().PressureUnits.Unit = c.Unit;
        // Five decimals replace the two shown in the small run, so every unit shows five places.
        Core().PressureUnits.Decimals = 5;
        Conversion().Formulas.UseSWD = c.Seawater;
        ASSERT_TRUE(Convert());
        const QStringList dat = Read(QStringLiteral("DAT")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_GE(dat.size(), 2);
        // section from column 4 to the end yields the pressure because it is the last column.
        EXPECT_EQ(dat[dat.size() - 2].section(u'\t', 4).toStdString(), c.First) << int(c.Unit) << c.Seawater;
        EXPECT_EQ(dat.back().section(u'\t', 4).toStdString(), c.Second) << int(c.Unit) << c.Seawater;
    }
}

// A reconversion with the user's g takes 100/g metres a bar: g 9.80665
// gives the depths of the standard factor, g 9.78 more. Bar and psi stay.
TEST_F(GpsDriver, AReconversionWithTheUsersGravityTakesOneHundredOverGMetresABar)
{
    struct Case {
        long double Gravity;
        std::uint8_t Unit;
        const char *First;
        const char *Second;
    };
    // Worked: 2.76 × 100 / 9.78 = 28.2209, × 0.97466 = 27.50571 m; bar stays 2.76000 and psi stays
    // 40.03042.
    const Case cases[] = {
        {9.80665L, 1, "27.43096", "27.53035"}, {9.78L, 1, "27.50571", "27.60537"},
        {9.78L, 2, "15.04031", "15.09480"},    {9.78L, 0, "2.76000", "2.77000"},
        {9.78L, 3, "40.03042", "40.17546"},
    };
    WriteFile(dad_, "10\n20\n17\n11\n21\n17\n");
    Conversion().Formulas.UserGravityOn = true;
    // With seawater on, g 9.80665 reproduces the seawater depths of the previous test.
    Conversion().Formulas.UseSWD = true;
    Core().PressureUnits.Decimals = 5;
    for (const Case &c : cases) {
        Conversion().Formulas.UserGravity = c.Gravity;
        Core().PressureUnits.Unit = c.Unit;
        // true runs the reconversion path.
        ASSERT_TRUE(ConvertGPSData(true, dad_, stamp_));
        const QStringList dat = Read(QStringLiteral("DAT")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_GE(dat.size(), 2);
        const auto shown = [&](long double g) { return std::to_string(static_cast<double>(g)); };
        EXPECT_EQ(dat[dat.size() - 2].section(u'\t', 4).toStdString(), c.First) << shown(c.Gravity) << int(c.Unit);
        EXPECT_EQ(dat.back().section(u'\t', 4).toStdString(), c.Second) << shown(c.Gravity) << int(c.Unit);
    }
}

// The counters the report shows start from 0 in the GPS recorder's
// conversion too, whatever a conversion before left.
TEST_F(GpsDriver, TheReportCountersStartFromZero)
{
    WriteFile(dad_, "10\n20\n17\n");
    // Nonzero leftovers stand for what a conversion before could leave.
    Conversion().Formulas.TemperatureEstimate.Count = 3;
    Conversion().Formulas.InnerTemperatureEstimate.Count = 4;
    Conversion().Formulas.PressureEstimate.Count = 5;
    Core().CorrectionTemperature.LimitedCount = 6;
    ASSERT_TRUE(Convert());
    EXPECT_EQ(Conversion().Formulas.TemperatureEstimate.Count, 0);
    EXPECT_EQ(Conversion().Formulas.InnerTemperatureEstimate.Count, 0);
    EXPECT_EQ(Conversion().Formulas.PressureEstimate.Count, 0);
    EXPECT_EQ(Core().CorrectionTemperature.LimitedCount, 0);
}

TEST_F(GpsDriver, ReconversionTakesStartAndRowsFromTheSequenceSettings)
{
    TRecordingSequenceServices &services = InstallRecordingSequenceServices();
    services.Timing.StartDate = EncodeDate(2026, 5, 6);
    services.Timing.StartTime = EncodeTime(7, 0, 0, 0);
    services.GpsSequence.Rows[0].Minutes = 30;
    services.GpsSequence.Rows[0].Count = 100;
    services.GpsSequence.Sequence.fill(1);
    // With this false, the reconversion takes start and rows from the recording services, not from
    // the MID image.
    Conversion().ReconIntervalsFromMid = false;
    // The offsets as the dialogs store them: subtract 1.25 °C and 0.5 bar.
    Conversion().Recon.TemperatureOffset = {true, 1.25, false, 1};
    Conversion().Recon.PressureOffset = {true, 0.5, false, 1};
    Core().NoTemperatureCorrection = true;
    Core().TemperatureUnits.Unit = 1; // °F
    Core().PressureUnits.Unit = 1;    // m
    WriteFile(dad_, "10\n20\n17\n11\n21\n17\n");
    ASSERT_TRUE(ConvertGPSData(true, dad_, stamp_));

    // Worked: (2.66 − 1.25) × 1.8 + 32 = 34.538 °F; (2.76 − 0.5) × 100 / 9.80665 × 0.97466 ≈ 22.46
    // m; rows start at 07:00 and step 30 minutes.
    const QStringList dat = Read(QStringLiteral("DAT")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Seventeen lines: nine header lines #0 to #8, six setting lines, and two rows.
    ASSERT_EQ(dat.size(), 17);
    // Joining with "|" gives one string, so a failure shows every line at once.
    EXPECT_EQ(dat.mid(9).join(u'|').toStdString(), (QStringList{QStringLiteral("#9\tChannel 1:\tTemperature(°F)\tTemp(°F)\t3\t1"),
                                       QStringLiteral("#10\tChannel 2:\tDepth(m)\tDepth(m)\t2\t2"),
                                       QStringLiteral("#11\tReconvertion:\t1"),
                                       QStringLiteral("#12\tNo Temperature correction:\t1"),
                                       QStringLiteral("#13\tPressure offset correction:\t1\t-0.500"),
                                       QStringLiteral("#21\tTemperature offset correction:\t1\t-1.250"),
                                       // (2.66 - 1.25) °C in °F; (2.76 - 0.5) bar in m of sea water.
                                       QStringLiteral("1\t06.05.26\t07:00:00\t34.538\t22.46"),
                                       QStringLiteral("2\t06.05.26\t07:30:00\t34.556\t22.56")})
                                          .join(u'|')
                                          .toStdString());
    EXPECT_TRUE(Read(QStringLiteral("DAB")).contains(QStringLiteral("#11\tReconvertion:\t1\r\n")));
}

// A retrieval's GPS conversion applies the offsets whose "use at next data
// retrieval" is ticked as it starts, whatever the reconversion switches
// say, and its .DAT and report name just those.
TEST_F(GpsDriver, ARetrievalAppliesTheOffsetsTickedForIt)
{
    WriteFile(dad_, "10\n20\n17\n");
    struct Case {
        bool On;
        bool AtRetrieval;
    };
    // On alone must apply nothing; the retrieval tick alone must apply both offsets.
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        Conversion().Recon.TemperatureOffset = {c.On, 1.25, c.AtRetrieval, 1};
        Conversion().Recon.PressureOffset = {c.On, 0.5, c.AtRetrieval, 1};
        // With a report order, the run also writes the .CIT report read below.
        ASSERT_TRUE(ConvertGPSData(false, dad_, stamp_, TConversionReportOrder{}));
        const QStringList dat = Read(QStringLiteral("DAT")).split(QStringLiteral("\r\n"));
        EXPECT_EQ(dat.contains(QStringLiteral("#13\tPressure offset correction:\t1\t-0.500")), c.AtRetrieval);
        EXPECT_EQ(dat.contains(QStringLiteral("#21\tTemperature offset correction:\t1\t-1.250")), c.AtRetrieval);
        const QStringList cit = Read(QStringLiteral("CIT")).split(QStringLiteral("\r\n"));
        EXPECT_EQ(cit.contains(QStringLiteral("\tTemperature offset adjusted (°C): -1.250")), c.AtRetrieval);
        EXPECT_EQ(cit.contains(QStringLiteral("\tNo Pressure offset adjustment")), !c.AtRetrieval);
    }
}

TEST_F(GpsDriver, OorHeaderNamesEveryDetectionMethod)
{
    // Indexed by method value 0 to 3.
    const char *names[] = {"Full Scale (1-4094)", "RBD values", "RID values", "User definition"};
    for (std::uint8_t method = 0; method < 4; ++method) {
        Conversion().OutOfRange.DvOorMethod = method;
        // The method is named on the third header line.
        const QStringList lines = GpsOorHeaderLines(QStringLiteral("G1234.OOR"), stamp_);
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines[2], QStringLiteral("\tDV OOR detection method: ") + QString::fromLatin1(names[method]));
    }
}

TEST_F(GpsDriver, DvMethodFollowsTheImagesWithRanges)
{
    WriteFile(dad_, "10\n20\n17\n");
    Core().CalibrationRangesFoundInRid = true;
    ASSERT_TRUE(Convert());
    // Ranges in the RID select method 2; once the backup also has ranges, method 1 wins.
    EXPECT_EQ(Conversion().OutOfRange.DvOorMethod, 2);
    EXPECT_TRUE(Read(QStringLiteral("OOR")).contains(QStringLiteral("\tDV OOR detection method: RID values\r\n")));
    Core().CalibrationRangesFoundInBackup = true;
    ASSERT_TRUE(Convert());
    EXPECT_EQ(Conversion().OutOfRange.DvOorMethod, 1);
}

TEST_F(GpsDriver, CorruptConstantsEndTheRunWithItsMessage)
{
    constexpr long double NaN = std::numeric_limits<long double>::quiet_NaN();
    const QString advice = QStringLiteral("\rPlease use your RBD file to\rrestore the original constants");
    struct Case {
        std::uint8_t Source;
        int Set; // 1 temperature, 2 pressure, 3 compensation
        QString Text;
        QString Caption;
    };
    // A corrupt set 1 in any source gives the general message naming that file; set 3 in MID and
    // set 2 in RID give the corrupted-constants message with the RBD advice.
    const std::vector<Case> cases{
        {0, 1, QStringLiteral("The calibration constants in the MID file\rare erronous. Terminating conversion"),
         QStringLiteral("Conversion Error")},
        {0, 3, QStringLiteral("The Pressure or Temp.Ref. calibration constants are corrupted") + advice,
         QStringLiteral("Error in MID")},
        {1, 1, QStringLiteral("The calibration constants in the RID file\rare erronous. Terminating conversion"),
         QStringLiteral("Conversion Error")},
        {1, 2, QStringLiteral("The Pressure or Temp.Ref. calibration constants are corrupted") + advice,
         QStringLiteral("Error in RID")},
        {2, 2, QStringLiteral("The calibration constants in the RBD file\rare erronous. Terminating conversion"),
         QStringLiteral("Conversion Error")},
    };
    WriteFile(dad_, "10\n20\n17\n");
    const TRec &row = RecorderTypes[TesselGPSNr];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Caption.toStdString());
        // The images are rebuilt each case so the NaN from the previous case does not remain.
        Core().MidImage = MakeImage();
        Core().RidImage = MakeImage();
        Core().RbdImage = MakeImage();
        Messages.clear();
        // An older result of the same name.
        WriteFile(dir_.filePath(QStringLiteral("G1234.DAT")), "older\r\n");
        Core().CalibrationSource = c.Source;
        RegisterImage &image = c.Source == 1 ? Core().RidImage : c.Source == 2 ? Core().RbdImage : Core().MidImage;
        const RegisterImage::Register at = c.Set == 1 ? row.CalibOffset1 : c.Set == 2 ? row.CalibOffset2 : row.CalibOffset3;
        // NaN in the third value of the chosen set.
        Put(image, at + 2 * ExtendedSize, {NaN});
        EXPECT_FALSE(Convert());
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].Text.toStdString(), c.Text.toStdString());
        EXPECT_EQ(Messages[0].Caption.toStdString(), c.Caption.toStdString());
        EXPECT_EQ(Messages[0].Flags & MB_ICONMASK, MB_ICONERROR);
        // The run fails before writing: the older .DAT stays and .GPS is never created.
        EXPECT_EQ(Read(QStringLiteral("DAT")), QStringLiteral("older\r\n"));
        EXPECT_EQ(Read(QStringLiteral("GPS")), QStringLiteral("<missing>"));
    }
}

TEST_F(GpsDriver, FailedFileSetupKeepsTheOlderFiles)
{
    WriteFile(dad_, "10\n20\n17\n");
    WriteFile(dir_.filePath(QStringLiteral("G1234.DAT")), "older\r\n");
    // A folder where the .POS should go cannot be replaced.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("G1234.POS")));
    EXPECT_FALSE(Convert());
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Caption, QStringLiteral("File handle error"));
    // The failed setup neither replaces .DAT nor creates .DAB.
    EXPECT_EQ(Read(QStringLiteral("DAT")), QStringLiteral("older\r\n"));
    EXPECT_EQ(Read(QStringLiteral("DAB")), QStringLiteral("<missing>"));
}

TEST_F(GpsDriver, MissingDownloadIsReported)
{
    // No download was written, so G1234.DAD does not exist.
    EXPECT_FALSE(Convert());
    ASSERT_EQ(Messages.size(), 1u);
    // The message joins path and text with "\r" line breaks.
    EXPECT_EQ(Messages[0].Text, QStringLiteral("Not found: ") + dad_ + QStringLiteral("\rTerminating conversion!"));
    EXPECT_EQ(Messages[0].Caption, QStringLiteral("DAD File Not Found"));
}

} // namespace
} // namespace pelagon
