#pragma once

#include "sequences/dialogs/single_interval_form.h"

#include <QStringList>

namespace pelagon {

// "Set New Measurement Sequence" with one interval for the recorders of a
// primary and a secondary quantity (two-sensor, heart-rate and RF types):
// the primary choice, the secondary counter and the per-type options. What
// is shown, and captioned how, is set by LoadFromGlobals for the type.
class TDefNMSTDPSForm : public TDefNMSForm {
public:
    QStringList ChoiceItems; // Psdef, two or three
    QString CounterHint;     // Label8
    int Psdef = 0;
    int Counter = 0; // TdSpin 0..255
    bool CounterEnabled = false;

    struct TOption {
        bool Shown = false;
        bool Enabled = true;
        bool Checked = false;
        QString Caption;
    };
    TOption SaveBuffer, HeartBlink;          // captions by type
    bool RfOptionsShown = false;             // "RF Options"
    TOption Blink, MinCross, HeartRf;        // inside "RF Options"
    bool HeartShown = false;                 // "Heart Rate (HR) Sampling Frequency"
    int HeartFilterItem = 9;                 // setting - 1
    TOption ExtraMeas;                       // "Enable extra measurements"
    bool PeriodShown = false;                // "Estimated Meas. Period (days):"
    int PeriodDays = 7;
    bool LevRefShown = false;                // "Level Ref."
    int LevRef = 0;

    // The handlers of the choice and the two boxes.
    void PsdefClick();
    void SaveBufferClick();
    void HeartBlinkClick();

protected:
    void SavePrevious() override;
    void RestorePrevious() override;
    void LoadFromGlobals() override;
    void StoreToGlobals(TDateTime &start) override;
    void ApplyDefinitionFile(bool fromTemplate) override;
    bool ValidateInput() override;

private:
    int previousPsdef_ = 0;
    int previousCounter_ = 0;
};

} // namespace pelagon
