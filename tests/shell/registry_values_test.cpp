/*
 * Checks the program-wide settings file kept under the configuration folder: where it lies, the
 * defaults and ranges LoadRegistryValues applies, the sections SaveRegistryValues writes, and the
 * production-mode values that are only read. It also checks how a damaged file is kept and
 * reported, and which recorder type the file selects. Shell().RegistryValues holds the loaded
 * values; RegisterProgramDirectory and StoreRecorderTypeInRegistry write single entries into the
 * same file.
 */
#include "shell/registry_values.h"

#include "platform/app_paths.h"
#include "core/services/message_box.h"
#include "shell_fixture.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

using test::ShellFixture;

class RegistryValuesTest : public ShellFixture {
protected:
    // A new IniFile at each call, so each check reads the file as it is on disk.
    static IniFile RegistryOnDisk() { return IniFile(RegistryFileName()); }
};

TEST_F(RegistryValuesTest, KeyIsTheProgramNameInTheConfigFolder)
{
    EXPECT_EQ(ProgramName(), "Pelagon");
    EXPECT_EQ(RegistryFileName(), ConfigFolder() + QStringLiteral("/Pelagon.ini"));
    // The file lies under the fixture's temporary home.
    EXPECT_TRUE(RegistryFileName().startsWith(home_.path()));
}

TEST_F(RegistryValuesTest, MissingFileGivesTheDefaults)
{
    // Set beforehand so the 30 below shows the load replaced it.
    Shell().RegistryValues.UpdateDays = 7;
    ASSERT_TRUE(LoadRegistryValues());
    const TRegistryValues &values = Shell().RegistryValues;
    EXPECT_TRUE(values.Directory.isEmpty());
    EXPECT_EQ(values.RecorderNr, 5);
    EXPECT_TRUE(values.RecorderType.isEmpty());
    EXPECT_EQ(values.Mode, 99);
    EXPECT_EQ(values.WizardStartup, 0);
    EXPECT_EQ(values.UpdateCheck, 2);
    EXPECT_EQ(values.UpdateDays, 30);
    EXPECT_EQ(values.UpdateLast, 0);
    EXPECT_TRUE(values.SupportName.isEmpty());
    EXPECT_TRUE(values.SupportEmail.isEmpty());
    EXPECT_EQ(RegistryRecorderType(), TesselHulmaNr);
    EXPECT_FALSE(RegistryAsksProductionMode());
    // Loading a missing file does not create it.
    EXPECT_FALSE(QFileInfo::exists(RegistryFileName()));
}

TEST_F(RegistryValuesTest, RecorderNumberDefaultsByEdition)
{
    // Edition 3 gives 5, the default RecorderNr seen above.
    EXPECT_EQ(DefaultRecorderNr(3), 5);
    EXPECT_EQ(DefaultRecorderNr(1), 7);
    EXPECT_EQ(DefaultRecorderNr(2), 3);
    Core().Edition = 1;
    ASSERT_TRUE(LoadRegistryValues());
    EXPECT_EQ(Shell().RegistryValues.RecorderNr, 7);
}

