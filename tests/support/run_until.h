#pragma once

#include "support/hang_deadline.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>

#include <functional>

namespace pelagon::testing {

// Lets the program run (timers, queued calls from workers, another thread's
// progress) until done answers true or the given real time has passed; false
// then. The default is a deadline only a hang reaches, so a busy machine
// slows the test down but never fails it.
inline bool RunUntil(const std::function<bool()> &done, int maxMs = test::HangDeadlineMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > maxMs)
            return false;
        if (QCoreApplication::instance()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // Outside any event loop a deleteLater waits for this.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QThread::msleep(2);
    }
    return true;
}

// The same for a thread without an event loop of its own (a worker of the
// test, or a test that runs none): checks done every millisecond until it
// answers true or the given real time has passed; false then.
inline bool WaitUntil(const std::function<bool()> &done, int maxMs = test::HangDeadlineMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > maxMs)
            return false;
        QThread::msleep(1);
    }
    return true;
}

} // namespace pelagon::testing
