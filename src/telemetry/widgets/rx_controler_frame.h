#pragma once

#include "telemetry/acoustic/rx_controler.h"
#include "telemetry/widgets/acoustic_controler_frame.h"

#include <memory>

class QComboBox;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QSpinBox;

namespace pelagon {

// The acoustic receiver's test controller, docked at the left of the main
// window: the start commands, Config, the statistics' ID, interval and
// package type, the log and the statistics text. Packages come from the
// worker as queued calls.
class TRxControlerFrame final : public TAcousticControlerFrame {
    Q_OBJECT

public:
    TRxControlerFrame(QMainWindow *mainWindow, QMenu *recorderMenu, std::unique_ptr<TRxControler> controler);
    ~TRxControlerFrame() override;

    TRxControler &Controler() { return *controler_; }

    void ConfigClicked();
    void CloseClicked();

private:
    void ShowState();

    QPlainTextEdit *memo2_ = nullptr;
    QSpinBox *idSpn_ = nullptr;
    QSpinBox *intervalSpn_ = nullptr;
    QComboBox *comboBox1_ = nullptr;
    std::unique_ptr<TRxControler> controler_;
};

// Opens the one receiver controller (or shows it again) and disables the
// recorder menu until it closes.
TRxControlerFrame *ShowRxControlerFrame(QMainWindow *mainWindow, QMenu *recorderMenu);
void FreeRxControlerFrame();

} // namespace pelagon
