#pragma once

#include "core/frames/tx_pulse_setting.h"
#include "sequences/dialogs/single_interval_form.h"

namespace pelagon {

// The acoustic transmitter's sequence dialog state: the single-interval form
// with the pulse, the transmission time, "Test TP" and "Blink", which the
// new-settings image of the transmitter reads. The pulse, "Test TP" and
// "Blink" keep what the form last showed.
class TDefNMSTarnelForm : public TDefNMSForm {
public:
    TTarnelTxPulseSetting Pulse;
    TDateTime TransmissionTime{36526.0};
    bool TestTP = false;
    bool Blink = false;
    bool BlinkShown = false;

protected:
    void LoadFromGlobals() override;
    void StoreToGlobals(TDateTime &start) override;
};

} // namespace pelagon
