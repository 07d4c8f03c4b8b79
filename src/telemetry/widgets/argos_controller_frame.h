#pragma once

#include "telemetry/controller/argos_controller_log.h"
#include "telemetry/controller/argos_worker.h"
#include "telemetry/transceiver/pt_quorvan_report.h"

#include <QDockWidget>
#include <QPointer>

#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace pelagon {

// The satellite pop-up recorder's test controller, docked at the left of the
// main window: a button per transceiver operation, the command log and the
// report lines, and indicators of the chip's lines and registers. The
// operations run on its worker; everything it hears from there comes as a
// queued call, so the window never waits for the worker except when it
// closes.
class TArgosControllerFrame final : public QDockWidget, private IPtQuorvanStatus {
    Q_OBJECT

public:
    TArgosControllerFrame(QMainWindow *mainWindow, QMenu *recorderMenu);
    ~TArgosControllerFrame() override;

    TWorker &Worker() { return *worker_; }
    TPtQuorvanReport &Report() { return report_; }
    // The button of that caption; nullptr when there is none.
    QPushButton *Button(const QString &caption) const;

    // "Stop" and "Close".
    void StopClicked();
    void CloseClicked();

private:
    void InterruptLinesChanged() override;
    void ArticStatusChanged(int index, bool isZero) override;
    void IntRegChanged(int index, std::uint8_t value) override;
    void RxFilterModeChanged(int index, std::uint8_t value) override;

    QWidget *BuildButtons();
    QWidget *BuildPages();
    QWidget *BuildStatusPanel();
    QPushButton *AddButton(QWidget *parent, const QString &caption, int state);
    void ShowNewCommandLines();
    void ShowNewReportTexts();
    void ShowIntRegByte(int index, std::uint8_t value);
    static void Light(QLabel *shape, bool set);

    QPointer<QMenu> recorderMenu_;
    TArgosControllerLog log_;
    TPtQuorvanReport report_;
    QPlainTextEdit *memo1_ = nullptr;
    QPlainTextEdit *memo2_ = nullptr;
    // The report file's failure was told: told again only after a write
    // that went through, not once for every line a full disk refuses.
    bool reportFileFailTold_ = false;
    QSpinBox *spinEdit1_ = nullptr;
    QLabel *interruptLine1_ = nullptr;
    QLabel *interruptLine2_ = nullptr;
    QLabel *register1_ = nullptr;
    std::array<QLabel *, 24> regInt_{};
    std::array<QLineEdit *, 3> filterEdits_{};
    // Last: it goes first, so no operation runs on a half-destroyed window.
    std::unique_ptr<TWorker> worker_;
};

// Opens the controller at the left of mainWindow and disables the recorder
// menu until the controller closes.
TArgosControllerFrame *CreateArgosControllerFrame(QMainWindow *mainWindow, QMenu *recorderMenu);

} // namespace pelagon
