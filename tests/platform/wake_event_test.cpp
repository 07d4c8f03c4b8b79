/*
 * Checks WakeEvent as a level flag that Signal raises and Reset lowers: reading it does not clear
 * it, repeated signals collapse into one, and its descriptor turns readable for poll when another
 * thread signals.
 */
#include "platform/wake_event.h"

#include <gtest/gtest.h>

#include <thread>

#include <poll.h>

using pelagon::WakeEvent;

TEST(WakeEvent, StaysSignalledUntilReset)
{
    WakeEvent wake;
    EXPECT_FALSE(wake.IsSignalled());
    wake.Signal();
    EXPECT_TRUE(wake.IsSignalled());
    EXPECT_TRUE(wake.IsSignalled());
    wake.Reset();
    EXPECT_FALSE(wake.IsSignalled());
}

TEST(WakeEvent, OneResetClearsSeveralSignals)
{
    WakeEvent wake;
    wake.Signal();
    wake.Signal();
    wake.Signal();
    wake.Reset();
    EXPECT_FALSE(wake.IsSignalled());
    wake.Reset();
    EXPECT_FALSE(wake.IsSignalled());
}

TEST(WakeEvent, SignalFromAnotherThreadEndsAPoll)
{
    WakeEvent wake;
    std::thread signaller([&] { wake.Signal(); });
    pollfd entry{wake.Fd(), POLLIN, 0};
    // The 30 s timeout only bounds a hang; a result of 1 means the descriptor, not the timeout,
    // ended the wait, whichever of the two threads ran first.
    const int ready = poll(&entry, 1, 30000);
    signaller.join();
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(entry.revents & POLLIN);
}
