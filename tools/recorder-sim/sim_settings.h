#pragma once

#include "recorder-sim/sim_types.h"

#include <QString>

namespace pelagon::sim {

// The program keeps one settings file per recorder type, named by the type's
// settings key, in a folder of its own below the config folder.
QString ProgramSettingsFileFor(const TSimType &type);

// What to put into that file to make the program use portPath.
inline constexpr char SettingsSection[] = "[Communication]";
QString PortSettingLine(const QString &portPath);

} // namespace pelagon::sim
