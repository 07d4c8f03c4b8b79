#pragma once

#include "sequences/dialogs/nms_base_form.h"
#include "sequences/dialogs/single_interval_rules.h"

namespace pelagon {

// The plain single-interval dialog's state ("Set New Measurement Sequence"
// with one interval): the three interval spins over the base form.
class TDefNMSForm : public TNmsBaseForm {
public:
    THms Interval{0, 0, 10};
    bool SecondsShown = true;

protected:
    void SavePrevious() override;
    void RestorePrevious() override;
    void LoadFromGlobals() override;
    void StoreToGlobals(TDateTime &start) override;
    void ApplyDefinitionFile(bool fromTemplate) override;
    bool ValidateInput() override;

private:
    THms previousInterval_{};
};

} // namespace pelagon
