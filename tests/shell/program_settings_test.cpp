/*
 * Exercises the per-type program settings file: its location, what loading gives for a missing,
 * damaged, binary or unreadable file, and how saving and loading round-trip every setting.
 * FillEverySetting and ExpectEverySetting work as a pair. The first gives each setting a value
 * that is not its default. The second checks what comes back for a given type, since some sections
 * are kept only by certain types. The fixture's WriteFile plants exact bytes as the file, and
 * FileOf reads the saved file back to check keys. Later tests cover how InitRecorderTypeSettings
 * picks and creates the data folder, and what it asks when a folder cannot be made.
 */
#include "shell/program_settings.h"

#include "core/model/model_table.h"
#include "core/services/message_box.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "platform/app_paths.h"
#include "platform/date_time.h"
#include "shell_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

using test::ShellFixture;

class ProgramSettingsTest : public ShellFixture {
protected:
    // Opens the file the settings code itself would use for type, by the same path function, so
    // tests see exactly what was written.
    static IniFile FileOf(TLoggerType type) { return IniFile(ProgramSettingsFile(type)); }

    static void WriteFile(TLoggerType type, const QByteArray &bytes)
    {
        // The folder is created first because a fresh home folder has none. An ASSERT failing here
        // leaves only this helper, not the calling test.
        ASSERT_TRUE(EnsureFolder(ProgramSettingsFolder()));
        QFile file(ProgramSettingsFile(type));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Replaces the whole file with bytes. The QFile closes when it goes out of scope, before
        // the caller loads.
        file.write(bytes);
    }
};

// Distinct values for every setting the file keeps, none of them a default.
void FillEverySetting()
{
    // Writes straight into the shared state objects. Every value differs from its start-up value,
    // so a setting that is not saved or not loaded comes back as its default and fails in
    // ExpectEverySetting.
    CoreState &core = Core();
    LinkState &link = Link();
    ShellState &shell = Shell();
    TSequenceSettings &nms = SequenceSettings();

    core.NoNegativePressure = true;
    link.ComPortNumber = QStringLiteral("7");
    link.Retrys = 5;
    link.DelBRetrys = 4000;
    link.CommandTout = 3000;
    link.PowOn = 2000;
    link.Mclr = 10;
    link.AMclr = 1999;
    link.AF0D = 0;
    link.UsbVendorId = 0x04D8;
    link.UsbProductId = 0xFFFF;
    // 2500 is not expected back here. On load it becomes the start allowance 2 and the measured
    // field reads 0, matching StartAllowanceFromMeasured's 2500 case.
    nms.SnmsMeasuredDuration = 2500;

    // A path with a space and a trailing slash checks that such values survive unchanged.
    shell.UserDataDir = QStringLiteral("/srv/kelvara data/");
    shell.UserDataDirIdentity = QStringLiteral("Field laptop");
    shell.UserPathIndex = 4;
    core.CurrentLogger.UserDirectory = true;
    core.UserSubDir = false;
    shell.AfterDataRetrieval = true;
    nms.MultiIntervalMode = true;
    core.AutoDataRetrieve = 1;
    core.ViewDatAfterConversion = false;
    core.ViewDatAfterReconversion = false;
    core.ViewTsdAfterReconversion = true;
    core.ViewRocAfterReconversion = true;
    core.ViewDatAfterSequenceSelection = false;

    nms.MmsGpsCount = 65535;
    // 99 is the largest hour value: the damaged-file test reads h=500 as 99. All three numbers
    // come back unchanged, as does the text 99:59:99.
    nms.SingleInterval = {99, 59, 99};
    nms.SingleSecondaryCount = 255;
    nms.SinglePrimary = 2;
    nms.SingleCount = 1;
    nms.TwoIntervals = {1, 2, 3, 4, 5, 6, 7, 8};
    // Row k gets values built from k, e.g. row 3 holds 3, 13, 23, 1003 and 9. A row read into the
    // wrong slot therefore shows up.
    for (std::uint16_t k = 1; k <= 7; ++k) {
        TIntervalRow &row = nms.IntervalRows[k - 1];
        row.Dh = k;
        row.Dm = std::uint16_t(10 + k);
        row.Ds = std::uint16_t(20 + k);
        row.Dn = std::uint16_t(1000 + k);
        row.Dg = std::uint16_t(3 * k);
    }
    nms.IntervalPrimary = {0, 1, 2, 0, 1, 2, 1};
    // Fourteen entries, first falling and then rising, so a reversed or shifted read fails.
    nms.IntervalSequence = {7, 6, 5, 4, 3, 2, 1, 1, 2, 3, 4, 5, 6, 7};
    nms.GpsGood = 2;
    nms.GpsAfterGood = 1;
    nms.GpsDoSpecial = 2;
    nms.GpsPrimary = true;
    nms.GpsCorrection = {1, 2, 3, 65535};
    nms.GpsSpecialInterval = {1, 2, 3, 4, 0};
    nms.MgpsPrimary = {1, 0, 1, 0, 1, 0, 0};
    nms.MgpsSpecial = {0, 1, 2, 0, 1, 2, 0};
    nms.MgpsAfterGood = {2, 1, 0, 2, 1, 0, 2};
    // Entry [r][c] holds 100r + c, e.g. row 2, column 3 holds 203, so each cell is distinct.
    for (std::uint16_t r = 0; r < 7; ++r)
        for (std::uint16_t c = 0; c < 4; ++c)
            nms.MgpsCorrection[r][c] = std::uint16_t(100 * r + c);

    core.TemperatureUnits = {1, 4};
    core.InnerTemperatureUnits = {1, 0};
    core.PressureUnits = {3, 1};
    core.SalinityUnits = {1, 3};
    core.PUDecimals = 3;
    core.CO2Decimals = 1;
    core.Angle3DDecimals = 4;
    core.AngleUnits = {2, 1};
    core.LightUnits = {1, 4};
    // Designated initializers must follow the members' declaration order, so this order is the
    // order of the struct's fields.
    core.DataFilePrefs = {.SeparateDateTimePref = 1, .FieldSeparationPref = 0, .DecimalPointPref = 1,
                          .DateOrderPref = 1, .DateSeparatorPref = 2, .TimeSeparatorPref = 1};

    core.MakeTsdFile = true;
    core.TsdIncludeEmptyCells = true;
    core.TsdSampleInterval = 3;
    core.MakeRocFile = true;
    core.RocMilliPrefix = false;
    core.RocDecimals = 3;
    core.RocTimeUnit = 2;
    core.RocScaleFactor = 1;

    // A path with '&' and a space checks that History values keep such characters.
    shell.RecentRecorders = {QStringLiteral("/a/TU0001.RID"), QStringLiteral("/b/R&D TU0002.RID")};
    shell.RecentImports = {QStringLiteral("/c/1TU0001.DAT")};
    // Only sonic types keep this list. ExpectEverySetting expects it empty for every other type.
    shell.RecentSonicFiles = {QStringLiteral("/s/1son0001.SSC")};
}

