/*
 * Moves the settings dialog's values between the shell's registry values, the registry file and
 * the core program settings. Loading copies the current values into TSettingsPages. Saving writes
 * back only the pages flagged as changed, updating the in-memory values and the file keys
 * together. It then saves the registry file once if any of its keys changed, and saves the program
 * settings file when the conversion page changed.
 */
#include "shell/update/settings_pages.h"

#include "core/state/core_state.h"
#include "platform/app_paths.h"
#include "shell/program_settings.h"
#include "shell/registry_values.h"
#include "shell/shell_state.h"

namespace pelagon {

QString LastCheckText(std::int32_t last, std::int32_t today)
{
    if (last == 0)
        return QStringLiteral("Never checked for update");
    // For example, last 100 and today 103 give "Last check was 3 days ago"; 0 means no check was
    // ever recorded.
    return QStringLiteral("Last check was %1 days ago").arg(today - last);
}

TSettingsPages LoadSettingsPages()
{
    const TRegistryValues &values = Shell().RegistryValues;
    TSettingsPages pages;
    pages.Check = values.UpdateCheck;
    pages.Days = values.UpdateDays;
    pages.Last = values.UpdateLast;
    pages.WizardStartup = values.WizardStartup;
    pages.ZeroPressure = Core().NoNegativePressure;
    return pages;
}

bool SaveSettingsPages(const TSettingsPages &pages, QString *errorText)
{
    // Only the keys of a changed page are written, so that a value the user
    // did not touch stays as it is in the file (or absent).
    bool registryChanged = false;
    IniFile &registry = Registry();
    if (pages.UpdateChanged) {
        // Any Check value other than 0 or 1 is stored as 2, meaning a check at every run; Days is
        // stored as given, with no range check here.
        const std::int32_t check = pages.Check == 0 || pages.Check == 1 ? pages.Check : 2;
        Shell().RegistryValues.UpdateCheck = check;
        Shell().RegistryValues.UpdateDays = pages.Days;
        registry.WriteInteger(QStringLiteral("Update"), QStringLiteral("Check"), check);
        registry.WriteInteger(QStringLiteral("Update"), QStringLiteral("Days"), pages.Days);
        registryChanged = true;
    }
    // A grayed WizardStartup (neither 1 nor 2) writes nothing, so the key keeps its value in the
    // file.
    if (pages.StartupChanged && (pages.WizardStartup == 1 || pages.WizardStartup == 2)) {
        Shell().RegistryValues.WizardStartup = pages.WizardStartup;
        registry.WriteInteger(QStringLiteral("Connection Wizard"), QStringLiteral("Startup"), pages.WizardStartup);
        registryChanged = true;
    }
    if (registryChanged) {
        if (registry.FileName().isEmpty())
            registry.SetFileName(RegistryFileName());
        // A registry failure returns before the conversion page is saved, so that page stays
        // unsaved as well.
        if (!EnsureFolder(ConfigFolder(), errorText))
            return false;
        if (!registry.Save()) {
            if (errorText)
                *errorText = registry.ErrorString();
            return false;
        }
    }
    if (pages.ConversionChanged) {
        Core().NoNegativePressure = pages.ZeroPressure;
        if (!SaveProgramSettings(errorText))
            return false;
    }
    return true;
}

} // namespace pelagon
