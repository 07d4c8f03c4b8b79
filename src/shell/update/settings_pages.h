#pragma once

#include <QString>

#include <cstdint>

namespace pelagon {

// What the settings dialog edits, loaded from and saved to the registry
// values and the program settings; each page is saved only when changed.
struct TSettingsPages {
    std::int32_t Check = 2;     // 0 manually, 1 every Days days, 2 at every run
    std::int32_t Days = 30;     // 1..90
    std::int32_t Last = 0;
    std::int32_t WizardStartup = 0; // 1 unticked, 2 ticked, else grayed (ask)
    bool ZeroPressure = false;
    bool UpdateChanged = false;
    bool StartupChanged = false;
    bool ConversionChanged = false;
};

// "Last check was N days ago" or "Never checked for update".
QString LastCheckText(std::int32_t last, std::int32_t today);

TSettingsPages LoadSettingsPages();
// Saves the changed pages: the registry file for "Update" and "Startup", the
// program settings file for "Conversion". False with errorText on failure.
bool SaveSettingsPages(const TSettingsPages &pages, QString *errorText = nullptr);

} // namespace pelagon
