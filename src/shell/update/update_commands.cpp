/*
 * Creates the update object, its view and the settings dialog once, all tied to the main window,
 * and binds menu actions and keys to them. Each named action is enabled and connected only when
 * the form has it. The automatic check is queued with a zero timer, so it runs once the event loop
 * is going.
 */
#include "shell/update/update_commands.h"

#include "core/services/guarded_call.h"
#include "core/state/core_state.h"
#include "core/widgets/menu_command.h"
#include "shell/main_form_host.h"
#include "shell/ticket/ticket_forms.h"
#include "shell/update/program_update.h"
#include "shell/update/update_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

namespace pelagon {

namespace {

// The update and its dialogs live as long as the main window.
class TUpdateCommands : public QObject {
public:
    // Members are built in declaration order, so view_ exists before update_ is given it; the
    // QObject parent makes the main window delete this object with it.
    explicit TUpdateCommands(IMainFormHost &form) : QObject(form.Window()), view_(form.Window()), update_(view_, this), settings_(form.Window()) {}
    tMarluneUpdate &Update() { return update_; }
    TSettingsGUI &Settings() { return settings_; }

private:
    TQtUpdateView view_;
    tMarluneUpdate update_;
    TSettingsGUI settings_;
};

} // namespace

void ConnectUpdateAndTicketCommands(IMainFormHost &form)
{
    // Not deleted here: the main window owns it.
    auto *commands = new TUpdateCommands(form);
    const auto on = [&form](const char *name, auto handler) {
        if (QAction *action = form.MenuAction(QString::fromLatin1(name))) {
            action->setEnabled(true);
            ConnectMenuCommand(action, form.Window(), handler);
        }
    };
    on("CheckforUpdates1", [commands] { commands->Update().Check(false); });
    on("ZipSend1", [&form] { SubmitTicket(form.Window()); });
    on("Update1", [commands] {
        // The conversion page is hidden for the "-P" variant.
        const CoreState &core = Core();
        commands->Settings().Execute(!(core.CurrentLogger.VariantFlag && core.ModelNameSuffixIndex == 2));
    });
    qApp->installEventFilter(new TTicketKeyFilter(
        form.Window(), [&form] { SubmitTicket(form.Window()); }, [&form] { SaveScreenshot(form.Window()); }));
    // The timer's context object is commands, so if it is destroyed before the timer fires, the
    // check does not run.
    QTimer::singleShot(0, commands, Guarded(QStringLiteral("Automatic update check"),
                                            [commands] { StartAutomaticUpdateCheck(commands->Update()); }));
}

} // namespace pelagon