// What FillEverySetting set, as read back for a type: sections the type does
// not keep leave their settings at the start-up values.
void ExpectEverySetting(TLoggerType type)
{
    // Read-only views of the same state FillEverySetting wrote, after a Reset and a load in the
    // caller.
    const CoreState &core = Core();
    const LinkState &link = Link();
    const ShellState &shell = Shell();
    const TSequenceSettings &nms = SequenceSettings();
    // A default-constructed TSequenceSettings: the start-up values that sections not kept by a
    // type must still hold.
    const TSequenceSettings fresh;

    EXPECT_TRUE(core.NoNegativePressure);
    EXPECT_EQ(link.ComPortNumber, "7");
    EXPECT_EQ(link.Retrys, 5);
    EXPECT_EQ(link.DelBRetrys, 4000);
    EXPECT_EQ(link.CommandTout, 3000);
    EXPECT_EQ(link.PowOn, 2000);
    EXPECT_EQ(link.Mclr, 10);
    EXPECT_EQ(link.AMclr, 1999);
    EXPECT_EQ(link.AF0D, 0);
    EXPECT_EQ(link.UsbVendorId, 0x04D8);
    EXPECT_EQ(link.UsbProductId, 0xFFFF);
    // The loaded measured 2500 became the allowance 2, and the measured field was cleared to 0.
    EXPECT_EQ(nms.SnmsDuration, 2);
    EXPECT_EQ(nms.SnmsMeasuredDuration, 0);

    EXPECT_EQ(shell.UserDataDir, "/srv/kelvara data/");
    EXPECT_EQ(shell.UserDataDirIdentity, "Field laptop");
    EXPECT_EQ(shell.UserPathIndex, 4);
    EXPECT_TRUE(core.CurrentLogger.UserDirectory);
    EXPECT_FALSE(core.UserSubDir);
    EXPECT_TRUE(shell.AfterDataRetrieval);
    EXPECT_TRUE(nms.MultiIntervalMode);
    EXPECT_EQ(core.AutoDataRetrieve, 1);
    EXPECT_FALSE(core.ViewDatAfterConversion);
    EXPECT_FALSE(core.ViewDatAfterReconversion);
    EXPECT_TRUE(core.ViewTsdAfterReconversion);
    EXPECT_TRUE(core.ViewRocAfterReconversion);
    EXPECT_FALSE(core.ViewDatAfterSequenceSelection);

    EXPECT_EQ(nms.MmsGpsCount, 65535);
    EXPECT_EQ(nms.SingleInterval, (std::array<std::uint16_t, 3>{99, 59, 99}));
    // The text form is rebuilt from the three numbers, each as two digits.
    EXPECT_EQ(nms.SingleIntervalHms, "99:59:99");
    EXPECT_EQ(nms.SingleSecondaryCount, 255);
    EXPECT_EQ(nms.SinglePrimary, 2);
    EXPECT_EQ(nms.SingleCount, 1);

    // Each section belongs to a family. ClassicVostrelTypes keep the two-interval list,
    // TesselLineTypes the interval rows, and only TesselGPSNr the GPS tables.
    if (ClassicVostrelTypes[type])
        EXPECT_EQ(nms.TwoIntervals, (std::array<std::uint16_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    else
        EXPECT_EQ(nms.TwoIntervals, fresh.TwoIntervals);

    if (TesselLineTypes[type]) {
        for (std::uint16_t k = 1; k <= 7; ++k) {
            const TIntervalRow expected{.Dh = k, .Dm = std::uint16_t(10 + k), .Ds = std::uint16_t(20 + k),
                                        .Dn = std::uint16_t(1000 + k), .Dg = std::uint16_t(3 * k)};
            EXPECT_EQ(nms.IntervalRows[k - 1], expected) << "row " << k;
        }
        EXPECT_EQ(nms.IntervalPrimary, (std::array<std::uint16_t, 7>{0, 1, 2, 0, 1, 2, 1}));
        EXPECT_EQ(nms.IntervalSequence, (std::array<std::uint8_t, 14>{7, 6, 5, 4, 3, 2, 1, 1, 2, 3, 4, 5, 6, 7}));
    } else {
        EXPECT_EQ(nms.IntervalRows, fresh.IntervalRows);
        EXPECT_EQ(nms.IntervalPrimary, fresh.IntervalPrimary);
        EXPECT_EQ(nms.IntervalSequence, fresh.IntervalSequence);
    }

    if (type == TesselGPSNr) {
        EXPECT_EQ(nms.GpsGood, 2);
        EXPECT_EQ(nms.GpsAfterGood, 1);
        EXPECT_EQ(nms.GpsDoSpecial, 2);
        EXPECT_TRUE(nms.GpsPrimary);
        EXPECT_EQ(nms.GpsCorrection, (std::array<std::uint16_t, 4>{1, 2, 3, 65535}));
        EXPECT_EQ(nms.GpsSpecialInterval, (std::array<std::uint16_t, 5>{1, 2, 3, 4, 0}));
        EXPECT_EQ(nms.MgpsPrimary, (std::array<std::uint8_t, 7>{1, 0, 1, 0, 1, 0, 0}));
        EXPECT_EQ(nms.MgpsSpecial, (std::array<std::uint8_t, 7>{0, 1, 2, 0, 1, 2, 0}));
        EXPECT_EQ(nms.MgpsAfterGood, (std::array<std::uint8_t, 7>{2, 1, 0, 2, 1, 0, 2}));
        for (std::size_t r = 0; r < 7; ++r)
            for (std::size_t c = 0; c < 4; ++c)
                EXPECT_EQ(nms.MgpsCorrection[r][c], 100 * r + c);
    } else {
        EXPECT_EQ(nms.GpsGood, fresh.GpsGood);
        // FillEverySetting set GpsPrimary true, so false shows the GPS section was neither written
        // nor read for this type.
        EXPECT_FALSE(nms.GpsPrimary);
        EXPECT_EQ(nms.GpsSpecialInterval, fresh.GpsSpecialInterval);
        EXPECT_EQ(nms.MgpsPrimary, fresh.MgpsPrimary);
        EXPECT_EQ(nms.MgpsCorrection, fresh.MgpsCorrection);
    }

    EXPECT_EQ(core.TemperatureUnits, (TUnitSetting{1, 4}));
    EXPECT_EQ(core.InnerTemperatureUnits, (TUnitSetting{1, 0}));
    EXPECT_EQ(core.PressureUnits, (TUnitSetting{3, 1}));
    EXPECT_EQ(core.SalinityUnits, (TUnitSetting{1, 3}));
    EXPECT_EQ(core.PUDecimals, 3);
    EXPECT_EQ(core.CO2Decimals, 1);
    EXPECT_EQ(core.Angle3DDecimals, 4);
    EXPECT_EQ(core.AngleUnits, (TUnitSetting{2, 1}));
    EXPECT_EQ(core.LightUnits, (TUnitSetting{1, 4}));
    const TDataFilePrefs &prefs = core.DataFilePrefs;
    EXPECT_EQ(prefs.DecimalPointPref, 1);
    EXPECT_EQ(prefs.DateOrderPref, 1);
    EXPECT_EQ(prefs.DateSeparatorPref, 2);
    EXPECT_EQ(prefs.TimeSeparatorPref, 1);
    EXPECT_EQ(prefs.FieldSeparationPref, 0);
    EXPECT_EQ(prefs.SeparateDateTimePref, 1);
    // The data-file format is rebuilt from them.
    EXPECT_EQ(core.DataFormat.DataDateSeparator, u'-');
    EXPECT_FALSE(core.DataFormat.JoinedDateTime);

    EXPECT_TRUE(core.MakeTsdFile);
    EXPECT_TRUE(core.TsdIncludeEmptyCells);
    EXPECT_EQ(core.TsdSampleInterval, 3);
    EXPECT_TRUE(core.MakeRocFile);
    EXPECT_FALSE(core.RocMilliPrefix);
    EXPECT_EQ(core.RocDecimals, 3);
    EXPECT_EQ(core.RocTimeUnit, 2);
    EXPECT_EQ(core.RocScaleFactor, 1);

    EXPECT_EQ(shell.RecentRecorders, (QStringList{"/a/TU0001.RID", "/b/R&D TU0002.RID"}));
    EXPECT_EQ(shell.RecentImports, QStringList{"/c/1TU0001.DAT"});
    // Both TesselSonicNr and TesselKovraNr keep the sonic file list.
    if (type == TesselSonicNr || type == TesselKovraNr)
        EXPECT_EQ(shell.RecentSonicFiles, QStringList{"/s/1son0001.SSC"});
    else
        EXPECT_TRUE(shell.RecentSonicFiles.isEmpty());
}

TEST_F(ProgramSettingsTest, FileIsTheTypeKeyWithIniInTheConfigFolder)
{
    // The file name is built from the type's key, which may hold a non-ASCII letter.
    // TesselSarvoRNr and TesselHulmaRFNr share TslR.ini.
    const struct {
        TLoggerType type;
        const char *name;
    } cases[] = {
        {TesselHulmaNr, "TslU.ini"},
        {VostrelOrviNr, "VostrelT.ini"},
        {TesselKovraNr, "TslÖ.ini"},
        {TesselSarvoRNr, "TslR.ini"},
        {TesselHulmaRFNr, "TslR.ini"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProgramSettingsFile(c.type), ConfigFolder() + QStringLiteral("/Pelagon/") + QString::fromUtf8(c.name));
    // The config folder lies under the fixture's temporary home, so no test touches a real user's
    // settings.
    EXPECT_TRUE(ConfigFolder().startsWith(home_.path()));
}

TEST_F(ProgramSettingsTest, MissingFileGivesTheDefaultsAndIsCreated)
{
    UseType(TesselHulmaNr);
    // UserDataDir's default is taken from this data path, with a slash added.
    MainWindow().SetDataPath(QStringLiteral("/data/hulma"));
    // Settings with a default of their own lose what they held...
    Link().Retrys = 5;
    Link().CommandTout = 4000;
    Core().TemperatureUnits = {1, 4};
    Core().ViewDatAfterConversion = false;
    Core().RocDecimals = 3;
    SequenceSettings().IntervalPrimary = {2, 2, 2, 2, 2, 2, 2};
    Shell().RecentRecorders = {QStringLiteral("/gone.RID")};
    // ...the others keep it.
    SequenceSettings().SingleInterval = {1, 2, 3};
    SequenceSettings().IntervalRows[0].Dn = 77;
    Core().PressureUnits = {3, 4};

    QString error;
    // With no file present, loading takes the defaults and also writes a new file, as the next
    // check shows.
    ASSERT_TRUE(LoadProgramSettings(&error)) << error.toStdString();

    EXPECT_TRUE(QFileInfo::exists(ProgramSettingsFile(TesselHulmaNr)));
    EXPECT_EQ(Shell().ProgramSettingsFile, ProgramSettingsFile(TesselHulmaNr));

    const LinkState &link = Link();
    EXPECT_EQ(link.ComPortNumber, "0");
    EXPECT_EQ(link.Retrys, 3);
    EXPECT_EQ(link.DelBRetrys, 100);
    EXPECT_EQ(link.CommandTout, 2000);
    EXPECT_EQ(link.PowOn, 500);
    EXPECT_EQ(link.Mclr, 500);
    EXPECT_EQ(link.AMclr, 50);
    EXPECT_EQ(link.AF0D, 100);
    // The start allowance defaults to the type's MeasurementDelay.
    EXPECT_EQ(SequenceSettings().SnmsDuration, RecorderTypes[TesselHulmaNr].MeasurementDelay);

    const ShellState &shell = Shell();
    EXPECT_EQ(shell.UserDataDir, "/data/hulma/");
    EXPECT_EQ(shell.UserDataDirIdentity, "Current user def.");
    EXPECT_EQ(shell.UserPathIndex, 0);
    EXPECT_FALSE(shell.AfterDataRetrieval);
    EXPECT_TRUE(shell.RecentRecorders.isEmpty());

    const CoreState &core = Core();
    EXPECT_FALSE(core.NoNegativePressure);
    EXPECT_FALSE(core.CurrentLogger.UserDirectory);
    EXPECT_TRUE(core.UserSubDir);
    EXPECT_EQ(core.AutoDataRetrieve, 2);
    EXPECT_TRUE(core.ViewDatAfterConversion);
    EXPECT_TRUE(core.ViewDatAfterReconversion);
    EXPECT_FALSE(core.ViewTsdAfterReconversion);
    EXPECT_FALSE(core.ViewRocAfterReconversion);
    EXPECT_TRUE(core.ViewDatAfterSequenceSelection);

    EXPECT_EQ(core.TemperatureUnits, (TUnitSetting{0, 2}));
    EXPECT_EQ(core.InnerTemperatureUnits, (TUnitSetting{0, 2}));
    EXPECT_EQ(core.PressureUnits, (TUnitSetting{3, 2}));
    EXPECT_EQ(core.SalinityUnits, (TUnitSetting{0, 2}));
    EXPECT_EQ(core.PUDecimals, 2);
    EXPECT_EQ(core.CO2Decimals, 2);
    EXPECT_EQ(core.Angle3DDecimals, 0);
    EXPECT_EQ(core.AngleUnits, (TUnitSetting{0, 0}));
    EXPECT_EQ(core.LightUnits, (TUnitSetting{0, 0}));
    EXPECT_EQ(core.DataFilePrefs.DecimalPointPref, 0);
    EXPECT_EQ(core.DataFilePrefs.SeparateDateTimePref, 0);
    // With SeparateDateTimePref 0, date and time are joined in the data format.
    EXPECT_TRUE(core.DataFormat.JoinedDateTime);

    EXPECT_FALSE(core.MakeTsdFile);
    EXPECT_FALSE(core.TsdIncludeEmptyCells);
    EXPECT_EQ(core.TsdSampleInterval, 0);
    EXPECT_FALSE(core.MakeRocFile);
    EXPECT_TRUE(core.RocMilliPrefix);
    EXPECT_EQ(core.RocDecimals, 0);
    EXPECT_EQ(core.RocTimeUnit, 1);
    // With the milli prefix on, the decimals are 0 and the scale factor is 1000.
    EXPECT_EQ(core.RocScaleFactor, 1000);

    const TSequenceSettings &nms = SequenceSettings();
    EXPECT_FALSE(nms.MultiIntervalMode);
    EXPECT_EQ(nms.IntervalPrimary, (std::array<std::uint16_t, 7>{}));
    // The interval set above is kept, and its text is rebuilt with two digits per part.
    EXPECT_EQ(nms.SingleInterval, (std::array<std::uint16_t, 3>{1, 2, 3}));
    EXPECT_EQ(nms.SingleIntervalHms, "01:02:03");
    // The value 77 survives because the interval rows have no default to fall back on when the
    // file is missing.
    EXPECT_EQ(nms.IntervalRows[0].Dn, 77);
}

TEST_F(ProgramSettingsTest, EverySettingRoundTripsForEachKindOfType)
{
    // The types are looped so each of ExpectEverySetting's branches is taken: Hulma, classic Orvi,
    // GPS and a sonic type.
    for (const TLoggerType type : {TesselHulmaNr, VostrelOrviNr, TesselGPSNr, TesselSonicNr}) {
        SCOPED_TRACE(TypeNumber(type));
        Reset();
        UseType(type);
        FillEverySetting();
        QString error;
        ASSERT_TRUE(SaveProgramSettings(&error)) << error.toStdString();

        // The Reset between saving and loading clears the in-memory state, so every value checked
        // afterwards came from the file.
        Reset();
        UseType(type);
        ASSERT_TRUE(LoadProgramSettings(&error)) << error.toStdString();
        ExpectEverySetting(type);
    }
}

TEST_F(ProgramSettingsTest, ThePortIsKeptAsADevicePathOrAnOlderNumber)
{
    UseType(TesselHulmaNr);
    // Device paths, including ones with slashes and spaces, and plain numbers are written and read
    // back as given. Setting junk before each load proves the value came from the file.
    for (const char *port : {"/dev/ttyUSB0", "/dev/serial/by-id/usb-Kelvara Box-if00", "3", "0"}) {
        Link().ComPortNumber = QString::fromUtf8(port);
        ASSERT_TRUE(SaveProgramSettings());
        EXPECT_EQ(FileOf(TesselHulmaNr).ReadString("Communication", "Port", ""), QString::fromUtf8(port));
        Link().ComPortNumber = QStringLiteral("junk");
        ASSERT_TRUE(LoadProgramSettings());
        EXPECT_EQ(Link().ComPortNumber, QString::fromUtf8(port));
    }
    // A Windows-style name, 256, a negative number, a bare device name and empty text each read as
    // "0".
    for (const char *bad : {"COM3", "256", "-1", "ttyS0", ""}) {
        WriteFile(TesselHulmaNr, QByteArray("[Communication]\r\nPort=") + bad + "\r\n");
        ASSERT_TRUE(LoadProgramSettings());
        EXPECT_EQ(Link().ComPortNumber, "0") << bad;
    }
}

TEST_F(ProgramSettingsTest, UsbIdsAreWrittenInHexAndReadInHexOrDecimal)
{
    UseType(VostrelTDNr);
    Link().UsbVendorId = 0x04D8;
    Link().UsbProductId = 0x000A;
    ASSERT_TRUE(SaveProgramSettings());
    // Written as 0x followed by four upper-case hex digits, zero-padded.
    EXPECT_EQ(FileOf(VostrelTDNr).ReadString("Communication", "UsbVendorId", ""), "0x04D8");
    EXPECT_EQ(FileOf(VostrelTDNr).ReadString("Communication", "UsbProductId", ""), "0x000A");

    struct Case {
        const char *Text;
        std::uint16_t Expected; // the id already known (0x1111) when the text is no 16-bit number
    };
    // Hex with 0x or $, in either case, and decimal are read up to 65535. Anything beyond 16 bits,
    // negative, non-numeric or empty leaves the 0x1111 set just before loading.
    const Case cases[] = {
        {"0x04d8", 0x04D8}, {"$04D8", 0x04D8}, {"1240", 1240},   {"0", 0},          {"65535", 0xFFFF},
        {"65536", 0x1111},  {"-1", 0x1111},    {"junk", 0x1111}, {"0x10000", 0x1111}, {"", 0x1111},
    };
    for (const Case &c : cases) {
        WriteFile(VostrelTDNr, QByteArray("[Communication]\r\nUsbVendorId=") + c.Text + "\r\nUsbProductId=" + c.Text +
                                   "\r\n");
        Link().UsbVendorId = Link().UsbProductId = 0x1111;
        ASSERT_TRUE(LoadProgramSettings());
        EXPECT_EQ(Link().UsbVendorId, c.Expected) << c.Text;
        EXPECT_EQ(Link().UsbProductId, c.Expected) << c.Text;
    }
}

TEST_F(ProgramSettingsTest, AFileWithoutUsbIdsKeepsThoseKnownAndFreshOnesAreNotConfigured)
{
    UseType(TesselHulmaNr);
    WriteFile(TesselHulmaNr, "[Communication]\r\nRetrys=2\r\n");
    ASSERT_TRUE(LoadProgramSettings());
    // With no id keys, the ids keep what they held: 0 in the fresh state here, the values set just
    // before on the second load.
    EXPECT_EQ(Link().UsbVendorId, 0);
    EXPECT_EQ(Link().UsbProductId, 0);

    Link().UsbVendorId = 0x04D8;
    Link().UsbProductId = 0x000A;
    ASSERT_TRUE(LoadProgramSettings());
    EXPECT_EQ(Link().UsbVendorId, 0x04D8);
    EXPECT_EQ(Link().UsbProductId, 0x000A);
}

TEST_F(ProgramSettingsTest, WrittenFileHoldsTheKeysOfItsType)
{
    UseType(TesselGPSNr);
    FillEverySetting();
    // The saved start date and time should come out as 2024-03-05 and 13:04:05, i.e.
    // year-month-day and 24-hour time with two-digit parts.
    SequenceSettings().NmsLastStartDate = EncodeDate(2024, 3, 5);
    SequenceSettings().NmsLastStartTime = EncodeTime(13, 4, 5, 0);
    ASSERT_TRUE(SaveProgramSettings());

    const IniFile gps = FileOf(TesselGPSNr);
    EXPECT_EQ(gps.ReadSection("GPS-SI"), (QStringList{"h14", "m14", "s14", "n14"}));
    // The GPS type writes its delay default to NmsDD and the measured 2500 to NmsMeasDD.
    EXPECT_EQ(gps.ReadString("Communication", "NmsDD", ""),
              QString::number(RecorderTypes[TesselGPSNr].MeasurementDelay));
    EXPECT_EQ(gps.ReadString("Communication", "NmsMeasDD", ""), "2500");
    EXPECT_EQ(gps.ReadString("NMS", "LSdate", ""), "2024-03-05");
    EXPECT_EQ(gps.ReadString("NMS", "LStime", ""), "13:04:05");
    EXPECT_TRUE(gps.ReadSection("History").contains("Importfiles1"));
    // Outside edition 2 there is no PU section. For GPS, MI keeps DIS entries but no h entries,
    // and the sonic list is left out of History.
    EXPECT_FALSE(gps.SectionExists("PU"));
    EXPECT_FALSE(gps.ValueExists("MI", "h1"));
    EXPECT_TRUE(gps.ValueExists("MI", "DIS14"));
    EXPECT_FALSE(gps.ValueExists("History", "SonicFiles1"));

    // The Orvi file keeps n entries in MI but no Dh rows and no GPS sections. With the measured
    // value 0, NmsMeasDD is left out.
    UseType(VostrelOrviNr);
    SequenceSettings().SnmsMeasuredDuration = 0;
    ASSERT_TRUE(SaveProgramSettings());
    const IniFile orvi = FileOf(VostrelOrviNr);
    EXPECT_TRUE(orvi.ValueExists("MI", "n2"));
    EXPECT_FALSE(orvi.ValueExists("MI", "Dh1"));
    EXPECT_FALSE(orvi.SectionExists("GPS"));
    EXPECT_FALSE(orvi.SectionExists("MGPS"));
    EXPECT_FALSE(orvi.ValueExists("Communication", "NmsMeasDD"));

    UseType(TesselKovraNr);
    ASSERT_TRUE(SaveProgramSettings());
    EXPECT_TRUE(FileOf(TesselKovraNr).ReadSection("History").contains("Sonicfiles1"));
}

TEST_F(ProgramSettingsTest, SavingKeepsKeysItDoesNotWrite)
{
    UseType(TesselHulmaNr);
    // A leading comment, an unknown section and an unknown key in a known section all survive a
    // save, and the comment stays first.
    WriteFile(TesselHulmaNr, "; kept\r\n[Mine]\r\nOwn=1\r\n[Def]\r\nExtra=yes\r\n");
    ASSERT_TRUE(SaveProgramSettings());
    const IniFile ini = FileOf(TesselHulmaNr);
    EXPECT_EQ(ini.ReadString("Mine", "Own", ""), "1");
    EXPECT_EQ(ini.ReadString("Def", "Extra", ""), "yes");
    EXPECT_TRUE(ini.ToText().startsWith("; kept\r\n"));
}

TEST_F(ProgramSettingsTest, MeasuredStartDurationSetsTheStartAllowance)
{
    // Measured values from 1000 to 50000 are divided by 1000 and truncated, so 2500 gives 2 and
    // 50000 gives 50. Zero, values below 1000, above 50000 or negative give the type's
    // MeasurementDelay. For Orvi, an old recorder with 999 gives 5; firmware 13 with 60000 gives
    // 1; firmware 12, not old, with 60000 gives the delay; an old one with 0 gives the delay.
    const std::uint8_t hulma = RecorderTypes[TesselHulmaNr].MeasurementDelay;
    const std::uint8_t orvi = RecorderTypes[VostrelOrviNr].MeasurementDelay;
    const struct {
        std::int32_t measured;
        TLoggerType type;
        bool oldOrvi;
        std::uint8_t firmware;
        std::uint8_t allowance;
    } cases[] = {
        {0, TesselHulmaNr, false, 19, hulma},      {2500, TesselHulmaNr, false, 19, 2},
        {1000, TesselHulmaNr, false, 19, 1},       {50000, TesselHulmaNr, false, 19, 50},
        {999, TesselHulmaNr, false, 19, hulma},    {50001, TesselHulmaNr, false, 19, hulma},
        {60000, TesselHulmaNr, false, 19, hulma},  {-20, TesselHulmaNr, false, 19, hulma},
        {999, VostrelOrviNr, true, 12, 5},         {60000, VostrelOrviNr, false, 13, 1},
        {60000, VostrelOrviNr, false, 12, orvi},   {0, VostrelOrviNr, true, 13, orvi},
    };
    for (const auto &c : cases) {
        // StartAllowanceFromMeasured reads the old-recorder flag and the firmware from shared
        // state, so both are set before each call.
        Link().OldRecorderFlag = c.oldOrvi;
        Core().CurrentLogger.FirmwareVersion = c.firmware;
        EXPECT_EQ(StartAllowanceFromMeasured(c.measured, c.type), c.allowance) << c.measured;

        UseType(c.type);
        // The same number read from NmsMeasDD must give the same allowance, and the measured field
        // reads 0 after loading.
        WriteFile(c.type, "[Communication]\r\nNmsMeasDD=" + QByteArray::number(c.measured) + "\r\n");
        ASSERT_TRUE(LoadProgramSettings());
        EXPECT_EQ(SequenceSettings().SnmsDuration, c.allowance) << c.measured;
        EXPECT_EQ(SequenceSettings().SnmsMeasuredDuration, 0);
    }
}

TEST_F(ProgramSettingsTest, BlankFieldSeparatorForcesSeparateDateAndTime)
{
    UseType(TesselHulmaNr);
    // FS=1 forces separate date and time even though D&TT=0 asks for them joined, and the column
    // separator becomes a space.
    WriteFile(TesselHulmaNr, "[Formats]\r\nFS=1\r\nD&TT=0\r\n");
    ASSERT_TRUE(LoadProgramSettings());
    EXPECT_EQ(Core().DataFilePrefs.SeparateDateTimePref, 1);
    EXPECT_FALSE(Core().DataFormat.JoinedDateTime);
    EXPECT_EQ(Core().DataFormat.DataColumnSeparator, u' ');
}

TEST_F(ProgramSettingsTest, MilliPrefixClearsTheRateOfChangeDecimals)
{
    UseType(TesselHulmaNr);
    // With m=1 the decimals read as 0 and the scale factor as 1000. With m=0, the same other keys
    // give 3 decimals and factor 1.
    WriteFile(TesselHulmaNr, "[ROC]\r\nm=1\r\nTU=3\r\n");
    ASSERT_TRUE(LoadProgramSettings());
    EXPECT_EQ(Core().RocDecimals, 0);
    EXPECT_EQ(Core().RocScaleFactor, 1000);

    WriteFile(TesselHulmaNr, "[ROC]\r\nm=0\r\nTU=3\r\n");
    ASSERT_TRUE(LoadProgramSettings());
    EXPECT_EQ(Core().RocDecimals, 3);
    EXPECT_EQ(Core().RocScaleFactor, 1);
}

TEST_F(ProgramSettingsTest, HistoryKeysBeyondAShorterListStayAndComeBack)
{
    UseType(TesselHulmaNr);
    // The empty LastRecorder2 is skipped, the gap after 3 does not stop reading so 7 is still
    // found, and SonicFiles is ignored because Hulma is not a sonic type.
    WriteFile(TesselHulmaNr, "[History]\r\nLastRecorder1=a\r\nLastRecorder2=\r\nLastRecorder3=b\r\n"
                             "LastRecorder7=old\r\nImportfiles2=i\r\nSonicFiles1=s\r\n");
    ASSERT_TRUE(LoadProgramSettings());
    EXPECT_EQ(Shell().RecentRecorders, (QStringList{"a", "b", "old"}));
    EXPECT_EQ(Shell().RecentImports, QStringList{"i"});
    EXPECT_TRUE(Shell().RecentSonicFiles.isEmpty()); // not a sonic type

    // Saving three entries rewrites keys 1 to 3 only, so LastRecorder7 stays in the file and comes
    // back fourth.
    Shell().RecentRecorders = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};
    ASSERT_TRUE(SaveProgramSettings());
    ASSERT_TRUE(LoadProgramSettings());
    EXPECT_EQ(Shell().RecentRecorders, (QStringList{"x", "y", "z", "old"}));
}

TEST_F(ProgramSettingsTest, PasteurisationLimitIsKeptInEditionTwoOnly)
{
    UseType(TesselSarvoNr);
    // The PU section is written only when Edition is 2, so the first save leaves it out.
    Shell().PasteurisationLimit = 75;
    ASSERT_TRUE(SaveProgramSettings());
    EXPECT_FALSE(FileOf(TesselSarvoNr).SectionExists("PU"));

    Core().Edition = 2;
    ASSERT_TRUE(SaveProgramSettings());
    EXPECT_EQ(FileOf(TesselSarvoNr).ReadString("PU", "Limit", ""), "75");

    // Loading outside edition 2 leaves the default 60 even though the file holds 75. Once Edition
    // is 2, both the number and its text are read.
    Reset();
    UseType(TesselSarvoNr);
    ASSERT_TRUE(LoadProgramSettings());
    EXPECT_EQ(Shell().PasteurisationLimit, 60);
    Core().Edition = 2;
    ASSERT_TRUE(LoadProgramSettings());
    EXPECT_EQ(Shell().PasteurisationLimit, 75);
    EXPECT_EQ(Shell().PasteurisationLimitText, "75");
}

TEST_F(ProgramSettingsTest, DamagedFileFallsBackToDefaultsAndRanges)
{
    UseType(TesselHulmaNr);
    const QByteArray damaged = "[Communication]\r\nPort=COM3\r\nRetrys=99\r\nDelBRetrys=-5\r\nCommandTout=abc\r\n"
                               "PowOn=99999999999\r\nAF0D=\r\n"
                               "[Formats]\r\nTU=7\r\nTD=-1\r\nPD=9\r\nPU=4\r\nDS=5\r\nCU=-1\r\n"
                               "[SI]\r\nh=500\r\nm=-3\r\nN=0\r\nPrimary=3\r\n"
                               "[MI]\r\nDn1=0\r\nDg1=300\r\nDIS1=9\r\nDIS2=0\r\nPrim1=5\r\n"
                               "[ROC]\r\nUnit=8\r\nTU=9\r\nm=zero\r\n"
                               "this line means nothing\r\n[Def\r\nAutoDataRetrieve=3\r\n"
                               "[Path]\r\nUserPathIndex=-4\r\n[TSD]\r\nIS=4\r\n";
    WriteFile(TesselHulmaNr, damaged);
    // Loading a damaged file still succeeds.
    ASSERT_TRUE(LoadProgramSettings());

    const LinkState &link = Link();
    EXPECT_EQ(link.ComPortNumber, "0");
    // Retrys 99 is clamped to 5 and DelBRetrys -5 to 0. The non-numeric CommandTout, the PowOn
    // beyond 32 bits and the empty AF0D take their defaults 2000, 500 and 100.
    EXPECT_EQ(link.Retrys, 5);
    EXPECT_EQ(link.DelBRetrys, 0);
    EXPECT_EQ(link.CommandTout, 2000);
    EXPECT_EQ(link.PowOn, 500);
    EXPECT_EQ(link.AF0D, 100);

    const CoreState &core = Core();
    EXPECT_EQ(core.TemperatureUnits, (TUnitSetting{0, 0}));
    EXPECT_EQ(core.PressureUnits, (TUnitSetting{0, 4}));
    EXPECT_EQ(core.DataFilePrefs.DateSeparatorPref, 0);
    EXPECT_EQ(core.AngleUnits.Unit, 0);
    // The broken [Def header does not open [Def], and 3 is no value AutoDataRetrieve takes in any
    // case, so its default 2 holds.
    EXPECT_EQ(core.AutoDataRetrieve, 2);
    EXPECT_EQ(core.RocTimeUnit, 1);
    EXPECT_EQ(core.RocDecimals, 0); // "m" unreadable: its default, the milli prefix
    EXPECT_TRUE(core.RocMilliPrefix);
    EXPECT_EQ(core.TsdSampleInterval, 0);
    EXPECT_EQ(Shell().UserPathIndex, 0);

    const TSequenceSettings &nms = SequenceSettings();
    const TSequenceSettings fresh;
    // h=500 is clamped to 99 and m=-3 to 0. The seconds part, absent from [SI], is expected as 10.
    EXPECT_EQ(nms.SingleInterval, (std::array<std::uint16_t, 3>{99, 0, 10}));
    EXPECT_EQ(nms.SingleCount, 1);
    EXPECT_EQ(nms.SinglePrimary, 0);
    // Dn1=0 reads as 1 and Dg1=300 as 255. DIS1=9 and DIS2=0 leave the first two sequence entries
    // at their start-up values, and Prim1=5 reads as 0.
    EXPECT_EQ(nms.IntervalRows[0].Dn, 1);
    EXPECT_EQ(nms.IntervalRows[0].Dg, 255);
    EXPECT_EQ(nms.IntervalSequence[0], fresh.IntervalSequence[0]);
    EXPECT_EQ(nms.IntervalSequence[1], fresh.IntervalSequence[1]);
    EXPECT_EQ(nms.IntervalPrimary[0], 0);

    // Reading leaves the file as it was.
    QFile file(ProgramSettingsFile(TesselHulmaNr));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are compared whole, so loading rewrote nothing in the file.
    EXPECT_EQ(file.readAll(), damaged);
}

TEST_F(ProgramSettingsTest, ValuesTheSettingsCannotTakeAreNamedAndThoseWrittenAreNot)
{
    const IniFile damaged = IniFile::FromBytes(
        "[Communication]\r\nPort=ttyUSB0\r\nRetrys=99\r\nCommandTout=abc\r\nPowOn=2000\r\nUsbVendorId=0x1FFFF\r\n"
        "[Path]\r\nUserPathIndex=-4\r\n[Def]\r\nUserDef=yes\r\nAutoDataRetrieve=3\r\n"
        "[SI]\r\nh=500\r\nm=59\r\n[Formats]\r\nTD=-1\r\nDS=5\r\n[ROC]\r\nm=zero\r\n");
    QStringList rejected;
    ReadProgramSettings(damaged, TesselHulmaNr, &rejected);
    // Each refused value is listed as "[Section] key=value", in file order. The valid PowOn=2000
    // and m=59 do not appear.
    EXPECT_EQ(rejected, (QStringList{"[Communication] Port=ttyUSB0", "[Communication] Retrys=99",
                                     "[Communication] CommandTout=abc", "[Communication] UsbVendorId=0x1FFFF",
                                     "[Path] UserPathIndex=-4", "[Def] UserDef=yes", "[Def] AutoDataRetrieve=3",
                                     "[SI] h=500", "[Formats] TD=-1", "[Formats] DS=5", "[ROC] m=zero"}));

    // A device path of 200 KB names no port; the damage list shows its start.
    const QByteArray longPort = "/dev/" + QByteArray(200 * 1024, 'A');
    ReadProgramSettings(IniFile::FromBytes("[Communication]\r\nPort=" + longPort + "\r\n"), TesselHulmaNr, &rejected);
    // The entry is cut short and given its full length. 204826 is 21 characters of
    // "[Communication] Port=" plus 5 of "/dev/" plus 204800 A's.
    EXPECT_EQ(rejected, QStringList{"[Communication] Port=/dev/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA... (204826 characters)"});
    // The oversized path names no port, so the default "0" holds.
    EXPECT_EQ(Link().ComPortNumber, "0");

    // What the program writes itself reads back without a word.
    for (const TLoggerType type : {TesselHulmaNr, VostrelOrviNr, TesselGPSNr, TesselSonicNr}) {
        SCOPED_TRACE(TypeNumber(type));
        for (const bool filled : {false, true}) {
            Reset();
            if (filled)
                FillEverySetting();
            IniFile written;
            WriteProgramSettings(written, type);
            // rejected is pre-filled so that an empty result proves ReadProgramSettings cleared
            // the list instead of leaving it untouched.
            rejected = {"not cleared"};
            // Round trip through bytes, both with start-up values and with FillEverySetting's
            // values.
            ReadProgramSettings(IniFile::FromBytes(written.ToBytes()), type, &rejected);
            EXPECT_EQ(rejected, QStringList()) << filled;
        }
    }
}

TEST_F(ProgramSettingsTest, ADamagedFileIsKeptBesideOnceAndTheUserToldOnce)
{
    UseType(TesselHulmaNr);
    const QString fileName = ProgramSettingsFile(TesselHulmaNr);
    // The duplicate PowOn comes after a line that is not a setting, which makes it a non-setting
    // line too, as the expected message shows.
    const QByteArray damaged = "[Communication]\r\nPort=/dev/ttyUSB0\r\nPowOn=99999\r\nthis line means nothing\r\n"
                               "PowOn=700\r\n";
    WriteFile(TesselHulmaNr, damaged);
    std::vector<std::pair<QString, int>> shown;
    // Records each box with its flags and answers OK.
    SetMessageSink([&](const QString &text, const QString &, int flags) {
        shown.emplace_back(text, flags);
        return IDOK;
    });

    ASSERT_TRUE(LoadProgramSettings());
    ASSERT_EQ(shown.size(), 1U);
    // Lines that are not settings come first, as raw text, and refused values follow as "[Section]
    // key=value". The box names the copy kept beside the file.
    EXPECT_EQ(shown[0].first, "The settings file\r" + fileName +
                                  "\rhas lines the program cannot use; the next save of the settings replaces them:"
                                  "\r    this line means nothing  (not a setting line)"
                                  "\r    PowOn=700  (not a setting line)"
                                  "\r    [Communication] PowOn=99999  (not a value of the setting)"
                                  "\rThe file as it is now is kept as\r" +
                                  fileName + ".damaged");
    EXPECT_EQ(shown[0].second, MB_OK | MB_ICONWARNING);
    QFile copy(DamagedSettingsCopy(fileName));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), damaged);
    copy.close();

    // Loading it again in the same run says nothing more.
    ASSERT_TRUE(LoadProgramSettings());
    EXPECT_EQ(shown.size(), 1U);
    ASSERT_TRUE(SaveProgramSettings());
    // Saving replaces the refused PowOn with the value held in memory, 2000, and keeps the
    // accepted port.
    EXPECT_EQ(FileOf(TesselHulmaNr).ReadInteger("Communication", "PowOn", 0), 2000);
    EXPECT_EQ(FileOf(TesselHulmaNr).ReadString("Communication", "Port", ""), "/dev/ttyUSB0");
    SetMessageSink({});

    // A later damage leaves the first copy as it is.
    EXPECT_EQ(DamagedSettingsText("/c/x.ini", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, "/c/x.ini.damaged",
                                  true, false),
              "The settings file\r/c/x.ini\rhas lines the program cannot use; the next save of the settings replaces "
              "them:\r    a\r    b\r    c\r    d\r    e\r    f\r    g\r    h\r    and 2 more"
              "\rAn earlier copy is kept as\r/c/x.ini.damaged\rit was not replaced.");
}

