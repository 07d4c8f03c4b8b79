#include "platform/app_paths.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <optional>

using namespace pelagon;

namespace {

// Gives each test its own environment for the variables the folders depend
// on and puts the previous values back afterwards.
class AppPathsTest : public ::testing::Test {
protected:
    AppPathsTest()
    {
        for (const char *name : {HomeVariable, "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"}) {
            saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
            qunsetenv(name);
        }
        qputenv("HOME", temp.path().toLocal8Bit());
    }

    ~AppPathsTest() override
    {
        for (const auto &[name, value] : saved_) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

    static void Set(const char *name, const QString &value) { qputenv(name, value.toLocal8Bit()); }

    QTemporaryDir temp;

private:
    std::map<const char *, std::optional<QByteArray>> saved_;
};

} // namespace

TEST_F(AppPathsTest, HomeVariablePutsEveryWritableFolderBelowIt)
{
    Set(HomeVariable, temp.path());
    Set("XDG_CONFIG_HOME", temp.filePath("elsewhere"));
    EXPECT_EQ(ConfigFolder(), temp.path() + "/config");
    EXPECT_EQ(DataFolder(), temp.path() + "/data");
    EXPECT_EQ(LogFolder(), temp.path() + "/data/log");
}

TEST_F(AppPathsTest, XdgVariablesChooseTheBaseFolders)
{
    Set("XDG_CONFIG_HOME", temp.filePath("cfg"));
    Set("XDG_DATA_HOME", temp.filePath("share"));
    EXPECT_EQ(ConfigFolder(), temp.path() + "/cfg/Kelvara");
    EXPECT_EQ(DataFolder(), temp.path() + "/share/Kelvara/Pelagon");
    EXPECT_EQ(LogFolder(), temp.path() + "/share/Kelvara/Pelagon/log");
}

TEST_F(AppPathsTest, WithoutVariablesTheFoldersAreBelowHome)
{
    EXPECT_EQ(ConfigFolder(), temp.path() + "/.config/Kelvara");
    EXPECT_EQ(DataFolder(), temp.path() + "/.local/share/Kelvara/Pelagon");

    // A relative XDG folder is invalid and is ignored.
    Set("XDG_CONFIG_HOME", "relative/cfg");
    EXPECT_EQ(ConfigFolder(), temp.path() + "/.config/Kelvara");
}

TEST_F(AppPathsTest, NamingAFolderDoesNotCreateItButEnsureFolderDoes)
{
    Set(HomeVariable, temp.path());
    const QString log = LogFolder();
    EXPECT_FALSE(QFileInfo::exists(log));

    EXPECT_TRUE(EnsureFolder(log));
    EXPECT_TRUE(QFileInfo(log).isDir());
    QString error;
    EXPECT_TRUE(EnsureFolder(log, &error)) << "an existing folder is fine";
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(AppPathsTest, EnsureFolderReportsAFolderItCannotCreate)
{
    QFile blocker(temp.filePath("data"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const QString folders[] = {temp.filePath("data"), temp.filePath("data/log")};
    for (const QString &folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        QString error;
        EXPECT_FALSE(EnsureFolder(folder, &error));
        EXPECT_EQ(error, "Cannot create folder \"" + folder + "\"");
    }
}

TEST_F(AppPathsTest, ProgramFolderIsTheExecutablesFolder)
{
    const QString expected = QFileInfo(QFileInfo("/proc/self/exe").canonicalFilePath()).absolutePath();
    EXPECT_EQ(ProgramFolder(), expected);

    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "platform_tests";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    EXPECT_EQ(QDir(ProgramFolder()).canonicalPath(), QDir(expected).canonicalPath());
}

TEST_F(AppPathsTest, TheVariableThatMovesTheDataFolderAndTheDefaultThatCanStandIn)
{
    const QString fallback = temp.path() + "/.local/share/Kelvara/Pelagon";
    struct Case {
        const char *home;
        const char *xdg;
        QString variable;
    };
    const Case cases[] = {
        {nullptr, nullptr, ""},
        {nullptr, "/srv/xdg", "XDG_DATA_HOME"},
        {nullptr, "relative/xdg", ""}, // ignored, as the folder rule does
        {"/srv/pelagon", "/srv/xdg", "PELAGON_HOME"},
    };
    for (const Case &c : cases) {
        qunsetenv(HomeVariable);
        qunsetenv("XDG_DATA_HOME");
        if (c.home)
            Set(HomeVariable, c.home);
        if (c.xdg)
            Set("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(DataFolderVariable(), c.variable) << (c.home ? c.home : "-") << " " << (c.xdg ? c.xdg : "-");
        EXPECT_EQ(DefaultDataFolder(), fallback);
        // Taking the default leaves the configuration where it is.
        const QString config = ConfigFolder();
        UseDefaultDataFolder(true);
        EXPECT_EQ(DataFolder(), fallback);
        EXPECT_EQ(LogFolder(), fallback + "/log");
        EXPECT_EQ(DataFolderVariable(), "");
        EXPECT_EQ(ConfigFolder(), config);
        UseDefaultDataFolder(false);
    }
    EXPECT_EQ(DataFolder(), "/srv/pelagon/data");
}

TEST_F(AppPathsTest, AFolderVariableWhoseBytesAreNotUtf8IsNamed)
{
    struct Case {
        QByteArray home; // empty: not set
        QByteArray xdgConfig;
        QByteArray xdgData;
        QByteArray userHome; // HOME; empty: the test's own folder
        QString variable;
    };
    const Case cases[] = {
        {"/tmp/x\xff\xfe", {}, {}, {}, "PELAGON_HOME"},
        {"/tmp/\xc3\xa4rger", {}, {}, {}, ""}, // UTF-8
        {"/tmp/x", "/srv/\xff", {}, {}, ""},   // PELAGON_HOME rules, the XDG folders are not used
        {{}, "/srv/\xff", {}, {}, "XDG_CONFIG_HOME"},
        {{}, {}, "/srv/\xfe", {}, "XDG_DATA_HOME"},
        {{}, "relative\xff", {}, {}, ""}, // ignored, as the folder rule does
        // The home folder, where it stands in for a folder not set.
        {{}, {}, {}, "/tmp/h\xff", "HOME"},
        {{}, "/srv/config", {}, "/tmp/h\xff", "HOME"},
        {{}, "relative", "/srv/data", "/tmp/h\xff", "HOME"},
        {{}, "/srv/config", "/srv/data", "/tmp/h\xff", ""},
        {"/tmp/x", {}, {}, "/tmp/h\xff", ""},
    };
    const QByteArray ownHome = qgetenv("HOME");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.home.toStdString() + " " + c.xdgConfig.toStdString() + " " + c.xdgData.toStdString() + " " +
                     c.userHome.toStdString());
        for (const auto &[name, value] :
             {std::pair{HomeVariable, c.home}, {"XDG_CONFIG_HOME", c.xdgConfig}, {"XDG_DATA_HOME", c.xdgData}}) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
        qputenv("HOME", c.userHome.isEmpty() ? ownHome : c.userHome);
        EXPECT_EQ(UnusableFolderVariable(), c.variable);
        EXPECT_EQ(UnusableFolderVariableText().isEmpty(), c.variable.isEmpty());
        EXPECT_EQ(DefaultDataFolderUsable(), c.userHome.isEmpty());
    }
    qputenv("HOME", ownHome);
    qputenv(HomeVariable, "/tmp/x\xff\xfe");
    EXPECT_EQ(UnusableFolderVariableText(),
              "The environment variable PELAGON_HOME is not a folder name the program can use: /tmp/x\\xFF\\xFE\r"
              "Its bytes are not UTF-8 text, so the program would use another folder. Set it to a folder whose name "
              "is UTF-8 text, or unset it.");
    qunsetenv(HomeVariable);
    qputenv("HOME", "/tmp/h\xff");
    EXPECT_EQ(UnusableFolderVariableText(),
              "The environment variable HOME is not a folder name the program can use: /tmp/h\\xFF\r"
              "Its bytes are not UTF-8 text, so the program would use another folder. Set it to a folder whose name "
              "is UTF-8 text, or unset it.");
}
