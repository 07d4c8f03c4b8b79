#pragma once

// A modal window that nobody answers waits for a user who never comes: the
// test would hang where it should fail. The watch looks at the active modal
// window while the event loop turns, in a dialog's own loop too; one that
// stays up past its patience is closed, and the test fails naming it, by its
// title and class. A window waiting for the user has a short patience; one
// the program works in and closes itself when its worker ends (a connect, a
// retrieval), or one the test says it answers, a long one that starts again
// whenever the window shows progress (a label's text or a progress bar's
// value changes): a worker on a slow machine is slow, not hung.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace pelagon::testing {

// The windows a recorder operation shows while it works: the program closes
// each when its worker ends.
inline bool ProgramWorkingWindow(const QWidget &window)
{
    static const QStringList titles{QStringLiteral("Connecting and Retrieving ID"),
                                    QStringLiteral("Retrieve Data from Recorder"),
                                    QStringLiteral("Start New Measurement Sequence"),
                                    QStringLiteral("Please Wait !"),
                                    QStringLiteral("Sleep Mode"),
                                    QStringLiteral("Erase Total Flash in Sarvo-F "),
                                    QStringLiteral("Restore Recorder Backup Data ")};
    return titles.contains(window.windowTitle());
}

// A window as a failure names it: its title in quotes and its class.
inline QString DescribeWindow(const QWidget &window)
{
    return u'"' + window.windowTitle() + QStringLiteral("\" (") +
           QString::fromLatin1(window.metaObject()->className()) + u')';
}

class TModalWatch {
public:
    // Patience in turns of the watch's timer, which turns at most every
    // TurnMs: a busy machine turns it slower and so waits longer, never less.
    static constexpr int TurnMs = 100;
    static constexpr int WaitingTurns = 50;   // 5 s on an idle machine
    // Far above a download's whole length under the sanitizers on a
    // loaded machine, which the window shows no progress of: under the load
    // HangDeadline names a working window went at most 120 turns unchanged.
    static constexpr int WorkingTurns = 4800; // 8 min without progress

    TModalWatch()
    {
        timer_.setInterval(TurnMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Turn(); });
        timer_.start();
    }
    TModalWatch(const TModalWatch &) = delete;
    TModalWatch &operator=(const TModalWatch &) = delete;

    // The windows the test answers itself, however long that takes.
    void SetAnswered(std::function<bool(const QWidget &)> answered) { answered_ = std::move(answered); }

    // Every window closed so far, as DescribeWindow names it.
    const QStringList &Closed() const { return closed_; }

private:
    void Turn()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal != current_) {
            current_ = modal;
            turns_ = 0;
            face_.clear();
            return;
        }
        if (!modal)
            return;
        const bool waitsForUser = !ProgramWorkingWindow(*modal) && !(answered_ && answered_(*modal));
        if (!waitsForUser) {
            QString face = Face(*modal);
            if (face != face_) {
                face_ = std::move(face);
                turns_ = 0;
            }
        }
        if (++turns_ < (waitsForUser ? WaitingTurns : WorkingTurns))
            return;
        turns_ = 0;
        const QString name = DescribeWindow(*modal);
        closed_.append(name);
        if (waitsForUser)
            ADD_FAILURE() << "a window waited for the user, which the test does not answer: " << name.toStdString()
                          << "; closed after " << WaitingTurns * TurnMs / 1000 << " s";
        else
            ADD_FAILURE() << "a window the program works in stayed up for " << WorkingTurns * TurnMs / 1000
                          << " s without progress: " << name.toStdString() << "; closed";
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }

    // What the window shows of its progress: its labels and progress bars.
    static QString Face(const QWidget &window)
    {
        QString face;
        for (const QLabel *label : window.findChildren<QLabel *>())
            face += label->text() + u'\n';
        for (const QProgressBar *bar : window.findChildren<QProgressBar *>())
            face += QString::number(bar->value()) + u'\n';
        return face;
    }

    QTimer timer_;
    QPointer<QWidget> current_;
    QString face_;
    int turns_ = 0;
    std::function<bool(const QWidget &)> answered_;
    QStringList closed_;
};

} // namespace pelagon::testing
