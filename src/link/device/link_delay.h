#pragma once

#include "link/device/link_clock.h"
#include "platform/wake_event.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace pelagon {

// The interruptible wait of the link. Stop, called from the GUI thread's
// Cancel button, ends the current wait and the current port read at once and
// makes every later one return at once until ResetEvent; the stop flag itself
// stays set until the next operation clears it, so the exchange that finds it
// ends with "Esc activation".
class TDelay {
public:
    // Reported for every wait that is not skipped: its length and whether it
    // was forced.
    using TWaitObserver = std::function<void(int ms, bool force)>;

    explicit TDelay(std::shared_ptr<TLinkClock> clock = std::make_shared<TRealClock>());

    // Waits ms milliseconds, less when stopped. While a USB device is held an
    // unforced wait returns at once. True when the wait was cut short.
    bool Wait(int ms, bool force = false);
    // Does nothing while stopping is shut (ShutStop).
    void Stop();
    // From here on Stop does nothing until OpenStop: the part of an operation
    // that must not be broken off has begun. A Stop that came before still
    // counts (Stopped).
    void ShutStop();
    void OpenStop();
    // Later waits run their full time again; the stop flag is kept.
    void ResetEvent();
    bool Stopped() const { return stopped_.load(); }
    void ClearStopped() { stopped_.store(false); }
    // How many Stops have counted: a wait that must see a Stop that came
    // after it began (the flag may be set from before) compares two counts.
    unsigned StopCount() const { return stops_.load(); }
    // A wait of the job's own that no exchange is part of (a wait for a
    // folder) ends on a Stop that came after count was taken, and that Stop
    // was for it alone: the flag and the event go, so the link's later
    // waits and exchanges run as if it never came. True when one came.
    bool TakeStopSince(unsigned count);
    // Such a wait gave up, and what it says is not told yet (a box): a Stop
    // made until then was for the wait as well, however many. Takes back the
    // Stops since count, and from here until KeepStops takes each Stop as
    // it comes; the Stops after that are the link's again.
    void TakeStopsUntilTold(unsigned count);
    void KeepStops();

    // Set by the link object while a USB device is held.
    void SetUsbActive(bool active) { usbActive_.store(active); }

    const WakeEvent &Event() const { return event_; }
    TLinkClock &Clock() const { return *clock_; }
    const std::shared_ptr<TLinkClock> &SharedClock() const { return clock_; }

    // Replaces the observer (tests); returns the previous one.
    TWaitObserver SetWaitObserver(TWaitObserver observer);

private:
    std::shared_ptr<TLinkClock> clock_;
    WakeEvent event_;
    std::atomic<bool> stopped_{false};
    std::atomic<unsigned> stops_{0};
    // Stop and ShutStop take it, so no Stop lands after ShutStop returned.
    std::mutex stopLock_;
    bool stopShut_ = false;
    // Between TakeStopsUntilTold and KeepStops.
    bool stopsTaken_ = false;
    std::atomic<bool> usbActive_{false};
    std::mutex observerLock_;
    TWaitObserver observer_;
};

} // namespace pelagon
