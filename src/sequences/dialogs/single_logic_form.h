#pragma once

#include "sequences/dialogs/single_interval_form.h"

namespace pelagon {

// "Set New Measurement Sequence" with one interval for the logic-level
// recorders: the interval and the logic-level adjustment. The interval checks
// are the plain dialog's with the seconds always shown.
class TDefNMSLForm : public TDefNMSForm {
public:
    bool ChangeLevel = false; // "Change logic level"
    int LevelSpin = 10;       // dm added to the first calibration point
    int FirstPointDm = 0;     // FPLabel
    QString FactoryLabel;
    bool LevelBoxShown = false;
    bool FactoryLabelShown = true;

    void ChangeLevelClick();

protected:
    void LoadFromGlobals() override;
    void StoreToGlobals(TDateTime &start) override;
};

} // namespace pelagon
