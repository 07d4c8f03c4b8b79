#pragma once

#include "shell/settings_dialogs/units_dialogs.h"

#include <QDialog>

#include <map>

class QLabel;
class QSpinBox;

namespace pelagon {

class TRadioGroup;

// A units dialog: the frames of its form stacked top to bottom, hidden ones
// left out; a thin view over TUnitsState.
class TUnitsDialog : public QDialog {
public:
    explicit TUnitsDialog(const TUnitsState &state, QWidget *parent = nullptr);

    void StoreInto(TUnitsState &state) const;

    // One frame's panel, by frame.
    QWidget *FramePanel(TUnitsFrame frame) const;

    TRadioGroup *TempGrp = nullptr;
    QSpinBox *ND = nullptr;
    TRadioGroup *InnerTempGrp = nullptr;
    QSpinBox *InnerND = nullptr;
    TRadioGroup *PUG = nullptr;
    QSpinBox *PND = nullptr;
    TRadioGroup *SalGrp = nullptr;
    QSpinBox *CND = nullptr;
    TRadioGroup *LightGrp = nullptr;
    QSpinBox *LightND = nullptr;
    QSpinBox *PuSpn = nullptr;
    QSpinBox *CoSpn = nullptr;
    QSpinBox *NDA = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    TRadioGroup *Comp8or16 = nullptr;
    QSpinBox *AngND = nullptr;

private:
    std::map<TUnitsFrame, QWidget *> panels_;
};

} // namespace pelagon
