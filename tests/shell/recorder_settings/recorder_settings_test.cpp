/*
 * Checks how the current recorder's settings file reaches the program-wide state.
 * LoadRecorderSettings reads it into Conversion() (out-of-range limits, formulas, reconversion and
 * angle settings) and Sequences(), and SaveRecorderSettings and SaveConversionStatistics write
 * that state back. The fixture resets the conversion state around each test, starts on the CTD
 * type, and points the data directory and recorder ID at a temporary folder, so the file File()
 * opens is a new one for each test. Tests either write keys by hand and check the loaded state, or
 * set the state and check the saved keys.
 */
#include "shell/recorder_settings/recorder_settings.h"

#include "conversion/state/conversion_state.h"
#include "core/services/event_log.h"
#include "sequences/sequence_state.h"
#include "shell_fixture.h"
#include "support/logged_boxes.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace pelagon::test {
namespace {

// The current recorder's settings file against the program-wide settings.
class RecorderSettingsTest : public ShellFixture {
protected:
    // The conversion state is reset after the base set-up so each test loads into defaults; the
    // data directory and recorder ID together give the file name.
    void SetUp() override
    {
        ShellFixture::SetUp();
        ResetConversionState();
        UseType(TesselCTDNr);
        Core().DataDirectory = dir_.path();
        Core().CurrentLogger.RecorderID = QStringLiteral("S1234");
    }
    void TearDown() override
    {
        // Reset again before the base tear-down so no loaded value carries into the next test.
        ResetConversionState();
        ShellFixture::TearDown();
    }
    // A new IniFile on the current name at each call, so a read after a save sees what was saved.
    static IniFile File() { return IniFile(Core().CurrentLogger.GetIniFileName()); }

