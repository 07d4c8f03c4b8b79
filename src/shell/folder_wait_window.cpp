/*
 * Shows a modal window while a file replacement waits for a folder that another holder has, and
 * logs each wait. InstallFolderWaitWindow registers one static TShellFolderWaiter. Its Begin opens
 * the window or changes its text. Pause runs a local event loop until the interval passes or the
 * wake fires, then tells whether to keep waiting. End logs the wait's end and deletes the window.
 * Off the GUI thread only the log is written, and Pause just sleeps on the wake object.
 */
#include "shell/folder_wait_window.h"

#include "core/services/event_log.h"
#include "platform/folder_lock.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace pelagon {

TFolderWaitWindow::TFolderWaitWindow(const QString &text, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QString::fromLatin1(FolderWaitCaption));
    setWindowModality(Qt::ApplicationModal);
    text_ = new QLabel(text, this);
    text_->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::rejected, this, &TFolderWaitWindow::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(buttons);
}

void TFolderWaitWindow::SetText(const QString &text)
{
    text_->setText(text);
}

// Overrides QDialog's reject so that Cancel and Escape leave the dialog open and only set the flag
// that Pause reads.
void TFolderWaitWindow::reject()
{
    // The wait ends at its next try; the window goes with it.
    cancelled_ = true;
}

namespace {

bool OnGuiThread()
{
    const QCoreApplication *app = QApplication::instance();
    // The qobject_cast rules out an application without widgets, where no window can be shown.
    return qobject_cast<const QApplication *>(app) && QThread::currentThread() == app->thread();
}

class TShellFolderWaiter final : public IFolderWaiter {
public:
    void Begin(const TFolderWait &wait) override
    {
        const QString text = FolderWaitText(wait);
        EventLog::Add(text);
        if (!OnGuiThread())
            return;
        // A second Begin while the window is up only changes its text, so one wait never opens two
        // windows.
        if (window_) {
            window_->SetText(text);
            return;
        }
        window_ = new TFolderWaitWindow(text, QApplication::activeWindow());
        window_->show();
    }

    bool Pause(std::chrono::milliseconds interval, TFolderWake &wake) override
    {
        if (!OnGuiThread() || !window_) {
            wake.Sleep(interval);
            return true;
        }
        // The program goes on answering meanwhile; only the window takes
        // the user's input. The lock's thread ends the pause the moment it
        // has the folder.
        QEventLoop loop;
        QTimer::singleShot(interval, &loop, &QEventLoop::quit);
        const TFolderWake::TCall taken(
            wake, [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
        loop.exec();
        // The QPointer reads null if the window was destroyed during the loop; that also ends the
        // wait.
        return window_ && !window_->Cancelled();
    }

    void End(const TFolderWait &wait, const QString &refusal) override
    {
        // A refusal is told with the replacement's failure.
        if (refusal.isEmpty())
            EventLog::Add(FolderWaitEndedText(wait));
        // After the delete, the QPointer reads null, so the next Begin makes a new window.
        if (OnGuiThread() && window_)
            delete window_.data();
    }

private:
    QPointer<TFolderWaitWindow> window_;
};

} // namespace

void InstallFolderWaitWindow()
{
    // Static, so the pointer handed to SetFolderWaiter stays valid for the rest of the program.
    static TShellFolderWaiter waiter;
    SetFolderWaiter(&waiter);
}

} // namespace pelagon
