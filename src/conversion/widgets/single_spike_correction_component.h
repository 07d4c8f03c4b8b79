#pragma once

#include "conversion/spikes/spike_component_state.h"

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace pelagon {

// The "Single spike correction" group box the reconversion dialogs place:
// a thin layer over TSpikeComponentState, which holds the values and the
// rules.
class TSingleSpikeCorrectionComponent2 : public QGroupBox {
public:
    explicit TSingleSpikeCorrectionComponent2(QWidget *parent = nullptr);

    // nullptr hides the box.
    void SetSpikeRecord(TSpikeRecord *entry);
    void StoreSettings();
    // OK's check: the edit whose text is refused (its box shown), or nullptr.
    QLineEdit *RefusedEdit();
    void EditChange(QLineEdit *edit);

    const TSpikeComponentState &State() const { return state_; }
    QCheckBox *UseCheck() const { return use_; }
    QCheckBox *SlopeCheck() const { return slope_; }
    QLineEdit *TimeEditor() const { return time_; }
    QLineEdit *LimitEditor() const { return limit_; }
    QComboBox *UnitList() const { return unit_; }

private:
    void ShowState();
    void ReadControls();

    TSpikeComponentState state_;
    QCheckBox *use_;
    QCheckBox *slope_;
    QLabel *timeLabel_;
    QLabel *limitLabel_;
    QLineEdit *time_;
    QLineEdit *limit_;
    QComboBox *unit_;
};

} // namespace pelagon
