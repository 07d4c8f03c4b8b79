/*
 * Declares the battery-calculation dialog, whose public widget pointers stay null until the
 * constructor builds them. state_ is the working copy that the option boxes edit, and
 * memoryLayout_ is where RebuildItems swaps the memory radio group.
 */
#pragma once

#include "shell/settings_dialogs/def_calc_dialog.h"

#include <QDialog>

class QCheckBox;
class QSpinBox;
class QVBoxLayout;
class QWidget;

namespace pelagon {

class TRadioGroup;

// "Set NMS Batt. Calc.  parameters ".
class TDefCalcForm : public QDialog {
public:
    explicit TDefCalcForm(const TDefCalcState &state, QWidget *parent = nullptr);
    void StoreInto(TDefCalcState &state) const;

    TRadioGroup *RG = nullptr;
    QSpinBox *NGPS = nullptr;
    QSpinBox *NLogic = nullptr;
    QCheckBox *CT = nullptr;
    QCheckBox *TempOnlyChk = nullptr;
    QCheckBox *BurstChk = nullptr;
    QWidget *TopPanel = nullptr;
    QWidget *MiddlePanel = nullptr;
    QWidget *OptionPanel = nullptr;

private:
    void RebuildItems();
    TDefCalcState state_;
    QVBoxLayout *memoryLayout_ = nullptr;
};

} // namespace pelagon
