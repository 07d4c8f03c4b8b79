#pragma once

#include "platform/wake_event.h"

#include <atomic>
#include <cstdint>

namespace pelagon {

// The time base of the link's pauses. The program runs on the real clock;
// tests run on a virtual one, so that power-on waits, wake pulses and retry
// pauses take no real time.
class TLinkClock {
public:
    virtual ~TLinkClock() = default;

    virtual std::int64_t NowMs() const = 0;
    // Lets ms milliseconds pass, or less when wake is (or becomes) signalled;
    // true when the wait ended because of wake.
    virtual bool WaitFor(const WakeEvent &wake, int ms) = 0;
};

class TRealClock final : public TLinkClock {
public:
    std::int64_t NowMs() const override;
    bool WaitFor(const WakeEvent &wake, int ms) override;
};

// Time moves only when someone waits: a wait that is not cut short by its
// event advances the clock by its full length at once.
class TVirtualClock final : public TLinkClock {
public:
    explicit TVirtualClock(std::int64_t startMs = 0) : now_(startMs) {}

    std::int64_t NowMs() const override { return now_.load(); }
    bool WaitFor(const WakeEvent &wake, int ms) override;
    void Advance(std::int64_t ms);

private:
    std::atomic<std::int64_t> now_;
};

} // namespace pelagon
