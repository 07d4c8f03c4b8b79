#include "shell/program_settings.h"

namespace pelagon {

IniFile &Registry()
{
    static IniFile registry;
    return registry;
}

void LoadRegistryValues() {}
void SaveRegistryValues() {}

QString ProgramSettingsFile(TLoggerType)
{
    return {};
}

bool LoadProgramSettings()
{
    return false;
}

bool SaveProgramSettings()
{
    return false;
}

} // namespace pelagon
