#pragma once

#include "conversion/reconversion/derived_file_states.h"
#include "core/widgets/master_form.h"

class QCheckBox;
class QSpinBox;

namespace pelagon {

class TRadioGroup;

// "Time Synchronous Data Settings": the grid, the empty cells and whether a
// reconversion makes the .TSD.
class TTSDForm : public TMasterForm {
public:
    explicit TTSDForm(QWidget *parent = nullptr);

    void LoadSettings();
    void StoreSettings();

    TRadioGroup *SampleInterval;
    QCheckBox *IncludeEmptyCells;
    QCheckBox *Make;
};

// "Rate Of Change Data Settings": whether a reconversion makes the .ROC, its
// time unit, milli-units and decimals.
class TROCForm : public TMasterForm {
public:
    explicit TROCForm(QWidget *parent = nullptr);

    void LoadSettings();
    void StoreSettings();

    QCheckBox *Make;
    TRadioGroup *TimeUnit;
    QCheckBox *Milli;
    QSpinBox *Decimals;

private:
    void MilliClick();
    void Show();

    TROCFormState state_;
};

// Each shows its dialog with the program-wide settings; true, with them
// stored, on OK.
bool ExecuteTSDForm();
bool ExecuteROCForm();

} // namespace pelagon
