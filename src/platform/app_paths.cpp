#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace pelagon {

namespace {

const QString MakerFolder = QStringLiteral("Kelvara");
const QString ProgramName = QStringLiteral("Pelagon");
std::atomic<bool> defaultDataFolder{false};

QString Home()
{
    const QString home = qEnvironmentVariable(HomeVariable);
    return home.isEmpty() ? QString() : QDir::cleanPath(QDir(home).absolutePath());
}

// An XDG base folder: the variable when it holds an absolute path (relative
// ones are invalid and ignored), otherwise the default below the home folder.
QString XdgFolder(const char *variable, const QString &fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + u'/' + fallbackBelowHome);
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
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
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
        const char *used = qgetenv(variable).startsWith('/') ? variable : "HOME";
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
    QString shown;
    for (const char byte : qgetenv(variable.toLatin1().constData())) {
        const auto code = static_cast<unsigned char>(byte);
        if (code >= 0x20 && code < 0x7f)
            shown += QLatin1Char(byte);
        else
            shown += QString::asprintf("\\x%02X", code);
    }
    return QStringLiteral("The environment variable %1 is not a folder name the program can use: %2\r"
                          "Its bytes are not UTF-8 text, so the program would use another folder. Set it to a "
                          "folder whose name is UTF-8 text, or unset it.")
        .arg(variable, shown);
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
