#include "platform/app_paths.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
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
        QDir::setCurrent(workingFolder_);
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
    const QString workingFolder_ = QDir::currentPath();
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

    // A relative XDG folder is invalid and is ignored; ":name" too, which Qt
    // would take for a resource.
    Set("XDG_CONFIG_HOME", "relative/cfg");
    EXPECT_EQ(ConfigFolder(), temp.path() + "/.config/Kelvara");
    Set("XDG_CONFIG_HOME", ":cfg");
    Set("XDG_DATA_HOME", ":share");
    EXPECT_EQ(ConfigFolder(), temp.path() + "/.config/Kelvara");
    EXPECT_EQ(DataFolder(), temp.path() + "/.local/share/Kelvara/Pelagon");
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
        {nullptr, ":xdg", ""},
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

// A relative PELAGON_HOME is taken from the folder the program was started
// in, as a shell user means it: made a full path in the environment at
// start-up, it names that folder after the program has moved to its own
// folder too (and for every program it starts). A full path, or none, is
// left as it is.
TEST_F(AppPathsTest, ARelativeHomeVariableIsTakenFromTheFolderTheProgramWasStartedIn)
{
    const QString root = QDir(temp.path()).canonicalPath();
    const QString startedIn = root + "/started";
    ASSERT_TRUE(QDir().mkpath(startedIn));
    struct Case {
        const char *value;
        QString home;
    };
    const Case cases[] = {
        {"runs/x/home", startedIn + "/runs/x/home"},
        {".", startedIn},
        {"../beside", root + "/beside"},
        {"./a//b/", startedIn + "/a/b"},
        {":res", startedIn + "/:res"}, // a folder, not a Qt resource
        {"/srv/pelagon", "/srv/pelagon"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(QDir::setCurrent(startedIn));
        qputenv(HomeVariable, c.value);
        EXPECT_EQ(AnchorHomeVariable().toStdString(), "");
        EXPECT_EQ(qgetenv(HomeVariable).toStdString(), QFile::encodeName(c.home).toStdString());
        // As start-up moves to the program's folder.
        ASSERT_TRUE(QDir::setCurrent(root));
        EXPECT_EQ(ConfigFolder().toStdString(), (c.home + "/config").toStdString());
        EXPECT_EQ(DataFolder().toStdString(), (c.home + "/data").toStdString());
        EXPECT_EQ(LogFolder().toStdString(), (c.home + "/data/log").toStdString());
        EXPECT_EQ(DataFolderVariable().toStdString(), "PELAGON_HOME");
    }
    qunsetenv(HomeVariable);
    EXPECT_EQ(AnchorHomeVariable().toStdString(), "");
    EXPECT_FALSE(qEnvironmentVariableIsSet(HomeVariable));
}

// Where the folder the program was started in cannot be told (it was
// removed) or its name is not UTF-8 text, a relative PELAGON_HOME names no
// folder the program can use: refused with the reason, the variable as it
// was.
TEST_F(AppPathsTest, ARelativeHomeVariableIsRefusedWhereTheFolderStartedInCannotBeTold)
{
    const QString root = QDir(temp.path()).canonicalPath();
    const QByteArray removed = QFile::encodeName(root) + "/removed";
    const QByteArray notUtf8 = QFile::encodeName(root) + "/x\xff";
    const QString relative = QStringLiteral("The environment variable PELAGON_HOME is the relative path runs/x, which "
                                            "is taken from the folder the program was started in, and ");
    struct Case {
        const char *what;
        std::function<void()> enter;
        QString refusal;
    };
    const Case cases[] = {
        {"removed",
         [&] {
             ASSERT_EQ(::mkdir(removed.constData(), 0700), 0);
             ASSERT_EQ(::chdir(removed.constData()), 0);
             ASSERT_EQ(::rmdir(removed.constData()), 0);
         },
         relative + "the name of that folder cannot be read: No such file or directory\rSet it to a full path, or "
                    "start the program from another folder."},
        {"a name that is not UTF-8",
         [&] {
             ASSERT_EQ(::mkdir(notUtf8.constData(), 0700), 0);
             ASSERT_EQ(::chdir(notUtf8.constData()), 0);
         },
         relative + "the name of that folder is not UTF-8 text: " + root +
             "/x\\xFF\rSet it to a full path, or start the program from a folder whose name is UTF-8 text."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.enter();
        qputenv(HomeVariable, "runs/x");
        EXPECT_EQ(AnchorHomeVariable().toStdString(), c.refusal.toStdString());
        EXPECT_EQ(qgetenv(HomeVariable).toStdString(), "runs/x");
        ASSERT_TRUE(QDir::setCurrent(root));
    }
    // The temporary folder's own removal goes by Qt's names, which cannot
    // name this one.
    EXPECT_EQ(::rmdir(notUtf8.constData()), 0) << std::strerror(errno);
}
