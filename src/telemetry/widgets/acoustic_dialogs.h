#pragma once

#include "telemetry/acoustic/rx_controler.h"

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QSpinBox;

namespace pelagon {

// A dialog around a frame with "OK" and "Cancel".
class TDisplayFrameForm final : public QDialog {
    Q_OBJECT

public:
    explicit TDisplayFrameForm(QWidget *owner);
};

// Shows frame in a TDisplayFrameForm captioned caption and takes it back out
// afterwards; true on OK.
bool ShowFrameDialog(QWidget *frame, const QString &caption);

// "Number of MES packages to send".
class TTransmitMESInputFrame final : public QWidget {
    Q_OBJECT

public:
    TTransmitMESInputFrame();
    void SetCount(int count);
    int Count() const;
    QSpinBox *SpinEdit1() const { return spinEdit1_; }

private:
    QSpinBox *spinEdit1_;
};
// The one input frame, made on first use.
TTransmitMESInputFrame *GetTransmitMESInputFrame();

// The receiver's "Config" dialog.
class TTarnelConfigRxForm final : public QDialog {
    Q_OBJECT

public:
    explicit TTarnelConfigRxForm(QWidget *parent = nullptr);
    TTarnelRxConfig Config() const;
    // "Use Group" without a current group says so and clears itself.
    void CheckUseGroup();

    QSpinBox *SpinEdit1 = nullptr;
    QSpinBox *SpinEdit2 = nullptr;
    QSpinBox *SpinEdit3 = nullptr;
    QSpinBox *SpinEdit4 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *UseGroupChk = nullptr;
};
// Runs the dialog (made on first use); fills config on OK.
bool ExecuteTarnelConfigRxForm(TTarnelRxConfig &config);

} // namespace pelagon