TEST_F(RegistryValuesTest, EveryValueRoundTripsInItsSection)
{
    TRegistryValues &values = Shell().RegistryValues;
    values.Directory = QStringLiteral("/opt/pelagon/pelagon");
    // Every field gets a value that differs from its default, so the reload proves each one was
    // read.
    values.RecorderNr = 24;
    values.RecorderType = QStringLiteral("Tessel hulma-HRT");
    values.WizardStartup = 2;
    values.UpdateCheck = 1;
    values.UpdateDays = 90;
    values.UpdateLast = 45000;
    values.SupportName = QStringLiteral("Åsa Lind");
    values.SupportEmail = QStringLiteral("asa@example.org");
    QString error;
    ASSERT_TRUE(SaveRegistryValues(&error)) << error.toStdString();

    const IniFile disk = RegistryOnDisk();
    EXPECT_EQ(disk.ReadString("", "Directory", ""), "/opt/pelagon/pelagon");
    EXPECT_EQ(disk.ReadString("Recorder", "Nr", ""), "24");
    EXPECT_EQ(disk.ReadString("Recorder", "Type", ""), "Tessel hulma-HRT");
    EXPECT_EQ(disk.ReadString("Connection Wizard", "Startup", ""), "2");
    // The Update section holds exactly these three keys, in this order.
    EXPECT_EQ(disk.ReadSection("Update"), (QStringList{"Check", "Days", "Last"}));
    EXPECT_EQ(disk.ReadString("Support", "Name", ""), "Åsa Lind");
    EXPECT_EQ(disk.ReadString("Support", "Email", ""), "asa@example.org");
    // Only ever read: a value put there by hand must survive the program.
    EXPECT_FALSE(disk.SectionExists("Mode"));
    // The unnamed top section, which holds Directory, comes first.
    EXPECT_EQ(disk.ReadSections(), (QStringList{"", "Recorder", "Connection Wizard", "Update", "Support"}));

    Reset();
    ASSERT_TRUE(LoadRegistryValues());
    const TRegistryValues &read = Shell().RegistryValues;
    EXPECT_EQ(read.Directory, "/opt/pelagon/pelagon");
    EXPECT_EQ(read.RecorderNr, 24);
    EXPECT_EQ(read.RecorderType, "Tessel hulma-HRT");
    EXPECT_EQ(read.WizardStartup, 2);
    EXPECT_EQ(read.UpdateCheck, 1);
    EXPECT_EQ(read.UpdateDays, 90);
    EXPECT_EQ(read.UpdateLast, 45000);
    EXPECT_EQ(read.SupportName, "Åsa Lind");
    EXPECT_EQ(read.SupportEmail, "asa@example.org");
    // RecorderNr 24 maps to TesselHeartNr.
    EXPECT_EQ(RegistryRecorderType(), TesselHeartNr);
}

TEST_F(RegistryValuesTest, ProductionModeValueIsReadAndKept)
{
    WriteRegistryFile("[Mode]\r\nM=38\r\n");
    ASSERT_TRUE(LoadRegistryValues());
    EXPECT_EQ(Shell().RegistryValues.Mode, 38);
    EXPECT_TRUE(RegistryAsksProductionMode());
    // Changing the value in memory does not reach the file: the save leaves M=38 as it was.
    Shell().RegistryValues.Mode = 99;
    ASSERT_TRUE(SaveRegistryValues());
    EXPECT_EQ(RegistryOnDisk().ReadString("Mode", "M", ""), "38");
}

TEST_F(RegistryValuesTest, ProductionKeywordIsReadAndNeverWritten)
{
    ASSERT_TRUE(LoadRegistryValues());
    EXPECT_TRUE(ArgumentsAskProductionMode({"quivel"}));
    EXPECT_FALSE(ArgumentsAskProductionMode({"other", "QUIVEL"}));
    EXPECT_FALSE(ArgumentsAskProductionMode({}));

    // A keyword in the file replaces the built-in one, matches the argument in capitals, and is
    // kept by the save.
    WriteRegistryFile("[Mode]\r\nKeyword=Harbour\r\n");
    ASSERT_TRUE(LoadRegistryValues());
    EXPECT_TRUE(ArgumentsAskProductionMode({"HARBOUR"}));
    EXPECT_FALSE(ArgumentsAskProductionMode({"QUIVEL"}));
    ASSERT_TRUE(SaveRegistryValues());
    EXPECT_EQ(RegistryOnDisk().ReadString("Mode", "Keyword", ""), "Harbour");

    // An empty keyword matches nothing, not even an empty argument.
    WriteRegistryFile("[Mode]\r\nKeyword=\r\n");
    ASSERT_TRUE(LoadRegistryValues());
    EXPECT_FALSE(ArgumentsAskProductionMode({""}));
}

TEST_F(RegistryValuesTest, DamagedValuesFallBackToDefaults)
{
    // A number that does not parse, values out of range and a key under an unclosed header all
    // give way to defaults.
    WriteRegistryFile("[Recorder]\r\nNr=x\r\n[Connection Wizard]\r\nStartup=x\r\n"
                      "[Update]\r\nCheck=5\r\nDays=0\r\nLast=-3\r\n[Support\r\nName=lost\r\n");
    ASSERT_TRUE(LoadRegistryValues());
    const TRegistryValues &values = Shell().RegistryValues;
    EXPECT_EQ(values.RecorderNr, 5);
    EXPECT_EQ(values.WizardStartup, 0);
    EXPECT_EQ(values.UpdateCheck, 2);
    // Days 0 is raised to 1, and 400 below is lowered to 90.
    EXPECT_EQ(values.UpdateDays, 1);
    EXPECT_EQ(values.UpdateLast, 0);
    EXPECT_TRUE(values.SupportName.isEmpty());

    WriteRegistryFile("[Update]\r\nDays=400\r\n");
    ASSERT_TRUE(LoadRegistryValues());
    EXPECT_EQ(Shell().RegistryValues.UpdateDays, 90);
}