    QTemporaryDir dir_;
};

TEST_F(RecorderSettingsTest, UserLimitsAndSalinityOffsetLoadIntoTheConversion)
{
    {
        // Written and saved in its own scope, before the load reads the file.
        IniFile ini = File();
        ini.WriteInteger("OOR", "UOR", 3);
        ini.WriteInteger("OOR", "UDVMin", 120);
        ini.WriteInteger("OOR", "UDVMax", 3900);
        ini.WriteInteger("OOR", "UUVMin", -2);
        ini.WriteInteger("OOR", "UPUVMax", 300);
        ini.WriteInteger("OOR", "UCDVMin", 77);
        ini.WriteInteger("OOR", "USUVMax", 40);
        ini.WriteFloat("Measurments", "SalAdjust", 0.125);
        ini.WriteInteger("Measurments", "SalOffsetFromPoint", 42);
        ASSERT_TRUE(ini.Save());
    }
    ASSERT_TRUE(LoadRecorderSettings());

    const TOutOfRangeSettings &oor = Conversion().OutOfRange;
    EXPECT_EQ(oor.DvOorMethod, 3);
    // UDVMin and UDVMax fill the user column of the temperature raw limits.
    EXPECT_EQ(oor.TemperatureDV.Lower[UserDvLimitSet], 120);
    EXPECT_EQ(oor.TemperatureDV.Upper[UserDvLimitSet], 3900);
    // The other columns are the calibration ranges' and full scale's.
    EXPECT_EQ(oor.TemperatureDV.Lower[0], 0);
    EXPECT_EQ(oor.TemperatureDV.Upper[2], 4050);
    // Only UUVMin was written, so the temperature's high engineering limit keeps its default 55.
    EXPECT_EQ(oor.TemperatureUV.Low, -2);
    EXPECT_EQ(oor.TemperatureUV.High, 55);
    EXPECT_EQ(oor.DepthUV.High, 300);
    // No pressure key was written: the user column keeps its defaults 10 and 4090.
    EXPECT_EQ(oor.PressureDV.Lower[UserDvLimitSet], 10);
    EXPECT_EQ(oor.PressureDV.Upper[UserDvLimitSet], 4090);
    EXPECT_EQ(oor.ConductivityDV.Lower[UserDvLimitSet], 77);
    EXPECT_EQ(oor.ConductivityUV.Low, 4);
    EXPECT_EQ(oor.SalinityUV.Low, 2);
    EXPECT_EQ(oor.SalinityUV.High, 40);
    // SalAdjust and SalOffsetFromPoint land in the conductivity offset of the formulas.
    EXPECT_EQ(Conversion().Formulas.ConductivityOffset, 0.125L);
    EXPECT_EQ(Conversion().Formulas.ConductivityOffsetFirst, 42);
}

// A number of the file that is no finite number takes its default and is
// told once: a log line each, and one box listing every refused key with its
// file and the default used. The save writes the defaults in.
TEST_F(RecorderSettingsTest, NumbersThatAreNotFiniteKeepTheirDefaultsAndAreToldOnce)
{
    LoggedBoxes boxes;
    // Each case names a key, the non-finite text written there, a reader of where the load puts
    // the value, and the default expected instead.
    struct Case {
        const char *section;
        const char *key;
        const char *text;
        std::function<double()> read;
        double defaultValue;
    };
    const TReconversionSettings &recon = Conversion().Recon;
    const Case cases[] = {
        {"Measurments", "TempAdjust", "nan", [&] { return recon.TemperatureOffset.Value; }, 0},
        {"Measurments", "PressAdjust", "inf", [&] { return recon.PressureOffset.Value; }, 0},
        {"Measurments", "SalAdjust", "-inf", [] { return double(Conversion().Formulas.ConductivityOffset); }, 0},
        {"LastReconUserDef", "StartDate", "NaN", [&] { return recon.PreviousReconStartDate.value; }, 2000},
    };
    const QString file = Core().CurrentLogger.GetIniFileName();
    {
        IniFile ini = File();
        for (const Case &c : cases)
            ini.WriteString(c.section, c.key, c.text);
        ASSERT_TRUE(ini.Save());
    }
    // The log's size before the load is the offset read from, so only lines this load wrote are
    // counted.
    QFile log(EventLog::LogPath());
    const qint64 logged = log.size();
    ASSERT_TRUE(LoadRecorderSettings());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    log.seek(logged);
    const QString lines = QString::fromLatin1(log.readAll());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.read(), c.defaultValue);
        EXPECT_TRUE(lines.contains(QStringLiteral("[%1] %2=%3 in \"%4\" is not a number; the default %5 is used\r\n")
                                       .arg(c.section, c.key, c.text, file)
                                       .arg(c.defaultValue)))
            << lines.toStdString();
        // Each refused key appears exactly once in this load's lines.
        EXPECT_EQ(lines.count(QStringLiteral("] %1=%2 in").arg(c.key, c.text)), 1);
    }
    QStringList refused;
    for (const Case &c : cases)
        refused.append(QStringLiteral("[%1] %2=%3 in \"%4\" is not a number; the default %5 is used")
                           .arg(c.section, c.key, c.text, file)
                           .arg(c.defaultValue));
    // The box joins its heading and one line per refused key with carriage returns, in the order
    // of the cases.
    const QString boxText = "The recorder's settings hold values that are not numbers. Their defaults are used, and "
                            "saved with the settings:\r" +
                            refused.join(u'\r');
    ASSERT_EQ(boxes.Boxes().size(), 1U);
    EXPECT_EQ(boxes.Boxes()[0].Text, boxText);
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Recorder settings");
    EXPECT_EQ(boxes.Boxes()[0].Flags, MB_OK | MB_ICONWARNING);

    // A connect and a retrieval read the file again: what was refused before is
    // not logged again, a value refused anew is.
    const auto loggedBy = [](const std::function<void()> &step) {
        // Measures the log's growth around a step; a log that cannot be opened or sought gives
        // "<no log>", which fails the empty check below.
        const qint64 from = QFileInfo(EventLog::LogPath()).size();
        step();
        QFile file(EventLog::LogPath());
        if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
            return QStringLiteral("<no log>");
        return QString::fromLatin1(file.readAll());
    };
    // Two more loads of the same texts log nothing and show no second box.
    EXPECT_EQ(loggedBy([] {
                  EXPECT_TRUE(LoadRecorderSettings());
                  EXPECT_TRUE(LoadRecorderSettings());
              }),
              QString());
    EXPECT_EQ(boxes.Boxes().size(), 1U);
    {
        IniFile ini = File();
        // 1e999 is beyond a double's range, so it is refused; because it is a new text, it is
        // logged.
        ini.WriteString("Measurments", "TempAdjust", "1e999");
        ASSERT_TRUE(ini.Save());
    }
    const QString again = loggedBy([] { EXPECT_TRUE(LoadRecorderSettings()); });
    EXPECT_EQ(again.count(QStringLiteral(" is not a number")), 1) << again.toStdString();
    EXPECT_TRUE(again.contains(QStringLiteral("TempAdjust=1e999 in"))) << again.toStdString();
    // The box of that load lists all it refused.
    ASSERT_EQ(boxes.Boxes().size(), 2U);
    // The second box still lists all four keys, including the ones already logged.
    EXPECT_EQ(boxes.Boxes()[1].Text, QString(boxText).replace("TempAdjust=nan", "TempAdjust=1e999"));

    // Saved, the file holds the defaults: the next load refuses nothing.
    ASSERT_TRUE(SaveRecorderSettings());
    EXPECT_EQ(File().ReadString("Measurments", "TempAdjust", {}), "0");
    EXPECT_EQ(File().ReadString("Measurments", "PressAdjust", {}), "0");
    EXPECT_TRUE(LoadRecorderSettings());
    EXPECT_EQ(boxes.Boxes().size(), 2U);
}