TEST_F(ProgramSettingsTest, BinaryJunkReadsAsDefaults)
{
    UseType(TesselHulmaNr);
    QByteArray junk;
    // 4096 bytes from (37i + 11) mod 256. The load's result is not checked, only that the defaults
    // hold.
    for (int i = 0; i < 4096; ++i)
        junk.append(char((i * 37 + 11) % 256));
    WriteFile(TesselHulmaNr, junk);
    LoadProgramSettings();
    EXPECT_EQ(Link().Retrys, 3);
    EXPECT_EQ(Core().TemperatureUnits, (TUnitSetting{0, 2}));
}

TEST_F(ProgramSettingsTest, UnreadableFileTakesDefaultsAndIsLeftAlone)
{
    UseType(TesselHulmaNr);
    // A folder where the file should be cannot be read as one.
    ASSERT_TRUE(EnsureFolder(ProgramSettingsFile(TesselHulmaNr)));
    Link().Retrys = 5;

    QString error;
    // Loading fails with a message but still resets to the defaults, so Retrys goes from 5 back to
    // 3.
    EXPECT_FALSE(LoadProgramSettings(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Link().Retrys, 3);

    error.clear();
    EXPECT_FALSE(SaveProgramSettings(&error));
    EXPECT_FALSE(error.isEmpty());
    // Saving fails too, and the folder is not replaced by a file.
    EXPECT_TRUE(QFileInfo(ProgramSettingsFile(TesselHulmaNr)).isDir());
}

TEST_F(ProgramSettingsTest, TypeSettingsPointTheDataPathAtTheTypeFolder)
{
    UseType(TesselHulmaNr);
    QString error;
    // Creates the type's folder under DataFolder() and points the data path, the data directory
    // and the user data folder at it. It also loads or creates the settings file.
    ASSERT_TRUE(InitRecorderTypeSettings(&error)) << error.toStdString();

    const QString folder = DataFolder() + QStringLiteral("/Tessel hulma");
    EXPECT_EQ(Shell().DefaultDataDir, folder);
    EXPECT_EQ(Core().DataDirectory, folder);
    EXPECT_EQ(MainWindow().GetDataPath(), folder + u'/');
    EXPECT_EQ(Shell().UserDataDir, folder + u'/');
    EXPECT_EQ(Shell().ProgramSettingsFile, ProgramSettingsFile(TesselHulmaNr));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFileInfo::exists(ProgramSettingsFile(TesselHulmaNr)));
}

