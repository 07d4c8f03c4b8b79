#pragma once

#include "conversion/reconversion/data_definition_state.h"
#include "core/widgets/master_form.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace pelagon {

// "Data Reconvert Definition ": the general reconversion settings.
class TDRForm : public TMasterForm {
public:
    explicit TDRForm(QWidget *parent = nullptr);

    // The program-wide settings into the controls.
    void LoadSettings();
    // OK: the controls into the program-wide settings.
    void StoreSettings();
    // Cancel: what the dialog changed while open is undone.
    void CancelSettings();

    QDateEdit *StartDate;
    QSpinBox *StartHour, *StartMinute;
    QPushButton *MidDefButton, *PreviousButton;
    QRadioButton *IntervalsFromMid, *IntervalsFromSequence;
    QRadioButton *AllData, *UserData;
    QSpinBox *FromNr, *ToNr;
    QCheckBox *DiscardEmptyCells;
    QRadioButton *ConstantsMid, *ConstantsRid, *ConstantsRbd;
    QRadioButton *OorFullScale, *OorUser, *OorRbd, *OorRid;
    QLineEdit *Comment;
    QRadioButton *NoTimeLinear, *TimeLinear;
    QSpinBox *Minutes, *Days;
    QLabel *DaysLabel;
    QGroupBox *SignGroup;
    QRadioButton *SubtractMinutes, *AddMinutes;
    QLabel *LastTime;
    QGroupBox *TemperatureCorrectionGroup;
    QRadioButton *NormalCorrection, *LimitCorrection, *NoCorrection;
    QCheckBox *RemoveFutureTimestamps;

private:
    void ShowState();
    void ShowStart();
    void ReadControls();
    void RangeClick();
    void TimeLinearClick();

    TDRFormState state_;
};

// Shows the dialog with the program-wide settings; true, with them stored, on OK.
bool ExecuteDRForm();

} // namespace pelagon
