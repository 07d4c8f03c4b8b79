/*
 * Declares the pasteurisation limit dialog and the calculator dialog. The calculator's public Calc
 * and ChooseResult are what its Calc button and radio group trigger, and Field maps a result to
 * its spin box.
 */
#pragma once

#include "shell/settings_dialogs/pasteurisation_dialogs.h"

#include <QDialog>

class QPushButton;
class QSpinBox;

namespace pelagon {

class TRadioGroup;

// "Pasteurisation Definition".
class TSetCovForm : public QDialog {
public:
    explicit TSetCovForm(const TSetCovState &state, QWidget *parent = nullptr);
    QSpinBox *PUST = nullptr;
};

// "Pasteurization Calculator": the chosen result is read-only and red.
class TCalcForm : public QDialog {
public:
    explicit TCalcForm(QWidget *parent = nullptr);

    void ChooseResult(TCalcResult result);
    void Calc();

    TRadioGroup *Crg = nullptr;
    QSpinBox *Time = nullptr;
    QSpinBox *Temp = nullptr;
    QSpinBox *PU = nullptr;
    QPushButton *CalcBtn = nullptr;

private:
    QSpinBox *Field(TCalcResult result) const;
};

} // namespace pelagon
