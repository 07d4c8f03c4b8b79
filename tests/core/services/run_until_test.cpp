#include "support/run_until.h"

#include "test_application.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMetaObject>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace pelagon {
namespace {

// A wait of the tests, on the GUI thread's loop or on a thread without one,
// for what another party does: a queued call, or another thread.
struct TWaitCase {
    std::string Name;
    std::function<testing::TWaited(const std::function<bool()> &, std::string, int)> Wait;
    // What makes done answer true, started before the wait; none when it never does.
    std::function<void(std::atomic<bool> &)> Comes;
    // The failure's words; empty when the wait passes.
    std::string Failure;
    // Short only where nothing ever comes.
    int MaxMs = test::HangDeadlineMs;
};

void QueuedCall(std::atomic<bool> &done)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&done] { done = true; }, Qt::QueuedConnection);
}

std::vector<TWaitCase> WaitCases()
{
    const auto run = [](const std::function<bool()> &done, std::string awaited, int maxMs) {
        return testing::RunUntil(done, std::move(awaited), maxMs);
    };
    const auto wait = [](const std::function<bool()> &done, std::string awaited, int maxMs) {
        return testing::WaitUntil(done, std::move(awaited), maxMs);
    };
    const auto otherThread = [](std::atomic<bool> &done) { std::thread([&done] { done = true; }).detach(); };
    const std::string failure = "the wait for the recorder's answer reached its deadline (0.2 s)";
    return {
        // The loop runs, or the queued call would never come.
        {"RunUntilAQueuedCall", run, QueuedCall, ""},
        {"RunUntilAnotherThread", run, otherThread, ""},
        {"RunUntilNothing", run, nullptr, failure, 200},
        {"WaitUntilAnotherThread", wait, otherThread, ""},
        {"WaitUntilNothing", wait, nullptr, failure, 200},
    };
}

TEST(RunUntil, PassesWhenDoneComesAndFailsAtItsDeadlineNamingWhatItAwaited)
{
    test::ScopedCoreApplication application;
    for (const TWaitCase &c : WaitCases()) {
        SCOPED_TRACE(c.Name);
        // Static: a thread that outlives a failed case still finds it.
        static std::atomic<bool> done;
        done = false;
        if (c.Comes)
            c.Comes(done);
        QElapsedTimer waited;
        waited.start();
        const ::testing::AssertionResult result = c.Wait([] { return done.load(); }, "the recorder's answer", c.MaxMs);
        EXPECT_EQ(static_cast<bool>(result), c.Failure.empty()) << result.message();
        if (!c.Failure.empty()) {
            EXPECT_EQ(result.message(), c.Failure);
            // Nothing came, so it waited its whole deadline.
            EXPECT_GE(waited.elapsed(), c.MaxMs);
        }
        // The queued call of a failed case runs here, not in the next.
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace pelagon