// A hostile registry file is kept beside itself as it was and the user told
// once, before the start-up's save drops what it could not use; a value far
// too long is not used at all.
TEST_F(RegistryValuesTest, AHostileFileIsKeptBesideAndTheUserToldOnce)
{
    // "/dev/" plus 200 KB makes 204805 characters, so the reported 204826 and 204820 count the
    // whole line: "[Communication] Port=" adds 21 and "[Support] Name=" adds 15.
    const QByteArray longPort = "/dev/" + QByteArray(200 * 1024, 'A');
    QByteArray junk;
    // 64 lines of about 65 bytes make the 4 KB case; the report lists eight of them and counts the
    // remaining 56.
    for (int line = 0; line < 64; ++line)
        junk += "junk " + QByteArray::number(line) + ' ' + QByteArray(56, char('a' + line % 26)) + "\r\n";
    const QString head = QStringLiteral("has lines the program cannot use; the next save of the settings replaces them:");
    struct Case {
        const char *Name;
        QByteArray Bytes;
        QStringList Damage;
    };
    // In the last case the damage is listed with Connection Wizard before Update, not in the order
    // of the file.
    const Case cases[] = {
        {"Nr naming no type", "[Recorder]\r\nNr=2147483647\r\n",
         {"[Recorder] Nr=2147483647  (not a value of the setting)"}},
        {"4 KB of junk", junk,
         {"junk 0 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa  (not a setting line)",
          "junk 1 bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb  (not a setting line)",
          "junk 2 cccccccccccccccccccccccccccccccccccccccccccccccccccccccc  (not a setting line)",
          "junk 3 dddddddddddddddddddddddddddddddddddddddddddddddddddddddd  (not a setting line)",
          "junk 4 eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee  (not a setting line)",
          "junk 5 ffffffffffffffffffffffffffffffffffffffffffffffffffffffff  (not a setting line)",
          "junk 6 gggggggggggggggggggggggggggggggggggggggggggggggggggggggg  (not a setting line)",
          "junk 7 hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh  (not a setting line)", "and 56 more"}},
        {"a 200 KB Port", "[Communication]\r\nPort=" + longPort + "\r\n[Support]\r\nName=" + longPort + "\r\n",
         {"[Communication] Port=/dev/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA... (204826 characters)  (too long)",
          "[Support] Name=/dev/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA... (204820 characters)  (too long)"}},
        {"values out of their range", "[Update]\r\nCheck=5\r\nDays=0\r\n[Connection Wizard]\r\nStartup=x\r\n",
         {"[Connection Wizard] Startup=x  (not a value of the setting)", "[Update] Check=5  (not a value of the setting)",
          "[Update] Days=0  (not a value of the setting)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets its own temporary home, so its file holds these bytes alone.
        Reset();
        const test::TemporaryHome home;
        std::vector<QString> shown;
        // The sink records every message and answers OK, so nothing waits for a user.
        SetMessageSink([&](const QString &text, const QString &, int) {
            shown.push_back(text);
            return IDOK;
        });
        WriteRegistryFile(c.Bytes);
        const QString file = RegistryFileName();

        // Load, the start-up's registration save, then a second load: one message in all shows
        // that the save left nothing to report.
        ASSERT_TRUE(LoadRegistryValues());
        ASSERT_TRUE(RegisterProgramDirectory());
        ASSERT_TRUE(LoadRegistryValues());
        SetMessageSink({});

        ASSERT_EQ(shown.size(), 1u);
        QString expected = QStringLiteral("The settings file\r") + file + u'\r' + head;
        for (const QString &line : c.Damage)
            expected += QStringLiteral("\r    ") + line;
        // The message ends by naming the copy, which holds the file's bytes exactly.
        expected += QStringLiteral("\rThe file as it is now is kept as\r") + file + QStringLiteral(".damaged");
        EXPECT_EQ(shown[0], expected);
        QFile copy(file + QStringLiteral(".damaged"));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), c.Bytes);
        // The saved file drops what was refused, so it stays under 8 KB even after the 200 KB
        // case.
        EXPECT_LT(QFileInfo(file).size(), 8192);
        EXPECT_TRUE(Shell().RegistryValues.SupportName.isEmpty());
    }
}

