#pragma once

// A modal window that nobody answers waits for a user who never comes: the
// test would hang where it should fail. The watch looks at the active modal
// window while the event loop turns, in a dialog's own loop too; one that
// stays up past its patience is closed, and the test fails naming it, by its
// title and class. A window waiting for the user has a short patience; one
// the program works in and closes itself when its worker ends (a connect, a
// retrieval), or one the test says it answers, a long one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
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
    static constexpr int WorkingTurns = 1200; // 2 min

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
            return;
        }
        if (!modal)
            return;
        const bool waitsForUser = !ProgramWorkingWindow(*modal) && !(answered_ && answered_(*modal));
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
                          << " s: " << name.toStdString() << "; closed";
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }

    QTimer timer_;
    QPointer<QWidget> current_;
    int turns_ = 0;
    std::function<bool(const QWidget &)> answered_;
    QStringList closed_;
};

} // namespace pelagon::testing
