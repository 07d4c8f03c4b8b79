/*
 * Implements the link's interruptible wait: Wait blocks on one wake event through the clock, Stop
 * signals that event and counts stops under a lock, and the take-back calls reset the flag and
 * event so that a Stop meant for a job's own wait leaves later waits unaffected.
 */
#include "link/device/link_delay.h"

#include <utility>

namespace pelagon {

// A null clock gets the real clock.
TDelay::TDelay(std::shared_ptr<TLinkClock> clock)
    : clock_(clock ? std::move(clock) : std::make_shared<TRealClock>())
{
}

bool TDelay::Wait(int ms, bool force)
{
    // A skipped wait is not reported to the observer.
    if (!force && usbActive_.load())
        return false;
    {
        std::lock_guard guard(observerLock_);
        if (observer_)
            observer_(ms, force);
    }
    // No time passes; the result only says whether a Stop is pending.
    if (ms <= 0)
        return event_.IsSignalled();
    return clock_->WaitFor(event_, ms);
}

void TDelay::Stop()
{
    std::lock_guard guard(stopLock_);
    // While shut or taken, a Stop neither sets the flag, nor counts, nor signals.
    if (stopShut_ || stopsTaken_)
        return;
    stopped_.store(true);
    stops_.fetch_add(1);
    event_.Signal();
}

void TDelay::ShutStop()
{
    std::lock_guard guard(stopLock_);
    stopShut_ = true;
}

void TDelay::OpenStop()
{
    std::lock_guard guard(stopLock_);
    stopShut_ = false;
}

bool TDelay::TakeStopSince(unsigned count)
{
    // Under the Stop's lock: a Stop is taken back whole or not at all.
    std::lock_guard guard(stopLock_);
    // An unchanged count means no Stop came after count was taken.
    if (stops_.load() == count)
        return false;
    stopped_.store(false);
    event_.Reset();
    return true;
}

void TDelay::TakeStopsUntilTold(unsigned count)
{
    // Under the Stop's lock: no Stop falls between the taking back and the
    // taking.
    std::lock_guard guard(stopLock_);
    // For example, with count 3 and four Stops so far, the flag and event are reset; from then on
    // stopsTaken_ makes each Stop return at once.
    if (stops_.load() != count) {
        stopped_.store(false);
        event_.Reset();
    }
    stopsTaken_ = true;
}

void TDelay::KeepStops()
{
    std::lock_guard guard(stopLock_);
    stopsTaken_ = false;
}

void TDelay::ResetEvent()
{
    event_.Reset();
}

TDelay::TWaitObserver TDelay::SetWaitObserver(TWaitObserver observer)
{
    std::lock_guard guard(observerLock_);
    std::swap(observer_, observer);
    return observer;
}

} // namespace pelagon
