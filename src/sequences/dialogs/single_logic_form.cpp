/*
 * The logic-level single-interval dialog loads the logic-level controls after the plain interval
 * load and stores them after the plain store. ChangeLevelClick switches between showing the level
 * box and the factory label.
 */
#include "sequences/dialogs/single_logic_form.h"

#include "sequences/dialogs/two_sensor_forms.h"

namespace pelagon {

void TDefNMSLForm::ChangeLevelClick()
{
    LevelBoxShown = ChangeLevel;
    FactoryLabelShown = !ChangeLevel;
}

void TDefNMSLForm::LoadFromGlobals()
{
    TDefNMSForm::LoadFromGlobals();
    // This is set after the base load so the seconds spin is always present for these recorders.
    SecondsShown = true;
    const TLogicLevelControls controls = LoadLogicLevelControls();
    LevelSpin = controls.LevelSpin;
    FirstPointDm = controls.FirstPointDm;
    FactoryLabel = controls.FactoryLabel;
    ChangeLevel = controls.ChangeLevel;
    // Running the click handler makes the level box and factory label match the loaded
    // ChangeLevel.
    ChangeLevelClick();
}

void TDefNMSLForm::StoreToGlobals(TDateTime &start)
{
    TDefNMSForm::StoreToGlobals(start);
    StoreLogicLevelControls(ChangeLevel, LevelSpin);
}

} // namespace pelagon
