#pragma once

#include "shell/settings_dialogs/battery_life_dialog.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace pelagon {

// "Set Battery Life": a thin view over TBatteryLifeState.
class TBatteryLifeForm : public QDialog {
public:
    explicit TBatteryLifeForm(TBatteryLifeState &state, QWidget *parent = nullptr);

    // What showing the form does first: the sleep figures, and the measuring
    // figures again when they were shown before.
    void Prepare();
    void done(int result) override;

    QRadioButton *UserDefRb = nullptr;
    QSpinBox *UserTotBattLeft = nullptr;
    QRadioButton *CalcFromNMSRb = nullptr;
    QSpinBox *Weeks = nullptr;
    QPushButton *UseNmsBtn = nullptr;
    QLabel *RecorderDefBattLeftlb = nullptr;
    QLabel *CalcTotSleepWeeksLb = nullptr;
    QLabel *CalcSleepUsedLb = nullptr;
    QLabel *NmsPerWeekLb = nullptr;
    QLabel *WeeksUseageLb = nullptr;
    QLabel *CalcbattleftLb = nullptr;

private:
    void Recalculate();
    void ShowFigures();
    void UpdateEnabled();
    TBatteryLifeState &state_;
};

} // namespace pelagon
