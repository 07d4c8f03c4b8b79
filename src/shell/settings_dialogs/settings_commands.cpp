/*
 * Wires the Settings and Preferences menu actions of the main form to their dialogs. Most commands
 * run a dialog and save the program settings only when it answers OK. The port command goes
 * through a TPortCommandActions bundle, so SettingsCommPortDefinition runs its steps through
 * replaceable actions. Each time the Preferences menu opens, it hides per-type items using
 * PreferencesMenuItems and DefCalcMode.
 */
#include "shell/settings_dialogs/settings_commands.h"

#include "core/model/type_families.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/text_format.h"
#include "core/widgets/menu_command.h"
#include "link/device/link_object.h"
#include "platform/utf8_text.h"
#include "shell/main_form_host.h"
#include "shell/main_frame_state.h"
#include "shell/on_line_refusal.h"
#include "shell/settings_dialogs/communication_dialogs.h"
#include "shell/settings_dialogs/data_path_dialogs.h"
#include "shell/settings_dialogs/def_calc_dialog.h"
#include "shell/settings_dialogs/pasteurisation_dialogs.h"
#include "shell/settings_dialogs/units_dialogs.h"

#include <QAction>
#include <QEventLoop>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>

namespace pelagon {

namespace {

// Types whose battery calculation has parameters of its own, and those that
// offer it only for a type chosen by hand.
constexpr TypeTable<bool> BattCalcAlwaysTypes = TypeSet("7, 9, 10, 14, 23, 26, 29");
constexpr TypeTable<bool> BattCalcOfflineTypes = TypeSet("0, 2, 4, 5, 6, 11, 12, 15, 16, 17, 19, 25");

void SaveProgram()
{
    MainWindow().SaveProgramSettings();
}

// Waits with the window painting, so the panel animation shows.
void PaintedWait(int ms)
{
    // A local event loop runs until the timer quits it, so paint and other events are handled
    // while the caller waits.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

void SettingsCommPortDefinition(const TPortCommandActions &actions)
{
    if (RefusePortChangeWhileOnLine())
        return;
    LinkState &link = Link();
    // The old port and power state are kept so that Cancel can restore the power and a changed
    // port can be detected.
    const QString oldPort = link.ComPortNumber;
    const bool wasPowered = link.PortPowered;
    bool powered = wasPowered;
    QString port = oldPort;
    // Ask edits powered and port in place and answers true on OK.
    if (actions.Ask(powered, port)) {
        link.ComPortNumber = port;
        actions.Save();
        if (powered) {
            // A changed port on a powered link plays four panel frames 100 ms apart, about 400 ms
            // in all, before powering on again.
            if (port != oldPort)
                for (const char *text : {"**   ", "   **", "*****", "     "}) {
                    actions.SetPowerPanel(QString::fromLatin1(text));
                    actions.Wait(100);
                }
            actions.PowerOn();
        } else {
            actions.ClosePort();
            actions.SetPowerPanel(QStringLiteral("     "));
        }
    } else if (wasPowered) {
        actions.PowerOn();
    } else {
        link.PortPowered = false;
    }
    actions.ShowLinkIndicator();
}

std::vector<TPerTypeMenuItem> PreferencesMenuItems(TLoggerType type, bool recorderOnLine,
                                                   std::uint8_t firmwareVersion, std::uint8_t edition)
{
    // Example: a type in BattCalcOfflineTypes shows the item only while no recorder is on line; a
    // type in BattCalcAlwaysTypes shows it either way.
    bool battCalc = BattCalcAlwaysTypes[type] || (!recorderOnLine && BattCalcOfflineTypes[type]);
    if (type == TesselIrvaNr && (firmwareVersion == 5 || firmwareVersion == 7) && edition == 3)
        battCalc = false;
    return {
        {"SettingsBattcalc", battCalc, {}},
        {"SettingsPasteurisation", type == TesselSarvoNr && edition == 2, {}},
    };
}

// Several command handlers and the menu-opening handler capture form by reference, so it has to
// outlive the connected actions.
void ConnectSettingsCommands(IMainFormHost &form)
{
    // Runs execute and saves the program settings when it answers OK.
    const auto onSave = [&form](const char *name, std::function<bool()> execute) {
        ConnectMenuCommand(form.MenuAction(QString::fromLatin1(name)), form.Window(), [execute] {
            if (execute())
                SaveProgram();
        });
    };
    const auto currentType = [] { return Core().CurrentLogger.GetLoggerType(); };

    ConnectMenuCommand(form.MenuAction(QStringLiteral("SettingsDirectories")), form.Window(), [&form] {
        if (!ExecuteSetDirDlg())
            return;
        SaveProgram();
        // The title is refreshed only when no recorder is connected.
        if (Core().CurrentLogger.NotConnected)
            form.Window()->setWindowTitle(form.State().Caption());
    });
    ConnectMenuCommand(form.MenuAction(QStringLiteral("SettingsCommPortDefinition")), form.Window(), [&form] {
            TPortCommandActions actions;
            actions.Ask = ExecuteComForm;
            actions.SetPowerPanel = [&form](const QString &text) { form.State().SetPanelText(PowerPanel, text); };
            actions.Wait = PaintedWait;
            actions.PowerOn = [&form] { return form.OpenPortAndPowerOn(); };
            actions.ClosePort = CloseRecorderPort;
            actions.Save = SaveProgram;
            actions.ShowLinkIndicator = [&form] { form.ShowLinkIndicator(); };
            SettingsCommPortDefinition(actions);
    });
    onSave("SettingsComParameters",
           [currentType] { return (CableTypes[currentType()] ? ExecuteVSTCPForm() : ExecuteCPForm()) == 1; });
    onSave("SettingsConnectDefinition", ExecuteConDefForm);
    onSave("SettingsPreferencesTemperatureFormat",
           [currentType] { return ExecuteUnitsForm(UnitsFormForType(currentType(), Core().Edition)); });
    onSave("SettingsDataFileFormat", [] {
        if (!ExecuteDatDefForm())
            return false;
        // The format settings are rebuilt before the program settings are saved.
        BuildDataFileFormatSettings();
        return true;
    });
    onSave("SettingsPasteurisation", ExecutePasteurisationDefinition);
    onSave("SettingsReconvertDefinition", ExecuteConvDefForm);
    ConnectMenuCommand(form.MenuAction(QStringLiteral("SettingsBattcalc")), form.Window(), [] {
        const TCurrentLogger &logger = Core().CurrentLogger;
        const int mode = DefCalcMode(logger.GetLoggerType(), Core().RecorderOnLine, logger.NotConnected);
        // A -1 mode does nothing; the dialog's answer goes to the core state, and no SaveProgram
        // follows.
        if (mode >= 0)
            ExecuteDefCalcForm(mode);
    });
    // The calculator stores nothing, so nothing is saved.
    ConnectMenuCommand(form.MenuAction(QStringLiteral("PUCalc1")), form.Window(), [] { ShowPasteurisationCalculator(); });

    ConnectMenuOpening(form.Menu(QStringLiteral("Preferences1")), form.Window(), [&form] {
        const CoreState &core = Core();
        // A name with no action on the form is skipped.
        for (const TPerTypeMenuItem &item :
             PreferencesMenuItems(core.CurrentLogger.GetLoggerType(), core.RecorderOnLine,
                                  core.CurrentLogger.FirmwareVersion, core.Edition))
            if (QAction *action = form.MenuAction(Utf8ToQString(item.Name)))
                action->setVisible(item.Shown);
        // The calculation has no form for every state the type shows the
        // item in (an off-line recorder connected earlier, a heart-rate
        // recorder on line): there it is not offered rather than doing nothing.
        const TCurrentLogger &logger = core.CurrentLogger;
        // Traced: a type from BattCalcOfflineTypes, not on line, with NotConnected false and
        // neither the GPS type nor a logic type, passes PreferencesMenuItems but gets mode -1
        // here.
        if (QAction *calc = form.MenuAction(QStringLiteral("SettingsBattcalc"));
            calc && DefCalcMode(logger.GetLoggerType(), core.RecorderOnLine, logger.NotConnected) < 0)
            calc->setVisible(false);
    });
}

} // namespace pelagon