TEST_F(ProgramSettingsTest, UserDefinedPathBecomesTheDataPath)
{
    UseType(TesselHulmaNr);
    const QString mine = home_.path() + QStringLiteral("/my data");
    // With UserDef=1 the data path comes from UserDataDirectory and that folder is created, while
    // DataDirectory stays the type's default folder.
    WriteFile(TesselHulmaNr, "[Def]\r\nUserDef=1\r\n[Path]\r\nUserDataDirectory=" + mine.toUtf8() + "\r\n");
    ASSERT_TRUE(InitRecorderTypeSettings());
    EXPECT_TRUE(Core().CurrentLogger.UserDirectory);
    EXPECT_EQ(MainWindow().GetDataPath(), mine + u'/');
    EXPECT_EQ(Core().DataDirectory, DataFolder() + QStringLiteral("/Tessel hulma"));
    EXPECT_TRUE(QFileInfo(mine).isDir());
}

// HOME pointed at a fresh folder for the life of the object, so that the
// default data folder below it is the test's own.
class ScopedHomeFolder {
public:
    // Saves HOME before replacing it with the temporary folder.
    ScopedHomeFolder() : saved_(qgetenv("HOME")) { qputenv("HOME", dir_.path().toLocal8Bit()); }
    // Restores HOME in the destructor body, before the temporary folder is removed.
    ~ScopedHomeFolder() { qputenv("HOME", saved_); }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray saved_;
};

