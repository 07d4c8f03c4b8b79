/*
 * Supplies the default table of wizard operations and keeps one program-wide instance of it.
 * Entries that this layer can reach call the link, sequence, group and main-window services
 * directly. The rest log through LogNotAvailable and answer false, 0 or nothing. Several defaults
 * look entries up again through WizardOperations when they run, so a replaced AskIntervalModeView,
 * AskStartDateTimeView or StartNewMeasSeqCommand takes effect inside them. ResetWizardOperations
 * overwrites the instance with a fresh Defaults copy, dropping whatever was installed.
 */
#include "shell/wizards/wizard_operations.h"

#include "core/services/guarded_call.h"
#include "core/services/main_window_services.h"
#include "core/services/not_available.h"
#include "core/state/core_state.h"
#include "link/device/link_object.h"
#include "platform/serial_port.h"
#include "sequences/dialogs/nms_base_form.h"
#include "sequences/dialogs/nms_framework.h"
#include "shell/wizards/start_time_dialog.h"
#include "shell/groups/new_group_input.h"
#include "shell/type_change/new_rec_form.h"

#include <QAction>
#include <QApplication>
#include <QMetaObject>

namespace pelagon {

namespace {

TWizardOperations Defaults()
{
    TWizardOperations ops;
    ops.SelectNewRecorderType = [](int mode) -> std::uint8_t {
        LogNotAvailable("SelectNewRecorderType", {QString::number(mode)});
        return 0;
    };
    ops.ConnectRecorder = [](int mode) {
        LogNotAvailable("ConnectRecorder", {QString::number(mode)});
        return false;
    };
    ops.DefineNmsAndReport = [](int mode) {
        // AskIntervalModeView is fetched when this runs, not when Defaults runs, so the view
        // installed at that moment is used.
        return pelagon::DefineNmsAndReport(mode, false, WizardOperations().AskIntervalModeView);
    };
    ops.StartNewMeasSeqCommand = [](int mode) {
        LogNotAvailable("StartNewMeasSeqCommand", {QString::number(mode)});
        return false;
    };
    ops.RetrieveAndConvert = [](bool showReports, int mode) {
        LogNotAvailable("RetrieveAndConvert", {showReports ? QStringLiteral("true") : QStringLiteral("false"),
                                               QString::number(mode)});
        return false;
    };
    ops.PutRecorderToSleep = [] { LogNotAvailable("PutRecorderToSleep"); };
    // Queued, so the item fires from the event loop after the current call has returned, that is,
    // after the wizard's step; a null item does nothing.
    ops.PostMenuCommand = [](QAction *item) {
        if (item)
            QMetaObject::invokeMethod(item, &QAction::trigger, Qt::QueuedConnection);
    };
    ops.NewGroup = [] { return pelagon::NewGroup(); };
    ops.PickRecorderType = [](const std::vector<TLoggerType> &types, TLoggerType &type) {
        return ExecuteNewRecForm(types, type, QApplication::activeWindow());
    };
    ops.ChangeRecorderType = [](TLoggerType type) { MainWindow().SetRecorderType(type); };
    ops.OpenRecorderFile = [](const QString &ridFile) {
        LogNotAvailable("OpenRecorderFile", {ridFile});
        return false;
    };
    ops.SelectMeasurement = [](const QString &midFile) {
        LogNotAvailable("SelectMeasurement", {midFile});
        return false;
    };
    ops.ReconvertQuietly = [] { LogNotAvailable("FileReconvertDataExecute"); };
    ops.ViewDataFile = [](const QString &fileName, int kind) {
        LogNotAvailable("ViewDataFile", {fileName, QString::number(kind)});
    };
    ops.ListSerialPorts = [] { return SerialPort::AvailablePorts(); };
    ops.OpenTxPort = [](const QString &port, int baudRate) { return pelagon::OpenTxPort(port, baudRate); };
    ops.OpenRecorderPort = [](TLoggerType type) { return pelagon::OpenRecorderPort(type); };
    ops.CloseRecorderPort = [] { pelagon::CloseRecorderPort(); };
    ops.SetPowerPanel = [](const QString &text) { LogNotAvailable("SetPowerPanel", {text}); };
    ops.ShowLinkIndicator = [] { LogNotAvailable("ShowLinkIndicator"); };
    ops.SaveProgramSettings = [] { MainWindow().SaveProgramSettings(); };
    ops.ConnectWithoutPortChoice = [](int mode) {
        LogNotAvailable("ConnectRecorder", {QStringLiteral("SkipPortChoice"), QString::number(mode)});
        return false;
    };
    ops.OpenPortAndPowerOn = [] { LogNotAvailable("OpenPortAndPowerOn"); };
    // The interval mode asked (single-interval types unasked), the sequence
    // defined and reported, then the start with its summary box.
    ops.ProgramAndStart = [] {
        TWizardOperations &self = WizardOperations();
        // Answer 0 means cancelled and stops here; any other answer becomes the define mode
        // through DefineModeFromAnswer.
        const int answer = AskIntervalMode(Core().CurrentLogger.GetLoggerType(), self.AskIntervalModeView);
        if (answer == 0)
            return false;
        if (!pelagon::DefineNmsAndReport(DefineModeFromAnswer(answer), false))
            return false;
        // Uses the table's current StartNewMeasSeqCommand; in the defaults that entry only logs
        // and fails.
        return self.StartNewMeasSeqCommand(0);
    };
    // The recorder's own sequence dialog, unshown, from a start six minutes
    // ahead that the user may move.
    ops.RestartWithSameInterval = [] {
        TWizardOperations &self = WizardOperations();
        const TNmsFormClass formClass = ChooseNmsFormClass();
        if (formClass == TNmsFormClass::None)
            return false;
        // TDateTime counts days, so 1/240 of a day is six minutes.
        TDateTime start(Now().value + 1.0 / 240);
        // A cancelled start box or a failed sequence dialog ends the operation before anything is
        // started.
        if (!AskStartDateTime(start, self.AskStartDateTimeView) || !RunNmsDialog(formClass, true, start))
            return false;
        return self.StartNewMeasSeqCommand(0);
    };
    ops.AskStartDateTimeView = [](TDateTime &start) {
        return AskRecorderStartDateTime(start, QApplication::activeWindow());
    };
    // Any modal widget counts, whatever window it belongs to.
    ops.ModalWindowOpen = [] { return QApplication::activeModalWidget() != nullptr; };
    ops.Post = [](std::function<void()> fn) {
        // Without an application object the function is dropped, not run; otherwise it is queued,
        // wrapped by Guarded under the name "Wizard".
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, Guarded(QStringLiteral("Wizard"), std::move(fn)), Qt::QueuedConnection);
    };
    return ops;
}

} // namespace

TWizardOperations &WizardOperations()
{
    // A function-local static built from Defaults on the first call. Every later call returns the
    // same object, so changes made through the reference persist.
    static TWizardOperations ops = Defaults();
    return ops;
}

void ResetWizardOperations()
{
    // Assigns over the existing object, so references taken earlier from WizardOperations stay
    // valid and now see the defaults.
    WizardOperations() = Defaults();
}

} // namespace pelagon
