/*
 * Builds each Wizards-menu wizard as a TWizardHandler from a list of step callables and a matching
 * list of captions. It keeps all of them in one function-local TStepWizards until FreeStepWizards
 * empties it. Every step receives the run's shared context string and a mode, and answers 0 to end
 * the run, 1 to go to the next step, or another value to run the same step again. The steps here
 * reach the main window through the callables of WizardOperations(). The port search, the RF steps
 * and the handlers for the companion's RF requests are defined here as well.
 */
#include "shell/wizards/step_wizards.h"

#include "core/model/type_families.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/device/link_object.h"
#include "sequences/sequence_definition.h"
#include "shell/main_frame_state.h"
#include "shell/on_line_refusal.h"
#include "shell/wizards/convert_directory.h"
#include "shell/wizards/wizard_operations.h"

#include <QAction>
#include <QPointer>

#include <algorithm>

namespace pelagon {

namespace {

TWizardStep SelectTypeStep()
{
    return [](QString *, int mode) { return WizardOperations().SelectNewRecorderType(mode); };
}

// The plain steps turn the operation's bool into 1 (next step) or 0 (end of the run). They ignore
// the context.
std::uint8_t ConnectStep(QString *, int mode)
{
    return WizardOperations().ConnectRecorder(mode) ? 1 : 0;
}

std::uint8_t DefineSequenceStep(QString *, int mode)
{
    return WizardOperations().DefineNmsAndReport(mode) ? 1 : 0;
}

std::uint8_t StartStep(QString *, int mode)
{
    return WizardOperations().StartNewMeasSeqCommand(mode) ? 1 : 0;
}

std::uint8_t RetrieveStep(QString *, int mode)
{
    // true asks for the reports after retrieval; QuickRetrieveStep passes false instead.
    return WizardOperations().RetrieveAndConvert(true, mode) ? 1 : 0;
}

TWizardStep RepeatStepOf(QAction *menuItem, bool onlyInMultiMode)
{
    // The QPointer turns null if the action is deleted before the step runs, so RepeatStep then
    // gets nullptr rather than a dangling pointer.
    return [item = QPointer<QAction>(menuItem), onlyInMultiMode](QString *, int) {
        return RepeatStep(item.data(), onlyInMultiMode);
    };
}

// Turns Latin-1 literals into the caption list, kept in the same order as the step list beside it.
QStringList Captions(std::initializer_list<const char *> captions)
{
    QStringList list;
    for (const char *caption : captions)
        list.append(QString::fromLatin1(caption));
    return list;
}

// The ports in the order they are offered: the one the settings name first
// (after a lost line it is the one the user looks for), then the system's
// others.
QStringList PortsToOffer(const QString &setting, QStringList systemPorts)
{
    const QString configured = ResolvePortDevicePath(setting, systemPorts);
    // A blank resolution leaves the system's order untouched.
    if (configured.trimmed().isEmpty())
        return systemPorts;
    // Example: system ports {A, B, C} with the setting resolving to C give {C, A, B}. removeAll
    // drops every copy first, so C appears once, and a configured port the system did not list is
    // still offered first.
    systemPorts.removeAll(configured);
    systemPorts.prepend(configured);
    return systemPorts;
}

} // namespace

TStepWizards &StepWizards()
{
    // Created on the first call and kept to program end; FreeStepWizards only empties it.
    static TStepWizards wizards;
    return wizards;
}

void FreeStepWizards()
{
    // Assigning an empty struct resets each unique_ptr, destroying every registered handler, and
    // the Register functions can fill it again afterwards.
    StepWizards() = TStepWizards{};
}

void RegisterStartRecorderWizard(QAction *menuItem)
{
    // Registering again replaces the earlier handler. The last step asks about repeating only in
    // multi mode.
    StepWizards().StartRecorder = std::make_unique<TWizardHandler>(
        menuItem,
        std::vector<TWizardStep>{SelectTypeStep(), InsertRecorderStep, ConnectStep, DefineSequenceStep, StartStep,
                                 RepeatStepOf(menuItem, true)},
        Captions({"Recorder Type", "Insert Recorder", "Connection", "Define Measurement Sequence", "Start Recorder",
                  "Repeat Wizard"}),
        QStringLiteral("Start Recorder"));
}

void RegisterRetrieveAndViewWizard(QAction *menuItem)
{
    StepWizards().RetrieveAndView = std::make_unique<TWizardHandler>(
        menuItem,
        std::vector<TWizardStep>{SelectTypeStep(), InsertRecorderStep, ConnectStep, RetrieveStep, DisconnectStep,
                                 RepeatStepOf(menuItem, true)},
        Captions({"Recorder Type", "Insert Recorder", "Connection", "Retrieve Data", "Disconnect", "Repeat Wizard"}),
        QStringLiteral("Retrieve and View Data"));
}

void RegisterQuickRetrieveWizard(QAction *menuItem)
{
    // Starts at Connection, with no type or insert step, and its repeat question is asked whatever
    // NmsMultiMode says.
    StepWizards().QuickRetrieve = std::make_unique<TWizardHandler>(
        menuItem,
        std::vector<TWizardStep>{ConnectStep, QuickRetrieveStep, DefineSequenceStep, StartStep,
                                 RepeatStepOf(menuItem, false)},
        Captions({"Connection", "Retrieve Data", "Define Measurement Sequence", "Start Recorder", "Repeat Wizard"}),
        QStringLiteral("Quick Retrieve and Restart Recorder"));
}

void RegisterConvertDirectoryWizard(QAction *menuItem)
{
    StepWizards().ConvertDirectory = std::make_unique<TWizardHandler>(
        menuItem, std::vector<TWizardStep>{ConvertSourceStep, ConvertFilesStep},
        Captions({"Settings/Source", "Convert Files"}), QStringLiteral("Convert All Files In Directory"));
}

void RegisterComPortWizard(QAction *menuItem, TLoggerType typeAtStartUp)
{
    // Type 0 counts as the cable type, and that choice selects both the single step's caption and
    // the wizard's title.
    const bool cable = typeAtStartUp == TLoggerType(0);
    StepWizards().ComPort = std::make_unique<TWizardHandler>(
        menuItem, std::vector<TWizardStep>{ComPortWizardStep},
        QStringList{cable ? QStringLiteral("Check Cable") : QStringLiteral("Check Yellow Light")},
        cable ? QStringLiteral("Cable Connection") : QStringLiteral("Com Box Connection"));
}

void RegisterRfWizard(QAction *menuItem)
{
    // There is no repeat step: RfStartStep repeats itself for each further recorder.
    StepWizards().Rf = std::make_unique<TWizardHandler>(
        menuItem, std::vector<TWizardStep>{RfRecorderTypeStep, RfCreateGroupStep, DefineSequenceStep, RfStartStep},
        Captions({"Recorder Type", "Create Group", "Define Measurement Sequence", "Start Recorder"}),
        QStringLiteral("RF-Wizard"));
}

namespace {

// A step that answers as an int: 0 ends, 1 goes on, anything else repeats.
template <class Step>
std::vector<TWizardStep> WizardSteps(const std::vector<Step> &steps, QStringList &captions)
{
    std::vector<TWizardStep> wrapped;
    for (const Step &step : steps) {
        captions.append(step.Caption);
        // The Run callable is copied into each wrapper, so the wrappers outlive the vector passed
        // in. An empty Run answers 0 and ends the run at that step.
        wrapped.push_back([run = step.Run](QString *, int) -> std::uint8_t {
            return run ? static_cast<std::uint8_t>(run()) : 0;
        });
    }
    return wrapped;
}

} // namespace

void RegisterNewConstantsWizard(QAction *menuItem, const TConstantsWizardParts &parts)
{
    QStringList captions;
    // WizardSteps fills captions in the same pass, so captions and steps stay in the same order.
    std::vector<TWizardStep> steps = WizardSteps(CreateNewConstantsWizard(parts), captions);
    StepWizards().NewConstants = std::make_unique<TWizardHandler>(menuItem, std::move(steps), std::move(captions),
                                                                  QString::fromUtf16(NewConstantsWizardTitle));
}

void RegisterBatteryLifeWizard(QAction *menuItem, TBatteryWizardActions actions)
{
    QStringList captions;
    std::vector<TWizardStep> steps = WizardSteps(BatteryLifeWizardSteps(std::move(actions)), captions);
    StepWizards().BatteryLife = std::make_unique<TWizardHandler>(menuItem, std::move(steps), std::move(captions),
                                                                 QStringLiteral("Change Battery Life"));
}

std::uint8_t RepeatStep(QAction *menuItem, bool onlyInMultiMode)
{
    // Outside multi mode such a step passes on without a question.
    if (onlyInMultiMode && !SequenceSettings().NmsMultiMode)
        return 1;
    const int answer = ThreadSafeMessageBox(QString::fromLatin1(RepeatWizardCaption),
                                            QString::fromLatin1(RepeatWizardText),
                                            MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND, true);
    // Posted rather than run: RunWizard's one-at-a-time guard is still set during this step, so a
    // direct Run would return at once.
    if (answer == IDYES)
        WizardOperations().PostMenuCommand(menuItem);
    return 1;
}

std::uint8_t DisconnectStep(QString *, int)
{
    // Triggers the main window's RecorderDisconnect1 action when there is one; the step goes on
    // either way.
    WizardOperations().PutRecorderToSleep();
    return 1;
}

std::uint8_t QuickRetrieveStep(QString *, int)
{
    // Uses mode 0 rather than the run's mode.
    return WizardOperations().RetrieveAndConvert(false, 0) ? 1 : 0;
}

std::uint8_t ComPortSearchStep(QString *, int)
{
    TWizardOperations &ops = WizardOperations();
    const TLoggerType type = Core().CurrentLogger.GetLoggerType();
    // The question depends on the type: the yellow-light question for TesselLineTypes, the cable
    // question for the rest.
    const QString question = QString::fromLatin1(TesselLineTypes[type] ? YellowLightQuestion : CableQuestion);
    QString &port = Link().ComPortNumber;
    const QString remembered = port;
    ops.CloseRecorderPort();

    // Back to the port of the settings, closed and shown as off.
    const auto restore = [&] {
        port = remembered;
        ops.CloseRecorderPort();
        ops.SetPowerPanel(QString::fromLatin1(PowerFailedText));
        ops.ShowLinkIndicator();
    };

    std::uint8_t result = 0;
    bool answered = false;
    try {
        // A candidate must open twice: first the transmit port at 9600 baud, then the recorder
        // port for this type. A port that fails either is skipped without a question.
        for (const QString &candidate : PortsToOffer(remembered, ops.ListSerialPorts())) {
            if (!ops.OpenTxPort(candidate, 9600))
                continue;
            // Set before OpenRecorderPort and left at the candidate when that fails; restore puts
            // the remembered port back if no Yes comes.
            port = candidate;
            if (!ops.OpenRecorderPort(type))
                continue;
            // The port named as the status bar names it.
            const int answer = ThreadSafeMessageBox(QString::fromLatin1(ComPortWizardCaption),
                                                    PortIndicatorName(candidate) + u'\r' + question,
                                                    MB_YESNOCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND, true);
            if (answer == IDYES) {
                ops.SetPowerPanel(QString::fromLatin1(PowerOnText));
                ops.ShowLinkIndicator();
                result = 1;
                answered = true;
                break;
            }
            // Any answer other than Yes or No, such as Cancel, ends the search with 0.
            if (answer != IDNO) {
                // Leaving the probed port powered and in the settings would
                // keep a port the user did not choose.
                restore();
                answered = true;
                break;
            }
        }
        // Reached when every port got No or none could be opened, an empty port list included.
        if (!answered) {
            restore();
            ShowKelvaraMessage(QString::fromLatin1(NoOtherPortsText), QString(), MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
        }
    } catch (...) {
        if (result == 1)
            ops.SaveProgramSettings();
        throw;
    }
    // Only a Yes sets result 1, so only a port the user confirmed is saved, also when an exception
    // passes through.
    if (result == 1)
        ops.SaveProgramSettings();
    return result;
}

std::uint8_t ComPortWizardStep(QString *context, int mode)
{
    // Taking the port from under a connected recorder would end its link
    // without a word, and an online run would go on polling a closed port.
    if (RefusePortChangeWhileOnLine())
        return 0;
    return ComPortSearchStep(context, mode);
}

std::uint8_t RfRecorderTypeStep(QString *, int)
{
    TWizardOperations &ops = WizardOperations();
    const CoreState &core = Core();
    // As in the other wizards' type step: the on-line recorder's type stays.
    if (core.RecorderOnLine)
        return 1;
    std::vector<TLoggerType> types;
    // Only allowed types that are RF types are offered; an empty list still goes to the picker as
    // it is.
    for (TLoggerType type : core.CurrentLogger.AllowedTypes())
        if (RFTypes[type])
            types.push_back(type);
    const TLoggerType current = core.CurrentLogger.GetLoggerType();
    TLoggerType chosen = current;
    // chosen starts at the current type and the picker may overwrite it. A false return (the user
    // cancelled) ends the run with 0.
    if (!ops.PickRecorderType(types, chosen))
        return 0;
    // The type is changed only when a different one was picked.
    if (chosen != current)
        ops.ChangeRecorderType(chosen);
    return 1;
}

std::uint8_t RfCreateGroupStep(QString *, int)
{
    return WizardOperations().NewGroup() ? 1 : 0;
}

std::uint8_t RfStartStep(QString *context, int mode)
{
    TWizardOperations &ops = WizardOperations();
    // The || chain stops at the first failure: insert, then connect, then start, each in
    // WizardMode.
    if (InsertRecorderStep(context, mode) == 0 || !ops.ConnectRecorder(WizardMode) ||
        !ops.StartNewMeasSeqCommand(WizardMode))
        return 0;
    // 2 makes RunWizard run this step again. The next recorder is then inserted, connected and
    // started, until a cancel or a failure answers 0.
    return 2;
}

quint32 HandleRfWizardQuery(const QByteArray &)
{
    TWizardOperations &ops = WizardOperations();
    // Checked before anything is queued, so a busy answer leaves nothing pending.
    if (ops.ModalWindowOpen())
        return RfWizardBusyAnswer;
    // Queued rather than run here, so the requester gets its answer before the wizard's windows
    // open.
    ops.Post([] { HandleRunRfWizard({}); });
    return RfWizardStartsAnswer;
}

quint32 HandleRunRfWizard(const QByteArray &)
{
    // Does nothing when the RF wizard is not registered or was freed, yet still answers 1.
    if (const TWizardHandler *rf = StepWizards().Rf.get())
        rf->Run();
    return 1;
}

std::vector<TPerTypeMenuItem> WizardMenuItems(TLoggerType type, bool recorderOnLine, bool productionMode)
{
    // Each entry gives a menu item's name, whether it is shown, and a caption; an empty caption
    // leaves the item's text. Example: a non-USB cable type outside production mode shows the
    // connection item as "Cable Connection", while a USB type hides it unless production mode is
    // on.
    return {
        {"SimpleWizard1", true, recorderOnLine ? QStringLiteral("Recorder Wizard") : QStringLiteral("Connection Wizard")},
        {"Wizard_ConvertAllFilesInDirectory", productionMode, {}},
        {"InsertNewConstants", type == TLoggerType(0), {}},
        {"Wizard_ComBoxConnection", productionMode || !UsbTypes[type],
         CableTypes[type] ? QStringLiteral("Cable Connection") : QStringLiteral("ComBox Connection")},
        {"WizardTelemetry", RFTypes[type], {}},
    };
}

} // namespace pelagon