TEST_F(ProgramSettingsTest, ADataFolderThePelagonHomeCannotHoldNamesItAndOffersTheDefault)
{
    struct Case {
        int answer;
        bool goesOn;
    };
    // A No answer stops with the error text. A Yes moves this run to the default folder under
    // HOME.
    for (const Case c : {Case{IDNO, false}, Case{IDYES, true}}) {
        Reset();
        ScopedHomeFolder homeFolder;
        UseType(TesselHulmaNr);
        ASSERT_TRUE(EnsureFolder(DataFolder()));
        const QString folder = DataFolder() + QStringLiteral("/Tessel hulma");
        QFile blocker(folder); // a file where the folder should be
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The fallback lies under the scoped HOME, in .local/share, with the type's folder name.
        const QString fallback = homeFolder.path() + QStringLiteral("/.local/share/Kelvara/Pelagon/Tessel hulma");
        // The first part of the message names the environment variable that set DataFolder().
        const QString origin = "The data folder " + DataFolder() + " is set by the environment variable PELAGON_HOME (" +
                               qEnvironmentVariable("PELAGON_HOME") + ").";
        QStringList texts;
        SetMessageSink([&](const QString &text, const QString &, int flags) {
            texts.append(text);
            EXPECT_EQ(flags, MB_YESNO | MB_ICONQUESTION);
            return c.answer;
        });

        QString error;
        EXPECT_EQ(InitRecorderTypeSettings(&error), c.goesOn);
        SetMessageSink({});
        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(texts[0], "Cannot create " + folder + "\r\r" + origin + "\r\rUse the default data folder\r" +
                                fallback + "\rfor this run instead?");
        if (c.goesOn) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(Core().DataDirectory, fallback);
            EXPECT_EQ(MainWindow().GetDataPath(), fallback + u'/');
            EXPECT_TRUE(QFileInfo(fallback).isDir());
            EXPECT_EQ(LogFolder(), homeFolder.path() + "/.local/share/Kelvara/Pelagon/log");
            // Only the data folder moves for this run; the settings path is unchanged.
            EXPECT_TRUE(ProgramSettingsFile(TesselHulmaNr).startsWith(qEnvironmentVariable("PELAGON_HOME")))
                << "the settings stay where they are";
        } else {
            EXPECT_EQ(error, "Cannot create " + folder + "\r\r" + origin);
        }
        // Turns the fallback switch back off before the next case.
        UseDefaultDataFolder(false);
    }
}

