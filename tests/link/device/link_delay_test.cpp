#include "link/device/link_delay.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

namespace pelagon {
namespace {

TEST(LinkDelay, WaitOnTheVirtualClockPassesItsTimeAtOnce)
{
    auto clock = std::make_shared<TVirtualClock>();
    TDelay delay(clock);
    EXPECT_FALSE(delay.Wait(500));
    EXPECT_FALSE(delay.Wait(50, true));
    EXPECT_EQ(clock->NowMs(), 550);
}

TEST(LinkDelay, UsbSkipsUnforcedWaitsOnly)
{
    auto clock = std::make_shared<TVirtualClock>();
    TDelay delay(clock);
    delay.SetUsbActive(true);
    delay.Wait(500);
    EXPECT_EQ(clock->NowMs(), 0);
    delay.Wait(300, true);
    EXPECT_EQ(clock->NowMs(), 300);
    delay.SetUsbActive(false);
    delay.Wait(200);
    EXPECT_EQ(clock->NowMs(), 500);
}

TEST(LinkDelay, AfterStopEveryWaitReturnsAtOnceUntilResetEvent)
{
    auto clock = std::make_shared<TVirtualClock>();
    TDelay delay(clock);
    delay.Stop();
    EXPECT_TRUE(delay.Stopped());
    EXPECT_TRUE(delay.Wait(1000));
    EXPECT_TRUE(delay.Wait(1000, true));
    EXPECT_EQ(clock->NowMs(), 0);

    delay.ResetEvent();
    EXPECT_FALSE(delay.Wait(1000));
    EXPECT_EQ(clock->NowMs(), 1000);
    EXPECT_TRUE(delay.Stopped()) << "the operation that starts a new connection clears the flag";
    delay.ClearStopped();
    EXPECT_FALSE(delay.Stopped());
}

// Once stopping is shut (the part of an operation that must not be broken
// off has begun) a Stop changes nothing; one that came before still counts.
TEST(LinkDelay, AStopWhileStoppingIsShutDoesNothing)
{
    auto clock = std::make_shared<TVirtualClock>();
    TDelay delay(clock);
    delay.ShutStop();
    delay.Stop();
    EXPECT_FALSE(delay.Stopped());
    EXPECT_FALSE(delay.Wait(1000));
    EXPECT_EQ(clock->NowMs(), 1000);

    delay.OpenStop();
    delay.Stop();
    EXPECT_TRUE(delay.Stopped());
    delay.ShutStop();
    EXPECT_TRUE(delay.Stopped()) << "a stop that came in time is kept";
    delay.ClearStopped();
    delay.ResetEvent();
    delay.OpenStop();
}

// A wait of its own (for a held folder) takes back a Stop that came after it
// began, and only such a one: later waits run their time, and the flag that
// would end the next exchange is gone.
TEST(LinkDelay, AStopTakenBackSinceACountLeavesTheLinkAsIfItNeverCame)
{
    auto clock = std::make_shared<TVirtualClock>();
    TDelay delay(clock);
    delay.Stop();
    delay.ClearStopped();
    delay.ResetEvent();
    const unsigned since = delay.StopCount();
    EXPECT_FALSE(delay.TakeStopSince(since)) << "a Stop before the count is not the wait's";

    delay.Stop();
    EXPECT_TRUE(delay.TakeStopSince(since));
    EXPECT_FALSE(delay.Stopped());
    EXPECT_FALSE(delay.Wait(1000));
    EXPECT_EQ(clock->NowMs(), 1000);
    EXPECT_EQ(delay.StopCount(), since + 1) << "the count goes on";
}

// A wait of the job's own that gave up takes every Stop until its refusal
// has been told: those before it (since its count) and those that come
// meanwhile, however many; the Stops after are the link's again.
TEST(LinkDelay, StopsUntilAGivenUpWaitIsToldAreTakenAndLaterOnesCount)
{
    auto clock = std::make_shared<TVirtualClock>();
    TDelay delay(clock);
    const unsigned since = delay.StopCount();
    delay.Stop();
    delay.TakeStopsUntilTold(since);
    EXPECT_FALSE(delay.Stopped()) << "the Stop since the count was the wait's";
    for (int press = 0; press < 2; ++press)
        delay.Stop();
    EXPECT_FALSE(delay.Stopped()) << "a Stop before the refusal is told was the wait's";
    EXPECT_FALSE(delay.Wait(1000));
    EXPECT_EQ(clock->NowMs(), 1000);

    delay.KeepStops();
    delay.Stop();
    EXPECT_TRUE(delay.Stopped()) << "a Stop after the refusal was told stops the link";
    EXPECT_TRUE(delay.Wait(1000));
    EXPECT_EQ(clock->NowMs(), 1000);
}

TEST(LinkDelay, StopFromAnotherThreadEndsARunningRealWait)
{
    TDelay delay; // real clock
    std::promise<void> started;
    auto woken = std::async(std::launch::async, [&] {
        started.set_value();
        return delay.Wait(600000);
    });
    started.get_future().wait();
    delay.Stop();
    EXPECT_TRUE(woken.get());
}

TEST(LinkDelay, ShortRealWaitRunsOut)
{
    TDelay delay;
    EXPECT_FALSE(delay.Wait(2));
    EXPECT_FALSE(delay.Wait(0));
}

TEST(LinkDelay, ObserverSeesEveryWaitThatIsNotSkipped)
{
    TDelay delay(std::make_shared<TVirtualClock>());
    std::vector<std::pair<int, bool>> seen;
    delay.SetWaitObserver([&](int ms, bool force) { seen.emplace_back(ms, force); });
    delay.Wait(10);
    delay.SetUsbActive(true);
    delay.Wait(20);
    delay.Wait(30, true);
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{10, false}, {30, true}}));
}

} // namespace
} // namespace pelagon
