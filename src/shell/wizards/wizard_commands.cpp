#include "shell/wizards/wizard_commands.h"

#include "core/services/guarded_call.h"
#include "core/state/core_state.h"
#include "core/widgets/menu_command.h"
#include "platform/companion_channel.h"
#include "shell/companion/program_server.h"
#include "shell/main_form_host.h"
#include "shell/main_frame_state.h"
#include "shell/open_files/browse_backup.h"
#include "shell/open_files/open_recorder.h"
#include "shell/open_files/stored_file_commands.h"
#include "shell/recorder_commands/recorder_operations.h"
#include "shell/sequence_definition/new_sequence_command.h"
#include "shell/shell_state.h"
#include "shell/wizards/connection/connection_wizard_form.h"
#include "shell/wizards/step_wizards.h"
#include "shell/wizards/wizard_handler_form.h"
#include "shell/wizards/wizard_operations.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <string_view>

namespace pelagon {

namespace {

// Switches a view option off for one call, back also when the call throws.
class TOptionOff {
public:
    explicit TOptionOff(bool &option) : option_(option), kept_(option) { option_ = false; }
    ~TOptionOff() { option_ = kept_; }
    TOptionOff(const TOptionOff &) = delete;
    TOptionOff &operator=(const TOptionOff &) = delete;

private:
    bool &option_;
    const bool kept_;
};

void FillOperations(IMainFormHost &form)
{
    TWizardOperations &ops = WizardOperations();
    THostPointer window(form);
    ops.SelectNewRecorderType = [window](int mode) -> std::uint8_t {
        return window ? window->SelectNewRecorderType(mode) : 0;
    };
    ops.ConnectRecorder = [window](int mode) { return window && window->ConnectRecorder(false, mode); };
    // The connection wizard has chosen the port or USB device already.
    ops.ConnectWithoutPortChoice = [window](int mode) {
        if (!window)
            return false;
        Shell().SkipPortChoice = true;
        return window->ConnectRecorder(true, mode);
    };
    ops.StartNewMeasSeqCommand = [window](int mode) { return window && window->StartNewMeasSeqCommand(mode); };
    ops.RetrieveAndConvert = [window](bool showReports, int mode) {
        return window && window->RetrieveAndConvert(showReports, mode);
    };
    ops.PutRecorderToSleep = [window] {
        if (QAction *sleep = window ? window->MenuAction(QStringLiteral("RecorderDisconnect1")) : nullptr)
            sleep->trigger();
    };
    ops.ViewDataFile = [window](const QString &fileName, int kind) {
        if (window)
            window->ViewDataFile(fileName, kind);
    };
    ops.SetPowerPanel = [window](const QString &text) {
        if (window)
            window->State().SetPanelText(PowerPanel, text);
    };
    ops.ShowLinkIndicator = [window] {
        if (window)
            window->ShowLinkIndicator();
    };
    ops.OpenPortAndPowerOn = [window] {
        if (window)
            window->OpenPortAndPowerOn();
    };
    ops.AskIntervalModeView = [window] { return RunIntervalModeDialog(window.Window()); };
    // The directory conversion works through many recorders in a row: no
    // questions, text windows or trend charts of its own on the way.
    ops.OpenRecorderFile = [window](const QString &ridFile) {
        if (!window)
            return false;
        TFormRecorderFilesView view(*window);
        return OpenRecorderFile(ridFile, false, true, true, false, view);
    };
    ops.SelectMeasurement = [window](const QString &midFile) {
        if (!window)
            return false;
        const TOptionOff noTrend(Core().ViewDatAfterSequenceSelection);
        TFormRecorderFilesView view(*window);
        return SelectMeasurement(midFile, true, view);
    };
    ops.ReconvertQuietly = [window] {
        if (!window)
            return;
        const TOptionOff noTrend(Core().ViewDatAfterReconversion);
        window->FileReconvertDataExecute(QString(), true);
    };
}

// The steps both menu wizards share with the others: the framework's
// insert-recorder step and the main window's connect in wizard mode.
int InsertRecorderInWizard()
{
    return InsertRecorderStep(nullptr, WizardMode);
}

int ConnectInWizard()
{
    const TWizardOperations &ops = WizardOperations();
    return ops.ConnectRecorder && ops.ConnectRecorder(WizardMode) ? 1 : 0;
}

void RegisterMenuWizards(IMainFormHost &form)
{
    THostPointer window(form);
    TConstantsWizardParts parts;
    parts.InsertRecorder = InsertRecorderInWizard;
    parts.Connect = ConnectInWizard;
    parts.RbdDir = [window] { return window ? window->State().RbdDir : QString(); };
    parts.Restore = RestoreNewSettingsImage;
    RegisterNewConstantsWizard(form.MenuAction(QStringLiteral("InsertNewConstants")), parts);

    TBatteryWizardActions actions = MainWindowBatteryWizardActions(form);
    actions.InsertRecorder = InsertRecorderInWizard;
    actions.ConnectRecorder = ConnectInWizard;
    // The sleep command with the new battery life: the sequence number kept,
    // state 1 and the start time at the PC clock.
    actions.WriteBatteryLife = [window](std::uint16_t fraction) {
        TSleepModeRequest request;
        request.ClockTest = false;
        request.KeepSequenceRegisters = true;
        request.StateValue = 1;
        request.UpdateBattery = true;
        request.BatteryFraction = fraction;
        return RunSleepMode(window.Window(), request);
    };
    RegisterBatteryLifeWizard(form.MenuAction(QString::fromLatin1(BatteryWizardItemName)), std::move(actions));
}

bool TalksToRecorder(const QAction *item)
{
    return item && std::ranges::any_of(WizardLinkItems, [item](std::string_view name) {
               return item->objectName() == QLatin1String(name.data(), qsizetype(name.size()));
           });
}

} // namespace

bool RecorderLinkTaken(const IMainFormHost &form)
{
    if (Shell().OnlineRunning)
        return true;
    // An online frame or window, or a test controller, keeps the
    // "&Recorder" menu disabled for as long as it holds the link.
    const QMenu *recorder = form.Menu(QStringLiteral("Recorder1"));
    return recorder && !recorder->isEnabled();
}

void ShowWizardMenuItems(IMainFormHost &form)
{
    const CoreState &core = Core();
    for (const TPerTypeMenuItem &item :
         WizardMenuItems(core.CurrentLogger.GetLoggerType(), core.RecorderOnLine, core.DebugMode)) {
        QAction *action = form.MenuAction(QString::fromLatin1(item.Name.data(), qsizetype(item.Name.size())));
        if (!action)
            continue;
        action->setVisible(item.Shown);
        if (item.Caption)
            action->setText(*item.Caption);
    }
    const bool linkFree = !RecorderLinkTaken(form);
    for (const std::string_view name : WizardLinkItems)
        if (QAction *action = form.MenuAction(QString::fromLatin1(name.data(), qsizetype(name.size()))))
            action->setEnabled(linkFree);
}

void ConnectWizardCommands(IMainFormHost &form)
{
    new TWizardHandlerForm(form.Window());
    FillOperations(form);
    SetComPortStepRunner([](QWidget *) { return int(ComPortSearchStep(nullptr, 0)); });
    // A sibling program asks for the RF wizard through the companion messages.
    // A request runs from the socket's own signal: what it throws is told here.
    const auto guarded = [](quint32 (*handler)(const QByteArray &)) {
        return [handler](const QByteArray &payload) {
            quint32 answer = 0;
            GuardedCall(QStringLiteral("Companion request"), [&] { answer = handler(payload); });
            return answer;
        };
    };
    ProgramCompanionServer().Handle(CompanionWizardFirstId, guarded(HandleRfWizardQuery));
    ProgramCompanionServer().Handle(CompanionWizardSecondId, guarded(HandleRunRfWizard));

    const auto item = [&form](const char *name) { return form.MenuAction(QString::fromLatin1(name)); };
    RegisterStartRecorderWizard(item("Wizard_StartRecorder"));
    RegisterRetrieveAndViewWizard(item("Wizard_RetrieveandViewData"));
    RegisterQuickRetrieveWizard(item("Wizard_QuickRetrieveandRestartRecorder"));
    RegisterConvertDirectoryWizard(item("Wizard_ConvertAllFilesInDirectory"));
    RegisterComPortWizard(item("Wizard_ComBoxConnection"), Core().CurrentLogger.GetLoggerType());
    RegisterRfWizard(item("WizardTelemetry"));
    RegisterMenuWizards(form);

    TStepWizards &wizards = StepWizards();
    for (TWizardHandler *wizard : {wizards.StartRecorder.get(), wizards.RetrieveAndView.get(),
                                   wizards.QuickRetrieve.get(), wizards.ConvertDirectory.get(), wizards.ComPort.get(),
                                   wizards.Rf.get(), wizards.NewConstants.get(), wizards.BatteryLife.get()}) {
        if (QAction *action = wizard->MenuItem()) {
            action->setEnabled(true);
            // Also refused when it comes by its shortcut or a repeat while
            // the item stood enabled since the menu was last opened.
            ConnectMenuCommand(action, form.Window(), [wizard, action, &form] {
                if (!TalksToRecorder(action) || !RecorderLinkTaken(form))
                    wizard->Run();
            });
        }
    }
    if (QAction *connection = item(ConnectionWizardItemName)) {
        connection->setEnabled(true);
        ConnectMenuCommand(connection, form.Window(), [&form] {
            if (RecorderLinkTaken(form))
                return;
            TConnectionWizardProviders providers;
            const auto &allowed = Core().CurrentLogger.AllowedTypes();
            providers.UsbAllowed = std::find(allowed.begin(), allowed.end(), TLoggerType(31)) != allowed.end();
            RunConnectionWizard(form.Window(), std::move(providers));
        });
    }
    QMenu *menu = form.Menu(QStringLiteral("Wizards1"));
    ConnectMenuOpening(menu, form.Window(), [&form] { ShowWizardMenuItems(form); });
    // Shortcuts work on enabled items only: once the menu is closed the
    // items answer again, and each refuses by itself while the link is
    // taken, so that F11 is not lost after a run.
    ConnectMenuClosing(menu, form.Window(), [&form] {
        for (const std::string_view name : WizardLinkItems)
            if (QAction *action = form.MenuAction(QString::fromLatin1(name.data(), qsizetype(name.size()))))
                action->setEnabled(true);
    });
}

void ReleaseWizardCommands()
{
    FreeStepWizards();
    ResetWizardOperations();
    SetComPortStepRunner(nullptr);
}

} // namespace pelagon