TEST_F(ProgramSettingsTest, NoDefaultDataFolderIsOfferedBelowAHomeWhoseNameIsNotUtf8)
{
    ScopedHomeFolder homeFolder;
    UseType(TesselHulmaNr);
    ASSERT_TRUE(EnsureFolder(DataFolder()));
    const QString folder = DataFolder() + QStringLiteral("/Tessel hulma");
    QFile blocker(folder); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // HOME is given a name ending in byte 0xFF, which is not valid UTF-8, so no fallback folder
    // can be formed. The last check confirms that no folder was made under the
    // replacement-character name a lossy decode would give.
    qputenv("HOME", QFile::encodeName(homeFolder.path()) + "/h\xff");
    QStringList texts;
    SetMessageSink([&](const QString &text, const QString &, int) {
        texts.append(text);
        return IDYES;
    });
    QString error;
    EXPECT_FALSE(InitRecorderTypeSettings(&error));
    SetMessageSink({});
    EXPECT_TRUE(texts.isEmpty()) << "nothing to offer";
    EXPECT_EQ(error, "Cannot create " + folder + "\r\rThe data folder " + DataFolder() +
                         " is set by the environment variable PELAGON_HOME (" + qEnvironmentVariable("PELAGON_HOME") +
                         ").");
    EXPECT_FALSE(QFileInfo::exists(homeFolder.path() + QStringLiteral("/h\uFFFD")));
}

