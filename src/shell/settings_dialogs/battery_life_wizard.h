#pragma once

#include "shell/wizards/wizard_handler.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace pelagon {

// One step of the "Change Battery Life" wizard: its caption and what it
// does. A step answers 0 to end the wizard, 1 to go on, anything else to be
// repeated.
struct TBatteryWizardStep {
    QString Caption;
    std::function<int()> Run;
};

// What the steps do outside this dialog: the main window's type selection
// and connection, the framework's insert-recorder step, the sleep write and
// the posting of the wizard's own menu command.
struct TBatteryWizardActions {
    std::function<int()> SelectRecorderType;
    std::function<int()> InsertRecorder;
    std::function<int()> ConnectRecorder;
    // The battery dialog (ExecuteBatteryLifeForm unless replaced).
    std::function<bool(std::uint16_t &fraction)> AskBatteryLife;
    // Puts the recorder to sleep without the clock test and without clearing
    // the sequence number, with state register 45 at 1, the start date and
    // time at the PC clock and the fraction in registers 16 and 17.
    std::function<bool(std::uint16_t fraction)> WriteBatteryLife;
    // Yes/No: "Would you like to repeat this wizard for another logger?"
    std::function<bool()> AskRepeat;
    std::function<void()> PostRestart;
};


// The six steps in order: "Recorder Type", "Insert Recorder", "Connection",
// "Set New Battery Life", "Write Battery Life To Recorder", "Repeat Wizard".
std::vector<TBatteryWizardStep> BatteryLifeWizardSteps(TBatteryWizardActions actions);

// The steps one by one; fraction is the value the fourth step chose.
int BatteryWizardSetBatteryLife(const TBatteryWizardActions &actions, std::uint16_t &fraction);
int BatteryWizardWriteBatteryLife(const TBatteryWizardActions &actions, std::uint16_t fraction);
int BatteryWizardRepeat(const TBatteryWizardActions &actions);

// The repeat question as a message box (Yes, No, question icon).
bool AskRepeatBatteryWizard();

class IMainFormHost;
// The main window's part of the steps: the type selection in wizard mode,
// the repeat question and the restart through the wizard's own menu item.
// The insert-recorder step belongs to the wizard framework and the
// connection to the main window's connect operation; the battery write needs
// the sleep activation. Those the caller fills in; until it does, the write
// is logged as not available and fails.
TBatteryWizardActions MainWindowBatteryWizardActions(IMainFormHost &form);

inline constexpr char BatteryWizardItemName[] = "Wizard_ChangeBatteryLife";

} // namespace pelagon
