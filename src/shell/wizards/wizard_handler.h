#pragma once

#include "shell/wizards/wizard_mode.h"
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QAction;

namespace pelagon {


// One step: 0 ends the wizard, 1 goes on to the next step, anything else runs
// the same step again. context points at a string of the runner's own.
using TWizardStep = std::function<std::uint8_t(QString *context, int mode)>;

// What shows a running wizard: the title and one label per step, the current
// step stressed. The Qt panel docked in the main window is one; tests record.
class IWizardView {
public:
    virtual ~IWizardView() = default;
    // Drops the labels of the wizard before and shows one per caption.
    virtual void ShowSteps(const QString &title, const QStringList &captions) = 0;
    virtual void HighlightStep(int index) = 0;
    virtual void HideWizard() = 0;
};

// One wizard: its menu item, title, step captions and steps.
class TWizardHandler {
public:
    // menuItem may be null (no menu); as many captions as steps.
    TWizardHandler(QAction *menuItem, std::vector<TWizardStep> steps, QStringList captions, QString title);

    // Sets the title and the menu item's caption.
    void SetTitle(const QString &title);
    QString GetStepCaption(int index) const { return captions_.value(index); }
    int GetStepCount() const { return int(captions_.size()); }
    const QString &Title() const { return title_; }
    QAction *MenuItem() const { return menuItem_; }
    // An empty step for an index without one.
    const TWizardStep &Step(int index) const;

    // Runs the wizard on the installed view (WizardHandlerForm); returns when
    // it has ended.
    void Run() const;

private:
    QPointer<QAction> menuItem_;
    std::vector<TWizardStep> steps_;
    QStringList captions_;
    QString title_;
};

// Runs the steps in order on view (null: nothing shown); nothing while
// another wizard runs. When a step throws,
// the panel is hidden, FullBatterySwitch cleared and the error shown in a
// box here, since nothing may leave a slot of the window that started it.
void RunWizard(const TWizardHandler &wizard, IWizardView *view);

// The program's wizard panel; null until the main window has made it.
IWizardView *WizardHandlerForm();
void SetWizardHandlerForm(IWizardView *view);

// The common "Insert Recorder" step: 1 at once while a recorder is on-line,
// otherwise asks the user to attach it; OK 1, anything else 0.
inline constexpr char InsertRecorderCaption[] = "Wizard: Insert recorder";
inline constexpr char InsertIntoBoxText[] = "Please put the recorder in the box\rAnd make sure the Tessel com light is green";
inline constexpr char ConnectCableText[] = "Please connect the recorder with the cable";
std::uint8_t InsertRecorderStep(QString *context, int mode);

// The last step of the wizards that serve one recorder after another.
inline constexpr char RepeatWizardCaption[] = "Repeat wizard";
inline constexpr char RepeatWizardText[] = "Would you like to repeat this wizard for another logger?";

} // namespace pelagon
