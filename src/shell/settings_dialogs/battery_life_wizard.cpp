/*
 * Builds the six steps of the "Change Battery Life" wizard over a set of replaceable actions.
 * BatteryLifeWizardSteps moves the actions into one shared copy and keeps a shared fraction, so
 * the fraction that step four chooses is the one that step five writes; the steps therefore have
 * to run in order. An action that is not set makes its step answer 0 and end the wizard. The
 * exceptions are the battery dialog, which falls back to ExecuteBatteryLifeForm, and the repeat
 * step, which always answers 1. MainWindowBatteryWizardActions fills in the main window's part.
 */
#include "shell/settings_dialogs/battery_life_wizard.h"

#include "core/services/message_box.h"
#include "core/services/not_available.h"
#include "shell/main_form_host.h"
#include "shell/settings_dialogs/battery_life_dialog.h"
#include "shell/type_change/select_recorder_type.h"

#include <QAction>
#include <QMetaObject>
#include <QPointer>

#include <memory>

namespace pelagon {

int BatteryWizardSetBatteryLife(const TBatteryWizardActions &actions, std::uint16_t &fraction)
{
    std::uint16_t chosen = 0;
    // The choice goes into a local first, so a cancelled dialog leaves the shared fraction as it
    // was.
    const bool ok = actions.AskBatteryLife ? actions.AskBatteryLife(chosen) : ExecuteBatteryLifeForm(chosen);
    if (!ok)
        return 0;
    fraction = chosen;
    return 1;
}

int BatteryWizardWriteBatteryLife(const TBatteryWizardActions &actions, std::uint16_t fraction)
{
    // A missing or failing write answers 0 and ends the wizard.
    return actions.WriteBatteryLife && actions.WriteBatteryLife(fraction) ? 1 : 0;
}

int BatteryWizardRepeat(const TBatteryWizardActions &actions)
{
    // The restart is posted only when the question exists, is answered Yes and a poster is set;
    // the step answers 1 in every case.
    if (actions.AskRepeat && actions.AskRepeat() && actions.PostRestart)
        actions.PostRestart();
    return 1;
}

bool AskRepeatBatteryWizard()
{
    return ShowKelvaraMessage(QString::fromUtf8(RepeatWizardText), QString::fromUtf8(RepeatWizardCaption),
                              MB_YESNO | MB_ICONQUESTION) == IDYES;
}

std::vector<TBatteryWizardStep> BatteryLifeWizardSteps(TBatteryWizardActions actions)
{
    auto shared = std::make_shared<TBatteryWizardActions>(std::move(actions));
    auto fraction = std::make_shared<std::uint16_t>(0);
    // Wraps a pointer to a step member; the returned step reads the shared copy when it runs and
    // answers 0 when that member is empty.
    const auto call = [shared](std::function<int()> TBatteryWizardActions::*member) {
        return [shared, member] { return (*shared).*member ? ((*shared).*member)() : 0; };
    };
    return {
        {QStringLiteral("Recorder Type"), call(&TBatteryWizardActions::SelectRecorderType)},
        {QStringLiteral("Insert Recorder"), call(&TBatteryWizardActions::InsertRecorder)},
        {QStringLiteral("Connection"), call(&TBatteryWizardActions::ConnectRecorder)},
        {QStringLiteral("Set New Battery Life"),
         [shared, fraction] { return BatteryWizardSetBatteryLife(*shared, *fraction); }},
        {QStringLiteral("Write Battery Life To Recorder"),
         [shared, fraction] { return BatteryWizardWriteBatteryLife(*shared, *fraction); }},
        {QStringLiteral("Repeat Wizard"), [shared] { return BatteryWizardRepeat(*shared); }},
    };
}

TBatteryWizardActions MainWindowBatteryWizardActions(IMainFormHost &form)
{
    // Both lambdas test window before using it. When it tests false, the type selection answers 0
    // and the restart does nothing.
    THostPointer window(form);
    TBatteryWizardActions actions;
    actions.SelectRecorderType = [window] { return window ? int(window->SelectNewRecorderType(WizardStepMode)) : 0; };
    // Until the caller replaces it, this write logs the missing sleep activation and fails, which
    // ends the wizard at step five.
    actions.WriteBatteryLife = [](std::uint16_t fraction) {
        LogNotAvailable("ActivateSleepMode", {QString::number(fraction)});
        return false;
    };
    actions.AskRepeat = AskRepeatBatteryWizard;
    // Posted, so that this run of the wizard has ended before the next starts.
    actions.PostRestart = [window] {
        if (!window)
            return;
        // The queued invoke defers the trigger to the event loop. If the menu item is not found,
        // nothing happens.
        if (QAction *item = window->MenuAction(QString::fromLatin1(BatteryWizardItemName)))
            QMetaObject::invokeMethod(item, &QAction::trigger, Qt::QueuedConnection);
    };
    return actions;
}

} // namespace pelagon
