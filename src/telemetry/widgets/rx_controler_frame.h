#pragma once

#include "telemetry/acoustic/rx_controler.h"
#include "telemetry/widgets/acoustic_chart.h"

#include <QDockWidget>
#include <QPointer>

#include <memory>

class QComboBox;
class QLabel;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace pelagon {

// The acoustic receiver's test controller, docked at the left of the main
// window: the start commands, Config, the statistics' ID, interval and
// package type, the log and the statistics text. Packages come from the
// worker as queued calls.
class TRxControlerFrame final : public QDockWidget {
    Q_OBJECT

public:
    TRxControlerFrame(QMainWindow *mainWindow, QMenu *recorderMenu, std::unique_ptr<TRxControler> controler);
    ~TRxControlerFrame() override;

    TRxControler &Controler() { return *controler_; }
    QPushButton *Button(const QString &caption) const;

    void ConfigClicked();
    void CloseClicked();

private:
    void ShowState();

    QPointer<QMenu> recorderMenu_;
    QPlainTextEdit *memo1_ = nullptr;
    QPlainTextEdit *memo2_ = nullptr;
    QLabel *currentLbl_ = nullptr;
    QPushButton *stop_ = nullptr;
    QSpinBox *idSpn_ = nullptr;
    QSpinBox *intervalSpn_ = nullptr;
    QComboBox *comboBox1_ = nullptr;
    std::unique_ptr<TAcousticChart> chart_;
    std::unique_ptr<TRxControler> controler_;
};

TRxControlerFrame *ShowRxControlerFrame(QMainWindow *mainWindow, QMenu *recorderMenu);
void FreeRxControlerFrame();

} // namespace pelagon
