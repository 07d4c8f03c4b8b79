#include "platform/app_paths.h"

#include "platform/file_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace pelagon {

namespace {

const QString MakerFolder = QStringLiteral("Kelvara");
const QString ProgramName = QStringLiteral("Pelagon");
std::atomic<bool> defaultDataFolder{false};

// The one test of whether a folder variable holds a full path. (Qt's own
// would take ":name", a resource, for one.)
bool IsFullPath(const QByteArray &value)
{
    return value.startsWith('/');
}

// A relative value is taken from the working folder: the one the program
// was started in, as AnchorHomeVariable made it a full path at start-up.
QString Home()
{
    const QString home = qEnvironmentVariable(HomeVariable);
    if (home.isEmpty())
        return QString();
    return QDir::cleanPath(IsFullPath(qgetenv(HomeVariable)) ? home : QDir::currentPath() + u'/' + home);
}

// An XDG base folder: the variable when it holds a full path (relative
// ones are invalid and ignored), otherwise the default below the home folder.
QString XdgFolder(const char *variable, const QString &fallbackBelowHome)
{
    if (IsFullPath(qgetenv(variable)))
        return QDir::cleanPath(qEnvironmentVariable(variable));
    return QDir::cleanPath(QDir::homePath() + u'/' + fallbackBelowHome);
}

// Bytes as a refusal shows them: those outside printable ASCII as \xHH.
QString ShownBytes(const QByteArray &bytes)
{
    QString shown;
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (code >= 0x20 && code < 0x7f)
            shown += QLatin1Char(byte);
        else
            shown += QString::asprintf("\\x%02X", code);
    }
    return shown;
}

} // namespace

QString ConfigFolder()
{
    const QString home = Home();
    if (!home.isEmpty())
        return home + QStringLiteral("/config");
    return XdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")) + u'/' + MakerFolder;
}

QString DataFolder()
{
    if (defaultDataFolder)
        return DefaultDataFolder();
    const QString home = Home();
    if (!home.isEmpty())
        return home + QStringLiteral("/data");
    return XdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) + u'/' + MakerFolder + u'/' + ProgramName;
}

QString DefaultDataFolder()
{
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.local/share")) + u'/' + MakerFolder + u'/' + ProgramName;
}

QString DataFolderVariable()
{
    if (defaultDataFolder)
        return QString();
    if (!Home().isEmpty())
        return QString::fromLatin1(HomeVariable);
    if (IsFullPath(qgetenv("XDG_DATA_HOME")))
        return QStringLiteral("XDG_DATA_HOME");
    return QString();
}

void UseDefaultDataFolder(bool on)
{
    defaultDataFolder = on;
}

QString LogFolder()
{
    return DataFolder() + QStringLiteral("/log");
}

namespace {

// Bytes that do not come back from the name the program makes of them.
bool Unusable(const char *variable)
{
    const QByteArray bytes = qgetenv(variable);
    return QFile::encodeName(QFile::decodeName(bytes)) != bytes;
}

} // namespace

bool DefaultDataFolderUsable()
{
    return !Unusable("HOME");
}

QString UnusableFolderVariable()
{
    const auto unusable = Unusable;
    // An empty PELAGON_HOME counts as not set, as Home() reads it.
    if (!qgetenv(HomeVariable).isEmpty())
        return unusable(HomeVariable) ? QString::fromLatin1(HomeVariable) : QString();
    // A relative XDG folder is ignored anyway, and the home folder stands in.
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const char *used = IsFullPath(qgetenv(variable)) ? variable : "HOME";
        if (unusable(used))
            return QString::fromLatin1(used);
    }
    return QString();
}

QString UnusableFolderVariableText()
{
    const QString variable = UnusableFolderVariable();
    if (variable.isEmpty())
        return QString();
    return QStringLiteral("The environment variable %1 is not a folder name the program can use: %2\r"
                          "Its bytes are not UTF-8 text, so the program would use another folder. Set it to a "
                          "folder whose name is UTF-8 text, or unset it.")
        .arg(variable, ShownBytes(qgetenv(variable.toLatin1().constData())));
}

QString AnchorHomeVariable()
{
    const QByteArray value = qgetenv(HomeVariable);
    if (value.isEmpty() || IsFullPath(value))
        return QString();
    const QString refusal = QStringLiteral("The environment variable %1 is the relative path %2, which is taken from "
                                           "the folder the program was started in, and ")
                                .arg(QString::fromLatin1(HomeVariable), ShownBytes(value));
    // getcwd itself, for its reason when it fails.
    char *const started = ::getcwd(nullptr, 0);
    if (started == nullptr)
        return refusal + QStringLiteral("the name of that folder cannot be read: %1\rSet it to a full path, or start "
                                        "the program from another folder.")
                             .arg(SystemErrorText(errno));
    const QByteArray folder(started);
    std::free(started);
    if (QFile::encodeName(QFile::decodeName(folder)) != folder)
        return refusal + QStringLiteral("the name of that folder is not UTF-8 text: %1\rSet it to a full path, or "
                                        "start the program from a folder whose name is UTF-8 text.")
                             .arg(ShownBytes(folder));
    qputenv(HomeVariable, QFile::encodeName(QDir::cleanPath(QFile::decodeName(folder + '/' + value))));
    return QString();
}

QString ProgramFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object (tools, tests) ask the kernel directly.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

bool EnsureFolder(const QString &path, QString *errorText)
{
    if (!path.isEmpty() && QDir().mkpath(path) && QFileInfo(path).isDir())
        return true;
    if (errorText)
        *errorText = QStringLiteral("Cannot create folder \"%1\"").arg(QDir::toNativeSeparators(path));
    return false;
}

} // namespace pelagon
