#pragma once

#include "link/device/link_clock.h"

#include <functional>

namespace pelagon::testing {

// The link's virtual clock that tells a listener of every pause it lets
// pass, so that a software recorder on a pseudo-terminal, which lives on the
// real clock, can hear the silence the program keeps on the virtual one.
class TToldVirtualClock final : public TLinkClock {
public:
    // Set before the program runs; the listener is called on the thread that
    // waited, after the clock moved on.
    void SetListener(std::function<void(int ms)> listener) { listener_ = std::move(listener); }

    std::int64_t NowMs() const override { return clock_.NowMs(); }
    bool WaitFor(const WakeEvent &wake, int ms) override
    {
        if (clock_.WaitFor(wake, ms))
            return true;
        if (listener_ && ms > 0)
            listener_(ms);
        return false;
    }

private:
    TVirtualClock clock_;
    std::function<void(int ms)> listener_;
};

} // namespace pelagon::testing
