#pragma once

#include "core/model/logger_type.h"
#include "shell/main_menu.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace pelagon {

class IMainFormHost;

// What Settings > Communication > "Serial Ports" does beyond the dialog: the
// main window fills them, tests record them.
struct TPortCommandActions {
    std::function<bool(bool &powered, QString &port)> Ask;
    std::function<void(const QString &text)> SetPowerPanel;
    std::function<void(int ms)> Wait;
    std::function<bool()> PowerOn;
    std::function<void()> ClosePort;
    std::function<void()> Save;
    std::function<void()> ShowLinkIndicator;
};

// Refused while a recorder is on-line. A changed port that is to be powered
// is announced in the power panel before it is powered.
void SettingsCommPortDefinition(const TPortCommandActions &actions);

// The items of Settings > "&Preferences" that come and go with the recorder.
std::vector<TPerTypeMenuItem> PreferencesMenuItems(TLoggerType type, bool recorderOnLine,
                                                   std::uint8_t firmwareVersion, std::uint8_t edition);

// The Settings and Preferences commands of the main window.
void ConnectSettingsCommands(IMainFormHost &form);

} // namespace pelagon
