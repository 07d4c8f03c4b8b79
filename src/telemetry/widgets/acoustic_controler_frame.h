#pragma once

#include "telemetry/widgets/acoustic_chart.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>

#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace pelagon {

// What the acoustic transmitter's and receiver's test controllers share: a
// dock at the left of the main window that keeps the recorder menu disabled
// while it is open, the "Active" box (what runs, Stop and the log) and the
// chart of the measurement file.
class TAcousticControlerFrame : public QDockWidget {
    Q_OBJECT

public:
    QPushButton *Button(const QString &caption) const;

protected:
    TAcousticControlerFrame(QMainWindow *mainWindow, QMenu *recorderMenu, const QString &name);
    ~TAcousticControlerFrame() override;

    // The "Active" box; Stop calls stop.
    QGroupBox *ActiveBox(QWidget *parent, std::function<void()> stop);
    void ShowRunState(const QStringList &memo, const QString &current, bool stopEnabled);
    // Closes the dock once the caller has stopped its controller.
    void Dismiss();

    QPlainTextEdit *memo1_ = nullptr;
    std::unique_ptr<TAcousticChart> chart_;

private:
    QPointer<QMenu> recorderMenu_;
    QLabel *currentLbl_ = nullptr;
    QPushButton *stop_ = nullptr;
};

// The acoustic recorder's measurement file, which the controllers' charts show.
QString AcousticMeasurementFile();

// A read-only log named for the tests and the scripted user.
QPlainTextEdit *NamedMemo(QWidget *parent, const QString &name);

// Shows the one frame, made by make the first time, and disables the
// recorder menu until it closes.
template <typename Frame, typename Make>
Frame *ShowAcousticControlerFrame(QPointer<Frame> &frame, QMainWindow *mainWindow, QMenu *recorderMenu, Make make)
{
    if (!frame) {
        frame = make();
        mainWindow->addDockWidget(Qt::LeftDockWidgetArea, frame);
    }
    if (recorderMenu)
        recorderMenu->setEnabled(false);
    frame->show();
    return frame;
}

} // namespace pelagon
