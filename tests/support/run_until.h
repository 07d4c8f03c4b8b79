#pragma once

#include "support/hang_deadline.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QString>
#include <QThread>

#include <functional>
#include <string>
#include <utility>

namespace pelagon::testing {

// What a wait came to. It can only be handed to EXPECT_TRUE or ASSERT_TRUE
// (or taken as a ::testing::AssertionResult), never dropped (the tests build
// with dropped results as errors) nor read as a plain bool, so a wait that
// reached its deadline always fails its test, naming what it waited for.
class [[nodiscard("a wait that reaches its deadline must fail the test: EXPECT_TRUE or ASSERT_TRUE it")]] TWaited {
public:
    TWaited(bool came, std::string awaited, int maxMs) : came_(came), awaited_(std::move(awaited)), maxMs_(maxMs) {}

    operator ::testing::AssertionResult() const
    {
        if (came_)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the wait for " << awaited_ << " reached its deadline ("
                                             << QString::number(maxMs_ / 1000.0, 'f', 1).toStdString() << " s)";
    }

private:
    bool came_;
    std::string awaited_;
    int maxMs_;
};

// Lets the program run (timers, queued calls from workers, another thread's
// progress) until done answers true, or fails naming awaited (what done
// waits for, "the recorder's answer") once the given real time has passed.
// The default is a deadline only a hang reaches, so a busy machine slows
// the test down but never fails it.
inline TWaited RunUntil(const std::function<bool()> &done, std::string awaited, int maxMs = test::HangDeadlineMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > maxMs)
            return {false, std::move(awaited), maxMs};
        if (QCoreApplication::instance()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // Outside any event loop a deleteLater waits for this.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QThread::msleep(2);
    }
    return {true, std::move(awaited), maxMs};
}

// The same for a thread without an event loop of its own (a worker of the
// test, or a test that runs none): checks done every millisecond.
inline TWaited WaitUntil(const std::function<bool()> &done, std::string awaited, int maxMs = test::HangDeadlineMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > maxMs)
            return {false, std::move(awaited), maxMs};
        QThread::msleep(1);
    }
    return {true, std::move(awaited), maxMs};
}

} // namespace pelagon::testing
