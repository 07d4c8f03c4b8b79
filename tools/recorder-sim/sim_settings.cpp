/*
 * Builds the path of the program's per-type settings file, below the config folder, and the line
 * that points the program at a given port.
 */
#include "recorder-sim/sim_settings.h"

#include "platform/app_paths.h"

#include <QDir>

namespace pelagon::sim {

namespace {

const QString ProgramFolderName = QStringLiteral("Pelagon");

} // namespace

QString ProgramSettingsFileFor(const TSimType &type)
{
    const QString folder = QDir(ConfigFolder()).filePath(ProgramFolderName);
    // FileKey is a string_view with no terminating null, so its size is passed explicitly; "TslM"
    // gives "TslM.ini" in the program's folder.
    return QDir(folder).filePath(QString::fromUtf8(type.FileKey.data(), static_cast<qsizetype>(type.FileKey.size())) +
                                 QStringLiteral(".ini"));
}

QString PortSettingLine(const QString &portPath)
{
    return QStringLiteral("Port=") + portPath;
}

} // namespace pelagon::sim