TEST_F(RegistryValuesTest, TypeOutsideTheEditionGivesItsFirstType)
{
    struct Case {
        const char *nr;
        std::optional<TLoggerType> named;
        TLoggerType current;
    };
    // An unknown number, or a type the edition does not offer, leaves the current type at
    // TesselZervaNr, the edition's first.
    const Case cases[] = {
        {"5", TesselHulmaNr, TesselHulmaNr},
        {"1", VostrelOrviNr, TesselZervaNr}, // type 0 is not offered in edition 3
        {"0", std::nullopt, TesselZervaNr},  // no type at all
        {"37", std::nullopt, TesselZervaNr},
        {"33", PTQuorvanNr, TesselZervaNr}, // the telemetry types are not offered either
        {"34", TarnelTxNr, TesselZervaNr},
        {"35", TarnelRxNr, TesselZervaNr},
        {"x", TesselHulmaNr, TesselHulmaNr}, // not a number: the default
    };
    for (const Case &c : cases) {
        Reset();
        WriteRegistryFile(QByteArray("[Recorder]\r\nNr=") + c.nr + "\r\n");
        ASSERT_TRUE(LoadRegistryValues());
        EXPECT_EQ(RegistryRecorderType(), c.named) << c.nr;
        // Selection uses the named type only when the edition offers it.
        SelectRegistryRecorderType();
        EXPECT_EQ(Core().CurrentLogger.GetLoggerType(), c.current) << c.nr;
    }
}

TEST_F(RegistryValuesTest, ProgramDirectoryIsWrittenBeforeAnythingIsLoaded)
{
    WriteRegistryFile("[Mode]\r\nM=38\r\n[Support]\r\nName=Kept\r\n");
    QString error;
    ASSERT_TRUE(RegisterProgramDirectory(&error)) << error.toStdString();
    const IniFile disk = RegistryOnDisk();
    const QString directory = disk.ReadString("", "Directory", "");
    // Directory is written as an executable path, and the sections already in the file survive.
    EXPECT_TRUE(QFileInfo(directory).isExecutable()) << directory.toStdString();
    EXPECT_EQ(disk.ReadString("Mode", "M", ""), "38");
    EXPECT_EQ(disk.ReadString("Support", "Name", ""), "Kept");
}

TEST_F(RegistryValuesTest, RecorderTypeIsStoredWithItsVariantName)
{
    Core().CurrentLogger.SetLoggerType(TesselHulmaNr);
    // Stores both the number and the variant's name, and updates the in-memory RecorderNr to
    // match.
    ASSERT_TRUE(StoreRecorderTypeInRegistry());
    const IniFile disk = RegistryOnDisk();
    EXPECT_EQ(disk.ReadString("Recorder", "Nr", ""), "5");
    EXPECT_EQ(disk.ReadString("Recorder", "Type", ""), "Tessel hulma-T");
    EXPECT_EQ(Shell().RegistryValues.RecorderNr, 5);
}

TEST_F(RegistryValuesTest, ValueWithALineBreakIsLeftOutAndReported)
{
    Shell().RegistryValues.SupportName = QStringLiteral("two\nlines");
    Shell().RegistryValues.SupportEmail = QStringLiteral("one@example.org");
    QString error;
    // The save reports failure and names the key, yet still writes the values that have no line
    // break.
    EXPECT_FALSE(SaveRegistryValues(&error));
    EXPECT_TRUE(error.contains("Support/Name"));
    const IniFile disk = RegistryOnDisk();
    EXPECT_FALSE(disk.ValueExists("Support", "Name"));
    EXPECT_EQ(disk.ReadString("Support", "Email", ""), "one@example.org");
}

TEST_F(RegistryValuesTest, UnreadableFileIsNeverOverwritten)
{
    // A folder at the file's path makes it unreadable as a file.
    ASSERT_TRUE(EnsureFolder(RegistryFileName()));
    QString error;
    // The failed load keeps the defaults, and neither save writes over the folder.
    EXPECT_FALSE(LoadRegistryValues(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Shell().RegistryValues.RecorderNr, 5);
    EXPECT_FALSE(SaveRegistryValues(&error));
    EXPECT_FALSE(RegisterProgramDirectory(&error));
    EXPECT_TRUE(QFileInfo(RegistryFileName()).isDir());
}

} // namespace
} // namespace pelagon