TEST_F(RecorderSettingsTest, SaveWritesWhatTheConversionHoldsNow)
{
    // Loaded first so the save starts from the file's values plus the changes below.
    ASSERT_TRUE(LoadRecorderSettings());
    // As the limit dialogs and the offset frame store their values.
    TOutOfRangeSettings &oor = Conversion().OutOfRange;
    oor.DvOorMethod = 1;
    oor.PressureDV.Lower[UserDvLimitSet] = 200;
    oor.PressureDV.Upper[UserDvLimitSet] = 3000;
    oor.DepthUV = {5, 250};
    oor.ConductivityUV = {15, 50};
    oor.AngleDV[0].Lower[UserDvLimitSet] = 99; // no angle keys for this type
    Conversion().Formulas.ConductivityOffset = -0.5L;
    Conversion().Formulas.ConductivityOffsetFirst = 7;
    ASSERT_TRUE(SaveRecorderSettings());

    const IniFile ini = File();
    EXPECT_EQ(ini.ReadInteger("OOR", "UOR", -1), 1);
    EXPECT_EQ(ini.ReadInteger("OOR", "UPDVMin", -1), 200);
    EXPECT_EQ(ini.ReadInteger("OOR", "UPDVMax", -1), 3000);
    EXPECT_EQ(ini.ReadInteger("OOR", "UPUVMin", -1), 5);
    EXPECT_EQ(ini.ReadInteger("OOR", "UPUVMax", -1), 250);
    EXPECT_EQ(ini.ReadInteger("OOR", "UCUVMin", -1), 15);
    // The temperature user column was not touched, so the save writes its loaded default 10.
    EXPECT_EQ(ini.ReadInteger("OOR", "UDVMin", -1), 10);
    EXPECT_FALSE(ini.ValueExists("OOR", "UXDVMin"));
    EXPECT_EQ(ini.ReadFloat("Measurments", "SalAdjust", 0), -0.5);
    EXPECT_EQ(ini.ReadInteger("Measurments", "SalOffsetFromPoint", 0), 7);

    // Read back after a fresh start, the same values are in force.
    ResetConversionState();
    ASSERT_TRUE(LoadRecorderSettings());
    EXPECT_EQ(Conversion().OutOfRange.PressureDV.Upper[UserDvLimitSet], 3000);
    EXPECT_EQ(Conversion().OutOfRange.ConductivityUV.High, 50);
    EXPECT_EQ(Conversion().Formulas.ConductivityOffsetFirst, 7);
}