TEST_F(ProgramSettingsTest, TheDefaultDataFolderThatCannotBeMadeNamesTheVariableThatMovesIt)
{
    ScopedHomeFolder homeFolder;
    UseType(TesselHulmaNr);
    QFile blocker(homeFolder.path() + "/.local"); // a file where the folders should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QStringList texts;
    SetMessageSink([&](const QString &text, const QString &, int flags) {
        texts.append(text);
        // Every box is answered with the refusing choice for its flags.
        return RefusalAnswer(flags);
    });
    // Both variables are unset so DataFolder() falls back to the folder under HOME. They are
    // restored before any check: the first always, the second only if it had a value.
    const QByteArray savedHome = qgetenv("PELAGON_HOME");
    const QByteArray savedXdg = qgetenv("XDG_DATA_HOME");
    qunsetenv("PELAGON_HOME");
    qunsetenv("XDG_DATA_HOME");
    QString error;
    const bool made = InitRecorderTypeSettings(&error);
    qputenv("PELAGON_HOME", savedHome);
    if (!savedXdg.isEmpty())
        qputenv("XDG_DATA_HOME", savedXdg);
    SetMessageSink({});
    EXPECT_FALSE(made);
    EXPECT_TRUE(texts.isEmpty()) << "nothing to offer";
    // With no variable set there is nothing else to offer, so no box appears and the error tells
    // the user which variable moves the folder.
    EXPECT_EQ(error, "Cannot create " + homeFolder.path() +
                         "/.local/share/Kelvara/Pelagon/Tessel hulma\r\rThis is the default data folder. The "
                         "environment variable PELAGON_HOME moves it: set it to a folder that can be written (the "
                         "data go to its sub-folder data) and start the program again.");
}

