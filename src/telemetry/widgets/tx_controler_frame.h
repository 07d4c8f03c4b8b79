#pragma once

#include "telemetry/acoustic/tx_controler.h"
#include "telemetry/widgets/acoustic_controler_frame.h"

#include <memory>

class QMainWindow;
class QMenu;
class QSpinBox;

namespace pelagon {

// The acoustic transmitter's test controller, docked at the left of the main
// window: mode buttons, Config, "Transmit MES", "Measure and Transmit" with
// its pull timer, Stop and the log. Polls come from the worker as queued
// calls.
class TTxControlerFrame final : public TAcousticControlerFrame {
    Q_OBJECT

public:
    TTxControlerFrame(QMainWindow *mainWindow, QMenu *recorderMenu, std::unique_ptr<TTxControler> controler);
    ~TTxControlerFrame() override;

    TTxControler &Controler() { return *controler_; }

    void ConfigClicked();
    void TransmitMesClicked();
    void CloseClicked();

private:
    void ShowState();

    QSpinBox *spinEdit1_ = nullptr;
    std::unique_ptr<TTxControler> controler_;
};

// Opens the one transmitter controller (or shows it again) and disables the
// recorder menu until it closes.
TTxControlerFrame *ShowTxControlerFrame(QMainWindow *mainWindow, QMenu *recorderMenu);
void FreeTxControlerFrame();

} // namespace pelagon