TEST_F(RecorderSettingsTest, TheReconversionDialogsSettingsLiveInTheConversionAndReachTheFile)
{
    ASSERT_TRUE(LoadRecorderSettings());
    // recon is bound to Conversion().Recon, so after the reset and reload below it shows the
    // reloaded values.
    TReconversionSettings &recon = Conversion().Recon;
    EXPECT_TRUE(recon.ReconAllDataSaved);
    recon.TemperatureOffset = {true, 0.125, true, 1};
    recon.TemperatureEstimation = {true, false};
    recon.PressureOffset = {true, -0.5, false, 1};
    recon.SalinityOffsetOn = true;
    recon.ReconFirstNrSaved = 3;
    recon.ReconLastNrSaved = 100;
    // The date is stored as its number, 45000, under StartDate.
    recon.PreviousReconStartDate = TDateTime(45000);
    recon.ReconAllDataSaved = false;
    ASSERT_TRUE(SaveRecorderSettings());

    const IniFile ini = File();
    EXPECT_TRUE(ini.ReadBool("Measurments", "TAdjustOffsetOn", false));
    EXPECT_EQ(ini.ReadFloat("Measurments", "TempAdjust", 0), 0.125);
    EXPECT_TRUE(ini.ReadBool("Measurments", "TempOCRLinCalcOn", false));
    EXPECT_EQ(ini.ReadFloat("Measurments", "PressAdjust", 0), -0.5);
    EXPECT_TRUE(ini.ReadBool("Measurments", "SalAdjustOffsetOn", false));
    EXPECT_EQ(ini.ReadInteger("LastReconUserDef", "StartNr", 0), 3);
    EXPECT_EQ(ini.ReadInteger("LastReconUserDef", "EndNr", 0), 100);
    EXPECT_EQ(ini.ReadFloat("LastReconUserDef", "StartDate", 0), 45000);

    ResetConversionState();
    ASSERT_TRUE(LoadRecorderSettings());
    EXPECT_EQ(recon.TemperatureOffset, (TOffsetRecord{true, 0.125, true, 1}));
    EXPECT_EQ(recon.PressureOffset.Value, -0.5);
    EXPECT_TRUE(recon.SalinityOffsetOn);
    EXPECT_EQ(recon.ReconFirstNrSaved, 3);
    EXPECT_EQ(recon.PreviousReconStartDate.value, 45000);
    // Loading the file makes the remembered choice all data again.
    EXPECT_TRUE(recon.ReconAllDataSaved);
}

TEST_F(RecorderSettingsTest, RawLimitsOutsideSixteenBitsAreHeldAtTheEnds)
{
    {
        IniFile ini = File();
        ini.WriteInteger("OOR", "UDVMin", -40);
        ini.WriteInteger("OOR", "UDVMax", 70000);
        ASSERT_TRUE(ini.Save());
    }
    // -40 is raised to 0 and 70000 lowered to 0xFFFF, the ends of an unsigned 16-bit value.
    ASSERT_TRUE(LoadRecorderSettings());
    EXPECT_EQ(Conversion().OutOfRange.TemperatureDV.Lower[UserDvLimitSet], 0);
    EXPECT_EQ(Conversion().OutOfRange.TemperatureDV.Upper[UserDvLimitSet], 0xFFFF);
}


TEST_F(RecorderSettingsTest, LogicLevelSwitchReachesTheSettingsImage)
{
    // A logic type's LogicLevel section goes to the sequence state rather than the conversion.
    UseType(TesselLogicNr);
    {
        IniFile ini = File();
        ini.WriteBool("LogicLevel", "Change", true);
        ini.WriteInteger("LogicLevel", "Value", 500);
        ASSERT_TRUE(ini.Save());
    }
    ASSERT_TRUE(LoadRecorderSettings());
    EXPECT_TRUE(Sequences().LogicLevel.Change);
    EXPECT_EQ(Sequences().LogicLevel.Value, 500);
}

TEST_F(RecorderSettingsTest, AngleOffsetsAndRangesOfATiltRecorderLoadIntoTheConversion)
{
    UseType(TesselMagneticNr);
    {
        IniFile ini = File();
        // Only the X and Z tilt offsets are written, so the Y entry of Offset stays 0;
        // TiltAdjusAtRetrieve switches the angle offset on, and the compass offset stays off.
        ini.WriteFloat("Measurments", "Tilt-XAdjust", 1.5);
        ini.WriteFloat("Measurments", "Tilt-ZAdjust", -2.25);
        ini.WriteFloat("Measurments", "Magnetic-Adjust", 7);
        ini.WriteBool("Measurments", "TiltAdjusAtRetrieve", true);
        // From N_Ymin 1000 and N_Ymax 3000 the second tilt axis gets zero 2000 and span 2000; with
        // only Wmax 30000 written, the third compass axis gets zero 22500.
        ini.WriteInteger("Measurments", "N_Ymin", 1000);
        ini.WriteInteger("Measurments", "N_Ymax", 3000);
        ini.WriteInteger("Measurments", "Wmax", 30000);
        ini.WriteBool("Measurments", "MagneticNOrigoAtRetrieve", true);
        ASSERT_TRUE(ini.Save());
    }
    ASSERT_TRUE(LoadRecorderSettings());
    const TAngleSettings &angles = Conversion().Angles;
    EXPECT_EQ(angles.Offset, (std::array<long double, 3>{1.5L, 0, -2.25L}));
    EXPECT_EQ(angles.HeadingOffset, 7);
    EXPECT_TRUE(angles.AngleOffsetOn);
    EXPECT_FALSE(angles.CompassOffsetOn);
    EXPECT_EQ(angles.TiltRange[1].Zero(), 2000);
    EXPECT_EQ(angles.TiltRange[1].Span(), 2000);
    EXPECT_TRUE(angles.CompassNewOrigin);
    EXPECT_EQ(angles.CompassRange[2].Zero(), 22500);

    Conversion().Angles.Offset[1] = -0.5L;
    // CompassRange[0] is saved as Umin and Umax, and Offset[1] as Tilt-YAdjust.
    Conversion().Angles.CompassRange[0] = {100, 200};
    ASSERT_TRUE(SaveRecorderSettings());
    const IniFile ini = File();
    EXPECT_EQ(ini.ReadFloat("Measurments", "Tilt-YAdjust", 0), -0.5);
    EXPECT_EQ(ini.ReadInteger("Measurments", "Umin", 0), 100);
    EXPECT_EQ(ini.ReadInteger("Measurments", "Umax", 0), 200);
}

