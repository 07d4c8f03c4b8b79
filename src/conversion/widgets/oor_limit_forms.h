#pragma once

#include "conversion/reconversion/oor_limit_states.h"
#include "core/widgets/master_form.h"

#include <array>
#include <memory>

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QSpinBox;

namespace pelagon {

class TRadioGroup;

// The spins of one channel row.
struct TLimitRowControls {
    QLabel *Caption = nullptr;
    QLabel *Range = nullptr;
    QSpinBox *DvMin = nullptr, *DvMax = nullptr, *UvMin = nullptr, *UvMax = nullptr;

    void Show(const TLimitRow &row) const;
    void Read(TLimitRow &row) const;
};

// "Set Out Of Range (OOR) Parameters" and its descendants, one form for all:
// the state object decides which panels there are. OK keeps the form open
// while a minimum is not below its maximum.
class TDefTOORForm : public TMasterForm {
public:
    explicit TDefTOORForm(std::unique_ptr<TDefTOORFormState> state, QWidget *parent = nullptr);

    void LoadLimits();
    void StoreLimits();
    // OK: validate, and close only when the limits hold.
    void OkClick();

    TDefTOORFormState &State() { return *state_; }
    QCheckBox *Override;
    QPushButton *DefaultButton, *PreviousButton;
    TLimitRowControls Temperature, InnerTemperature, Pressure, Conductivity, Salinity;
    std::array<TLimitRowControls, 3> Angles;
    QLabel *Note;

private:
    void ShowState();
    void ReadControls();
    // The minimum spin that shows pair; nullptr for none.
    QSpinBox *MinimumSpinOf(const TLimitPair *pair) const;
    TLimitRowControls AddRow(QGridLayout *grid, int row, const QString &caption, const QString &range, int uvMin,
                             int uvMax, int uvMaxLow, int uvMaxHigh);

    std::unique_ptr<TDefTOORFormState> state_;
};

// "OOR Correction".
class TDEfOorCorrForm : public TMasterForm {
public:
    explicit TDEfOorCorrForm(QWidget *parent = nullptr);
    void LoadSettings();
    void StoreSettings();

    TRadioGroup *DvCorrection, *UvCorrection;

private:
    TDEfOorCorrFormState state_;
};

bool ExecuteDefTOORForm();
bool ExecuteDefTDOORForm();
bool ExecuteDefCTDOORForm();
bool ExecuteDef3DOORForm();
bool ExecuteDef2DOORForm();
bool ExecuteDEfOorCorrForm();

} // namespace pelagon
