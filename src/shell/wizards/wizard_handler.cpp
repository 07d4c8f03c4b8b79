/*
 * Runs a wizard's steps in order. An optional installed view shows the title and captions and
 * highlights the current step. A step's answer drives the loop: 0 ends the run, 1 moves on, and
 * any other value reruns the same step, with one context string shared by the whole run. Only one
 * run may be active at a time, and every run hides the view when it ends.
 */
#include "shell/wizards/wizard_handler.h"

#include "core/model/type_families.h"
#include "core/services/guarded_call.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/util/kelvara_utils.h"

#include <QAction>

#include <exception>

namespace pelagon {

namespace {

IWizardView *&InstalledView()
{
    // Null until SetWizardHandlerForm; RunWizard then runs without showing anything.
    static IWizardView *view = nullptr;
    return view;
}

void EndWizard(IWizardView *view)
{
    if (view)
        view->HideWizard();
    // Cleared after every run, whether it ended normally or by an exception.
    Core().FullBatterySwitch = false;
}

} // namespace

TWizardHandler::TWizardHandler(QAction *menuItem, std::vector<TWizardStep> steps, QStringList captions,
                               QString title)
    : menuItem_(menuItem), steps_(std::move(steps)), captions_(std::move(captions)), title_(std::move(title))
{
}

void TWizardHandler::SetTitle(const QString &title)
{
    title_ = title;
    if (menuItem_)
        menuItem_->setText(title);
}

const TWizardStep &TWizardHandler::Step(int index) const
{
    static const TWizardStep none;
    // An index outside the steps yields an empty step, which RunWizard reads as 0.
    return index >= 0 && std::size_t(index) < steps_.size() ? steps_[std::size_t(index)] : none;
}

void TWizardHandler::Run() const
{
    RunWizard(*this, WizardHandlerForm());
}

void RunWizard(const TWizardHandler &wizard, IWizardView *view)
{
    // One wizard at a time: a second one (a menu item reached from a step's
    // window, the companion's request) would tear the labels from under it.
    static bool running = false;
    if (running)
        return;
    running = true;
    // Resets the flag on every exit, including the return inside the catch.
    const struct Done {
        ~Done() { running = false; }
    } done;

    const int count = wizard.GetStepCount();
    QStringList captions;
    for (int i = 0; i < count; ++i)
        captions.append(wizard.GetStepCaption(i));
    if (view)
        view->ShowSteps(wizard.Title(), captions);
    QString context;
    try {
        int i = 0;
        while (i < count) {
            if (view)
                view->HighlightStep(i);
            const TWizardStep &step = wizard.Step(i);
            // A caption without its step ends the wizard there.
            const std::uint8_t result = step ? step(&context, WizardMode) : 0;
            if (result == 0)
                break;
            // Any other value keeps i, so the same step runs again. Example: answers 1, 2, 2, 1
            // run steps 0, 1, 1, 1, then 2.
            if (result == 1)
                ++i;
        }
    } catch (...) {
        EndWizard(view);
        // The error is reported here and not rethrown.
        TellEscapedError(std::current_exception(), wizard.Title());
        return;
    }
    EndWizard(view);
}

IWizardView *WizardHandlerForm()
{
    return InstalledView();
}

void SetWizardHandlerForm(IWizardView *view)
{
    InstalledView() = view;
}

std::uint8_t InsertRecorderStep(QString *, int)
{
    const CoreState &core = Core();
    // A recorder already on-line needs no insertion prompt.
    if (core.RecorderOnLine)
        return 1;
    const QString text = QString::fromLatin1(TesselLineTypes[core.CurrentLogger.GetLoggerType()] ? InsertIntoBoxText
                                                                                                  : ConnectCableText);
    const int answer = ThreadSafeMessageBox(QString::fromLatin1(InsertRecorderCaption), text,
                                            MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND, true);
    return answer == IDOK ? 1 : 0;
}

} // namespace pelagon