// Each new range keeps its "use at next data retrieval" flag under its
// family's key, and a reload switches on that range and no other.
TEST_F(RecorderSettingsTest, ANewRangeFlagSurvivesASaveUnderItsFamilysKey)
{
    // Each case is a type, the tilt and compass flags set before the save, and the key that must
    // hold the set flag.
    const struct {
        TLoggerType Type;
        bool Tilt, Compass;
        const char *Key;
    } cases[] = {
        {TesselPRNr, true, false, "NOrigoAtRetrieve"},
        {TesselMagneticNr, true, false, "TiltNewOrigoRetrieve"},
        {TesselMagneticNr, false, true, "MagneticNOrigoAtRetrieve"},
        {TesselCompassNr, false, true, "MagneticNOrigoAtRetrieve"},
    };
    for (const auto &c : cases) {
        // The file is removed so each case starts from defaults rather than from the case before
        // it.
        QFile::remove(Core().CurrentLogger.GetIniFileName());
        ResetConversionState();
        UseType(c.Type);
        ASSERT_TRUE(LoadRecorderSettings());
        Conversion().Recon.TiltRangeAtRetrieve = c.Tilt;
        Conversion().Recon.CompassRangeAtRetrieve = c.Compass;
        ASSERT_TRUE(SaveRecorderSettings());
        EXPECT_TRUE(File().ReadBool("Measurments", c.Key, false)) << c.Key;

        ResetConversionState();
        ASSERT_TRUE(LoadRecorderSettings());
        // The reload switches on the angle setting's new origin and keeps the reconversion flag of
        // the same family.
        EXPECT_EQ(Conversion().Angles.TiltNewOrigin, c.Tilt) << c.Key;
        EXPECT_EQ(Conversion().Recon.TiltRangeAtRetrieve, c.Tilt) << c.Key;
        // For the PR type only the tilt family is checked.
        if (c.Type != TesselPRNr) {
            EXPECT_EQ(Conversion().Angles.CompassNewOrigin, c.Compass) << c.Key;
            EXPECT_EQ(Conversion().Recon.CompassRangeAtRetrieve, c.Compass) << c.Key;
        }
    }
}

TEST_F(RecorderSettingsTest, ConversionStatisticsAreThoseTheLastConversionKept)
{
    UseType(TesselMagneticNr);
    ASSERT_TRUE(LoadRecorderSettings());
    // Each array holds a minimum and a maximum per axis in turn, X, Y, then Z for the first and U,
    // V, W for the second, as the keys read below show.
    Conversion().Recon.StatisticsXYZ = {1601, 2402, 1703, 2304, 1500, 2500};
    Conversion().Recon.StatisticsUVW = {15000, 25000, 15000, 25000, 16005, 24006};
    ASSERT_TRUE(SaveConversionStatistics());

    const IniFile ini = File();
    EXPECT_EQ(ini.ReadInteger("Measurments", "StatX_min", -1), 1601);
    EXPECT_EQ(ini.ReadInteger("Measurments", "StatX_max", -1), 2402);
    EXPECT_EQ(ini.ReadInteger("Measurments", "StatY_min", -1), 1703);
    EXPECT_EQ(ini.ReadInteger("Measurments", "StatY_max", -1), 2304);
    EXPECT_EQ(ini.ReadInteger("Measurments", "StatW_min", -1), 16005);
    EXPECT_EQ(ini.ReadInteger("Measurments", "StatW_max", -1), 24006);
}

} // namespace
} // namespace pelagon::test