TEST_F(ProgramSettingsTest, AUserDataFolderThatCannotBeCreatedNamesItsSettingAndOffersTheDefault)
{
    struct Case {
        int answer;
        bool goesOn;
    };
    for (const Case c : {Case{IDYES, true}, Case{IDNO, false}}) {
        Reset();
        UseType(TesselHulmaNr);
        QFile blocker(home_.path() + QStringLiteral("/blocker")); // a file where a folder should be
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // mine lies below a plain file, so it cannot be created.
        const QString mine = blocker.fileName() + QStringLiteral("/my data");
        WriteFile(TesselHulmaNr, "[Def]\r\nUserDef=1\r\n[Path]\r\nUserDataDirectory=" + mine.toUtf8() + "\r\n");
        QStringList texts;
        SetMessageSink([&](const QString &text, const QString &, int flags) {
            texts.append(text);
            EXPECT_EQ(flags, MB_YESNO | MB_ICONQUESTION);
            return c.answer;
        });

        QString error;
        EXPECT_EQ(InitRecorderTypeSettings(&error), c.goesOn);
        SetMessageSink({});
        const QString folder = DataFolder() + QStringLiteral("/Tessel hulma");
        ASSERT_EQ(texts.size(), 1);
        // The question names the setting that holds the path and offers the type's default folder.
        EXPECT_EQ(texts[0], "Cannot create " + mine + "/\r\rThis user data folder is set as UserDataDirectory in "
                            "[Path] (used while UserDef=1 in [Def]) of\r" +
                                ProgramSettingsFile(TesselHulmaNr) + "\r\rUse the default data folder\r" + folder +
                                "\rinstead? This sets UserDef to 0.");
        if (c.goesOn) {
            EXPECT_TRUE(error.isEmpty());
            EXPECT_EQ(MainWindow().GetDataPath(), folder + u'/');
            EXPECT_FALSE(Core().CurrentLogger.UserDirectory);
            // The next start finds the default in use and asks nothing.
            ASSERT_TRUE(SaveProgramSettings());
            EXPECT_FALSE(FileOf(TesselHulmaNr).ReadBool("Def", "UserDef", true));
            EXPECT_EQ(FileOf(TesselHulmaNr).ReadString("Path", "UserDataDirectory", ""), mine);
        } else {
            // After a No, the error names only the folder, with its trailing slash.
            EXPECT_EQ(error, "Cannot create " + mine + "/");
        }
    }
}

TEST_F(ProgramSettingsTest, UnreadableSettingsDoNotStopTheTypeSettings)
{
    UseType(TesselHulmaNr);
    ASSERT_TRUE(EnsureFolder(ProgramSettingsFile(TesselHulmaNr)));
    QString error;
    QString settingsError;
    // A settings file that cannot be read is reported in settingsError, yet
    // InitRecorderTypeSettings still succeeds.
    EXPECT_TRUE(InitRecorderTypeSettings(&error, &settingsError));
    EXPECT_FALSE(settingsError.isEmpty());
}

} // namespace
} // namespace pelagon
