/*
 * Tests TOnlineWorker, which runs one posted job at a time off the receiver's thread and hands the
 * job's result back on the receiver's thread as an optional. Post returns false while a job runs
 * and after Stop; Stop waits for the running job to finish and drops any hand-back still queued. A
 * job that throws hands back nullopt, is reported once in a box and in the log, and leaves the
 * worker free for the next job. An exception from a hand-back is reported the same way, without
 * leaving the event loop.
 */
#include "charts/online/online_worker.h"

#include "core/test_application.h"
#include "core/util/kelvara_utils.h"
#include "support/run_until.h"
#include "support/scoped_title.h"
#include "support/told_once.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <stdexcept>

namespace pelagon {
namespace {

// The receiver lives on the test thread, which is where every hand-back is expected to run.
class OnlineWorkerTest : public ::testing::Test {
protected:
    test::ScopedCoreApplication application;
    const test::ScopedApplicationTitle title{QStringLiteral("Pelagon 4.00")};
    QObject receiver;
};

TEST_F(OnlineWorkerTest, RunsTheJobOffTheReceiversThreadAndHandsItsResultBackThere)
{
    TOnlineWorker worker(receiver);
    // Atomic, since the job writes it on the worker's thread and the test reads it on its own.
    std::atomic<QThread *> jobThread = nullptr;
    QThread *handBackThread = nullptr;
    // The outer optional records whether the hand-back ran at all; the inner one is what it
    // received.
    std::optional<std::optional<int>> handedBack;
    ASSERT_TRUE(worker.Post(
        [&] {
            jobThread = QThread::currentThread();
            return 42;
        },
        [&](std::optional<int> result) {
            handBackThread = QThread::currentThread();
            handedBack = result;
        }));
    // The hand-back is delivered on this thread, so the wait has to let queued events run.
    ASSERT_TRUE(pelagon::testing::RunUntil([&] { return handedBack.has_value(); }, "the result's hand-back"));
    EXPECT_EQ(*handedBack, std::optional<int>(42));
    EXPECT_NE(jobThread.load(), receiver.thread());
    EXPECT_EQ(handBackThread, receiver.thread());
}

TEST_F(OnlineWorkerTest, RefusesASecondJobWhileOneRunsAndFinishesItOnStop)
{
    TOnlineWorker worker(receiver);
    std::atomic<bool> started = false;
    std::atomic<bool> released = false;
    std::atomic<bool> finished = false;
    bool handedBack = false;
    ASSERT_TRUE(worker.Post(
        [&] {
            started = true;
            // The job blocks on the worker's thread until the test releases it, so it is certainly
            // still running when the second Post comes.
            EXPECT_TRUE(pelagon::testing::WaitUntil([&] { return released.load(); }, "the job's release"));
            finished = true;
            return true;
        },
        [&](std::optional<bool>) { handedBack = true; }));
    // Refused, because the first job is still running.
    EXPECT_FALSE(worker.Post([] { return true; }, [](std::optional<bool>) {}));
    ASSERT_TRUE(pelagon::testing::WaitUntil([&] { return started.load(); }, "the job's start"));
    released = true;
    // The job is released before Stop, which waits for it to finish; without the release, Stop
    // would wait on a job that never ends.
    worker.Stop();
    EXPECT_TRUE(finished) << "a running exchange is never cut";
    // After Stop the worker takes no job, even though it is now idle.
    EXPECT_FALSE(worker.Post([] { return true; }, [](std::optional<bool>) {}));
    // The job's hand-back was queued before Stop returned: it is dropped.
    QCoreApplication::sendPostedEvents();
    // The hand-back was queued before Stop returned, yet it never runs, even once the posted
    // events are delivered.
    EXPECT_FALSE(handedBack) << "a hand-back ran after Stop";
}

// A job that throws: told once, in a box under the program's title and the
// log, in the same words; its hand-back runs with nothing, and the worker
// takes the next job.
TEST_F(OnlineWorkerTest, AJobThatThrowsIsToldOnceAndHandsBackNothing)
{
    test::LoggedBoxes logged;
    TOnlineWorker worker(receiver);
    std::optional<std::optional<int>> handedBack;
    ASSERT_TRUE(worker.Post([]() -> int { throw std::out_of_range("register 45 is beyond the image (40 bytes)"); },
                            [&](std::optional<int> result) { handedBack = result; }));
    ASSERT_TRUE(
        pelagon::testing::RunUntil([&] { return handedBack.has_value(); }, "the hand-back of the job that threw"));
    // nullopt, rather than a value, marks a job that threw.
    EXPECT_EQ(*handedBack, std::nullopt);
    EXPECT_TRUE(test::ToldOnceAsError(logged, QStringLiteral("register 45 is beyond the image (40 bytes)"),
                                      QStringLiteral("Pelagon 4.00"),
                                      QStringLiteral("Online measurement: register 45 is beyond the image (40 bytes)")));

    handedBack.reset();
    // Free by the time its hand-back runs, so that a run's next poll, posted
    // from there, is never refused.
    ASSERT_TRUE(worker.Post([] { return 7; }, [&](std::optional<int> result) { handedBack = result; }))
        << "the worker took no job after the one that threw";
    ASSERT_TRUE(pelagon::testing::RunUntil([&] { return handedBack.has_value(); }, "the next job's hand-back"));
    EXPECT_EQ(*handedBack, std::optional<int>(7));
    // The second job added no box; only the throw was reported.
    EXPECT_EQ(logged.Boxes().size(), 1u);
}

// What a hand-back throws is told too, and does not leave the event loop.
TEST_F(OnlineWorkerTest, AHandBackThatThrowsIsTold)
{
    test::LoggedBoxes logged;
    TOnlineWorker worker(receiver);
    // The job succeeds and only its hand-back throws, so the error text comes from EKelvaraError
    // and not from the worker's job guard.
    ASSERT_TRUE(worker.Post([] { return 1; }, [](std::optional<int>) {
        throw EKelvaraError(QStringLiteral("Cannot write /data/TslB57/1TslB57.ONL"));
    }));
    EXPECT_TRUE(test::ToldOnceAsError(logged, QStringLiteral("Cannot write /data/TslB57/1TslB57.ONL"),
                                      QStringLiteral("Pelagon 4.00"),
                                      QStringLiteral("Online measurement: Cannot write /data/TslB57/1TslB57.ONL")));
}

} // namespace
} // namespace pelagon
