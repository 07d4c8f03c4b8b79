#pragma once

#include "core/frames/tx_pulse_setting.h"

#include <QWidget>

class QSpinBox;

namespace pelagon {

// The acoustic transmitter's pulse settings, placed on the dialogs that
// program or show that transmitter.
class TTarnelTxPulseConfigFrame : public QWidget {
public:
    explicit TTarnelTxPulseConfigFrame(QWidget *parent = nullptr);

    void GetSettings(TTarnelTxPulseSetting &setting) const;
    void SetSettings(const TTarnelTxPulseSetting &setting);

    QSpinBox *PulseSpin() const { return pulse_; }
    QSpinBox *PulseIntervalSpin() const { return pulseInterval_; }
    QSpinBox *PackageIntervalSpin() const { return packageInterval_; }

private:
    QSpinBox *pulse_;
    QSpinBox *pulseInterval_;
    QSpinBox *packageInterval_;
};

// The one pulse frame of the program, made on first use and deleted when the
// application quits. A dialog that shows it reparents it into its layout.
TTarnelTxPulseConfigFrame *GetTarnelTxPulseConfigFrame();

} // namespace pelagon
