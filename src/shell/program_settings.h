#pragma once

#include "core/logger_type.h"
#include "platform/ini_file.h"

#include <QString>

namespace pelagon {

// The registry key of the program, kept as an INI file in the config folder;
// sub-keys are sections.
IniFile &Registry();
void LoadRegistryValues();
void SaveRegistryValues();

// The per-type program settings file.
QString ProgramSettingsFile(TLoggerType type);
bool LoadProgramSettings();
bool SaveProgramSettings();

} // namespace pelagon
