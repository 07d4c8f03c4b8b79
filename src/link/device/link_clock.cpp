/*
 * Implements the two link clocks: the real one reads the steady clock and sleeps by polling the
 * wake event's descriptor until a deadline, while the virtual one only moves its counter when a
 * wait is not cut short.
 */
#include "link/device/link_clock.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

namespace pelagon {

std::int64_t TRealClock::NowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool TRealClock::WaitFor(const WakeEvent &wake, int ms)
{
    // A negative or zero ms gives a deadline of now, so the event is checked once and the wait
    // then returns false.
    const std::int64_t deadline = NowMs() + (ms > 0 ? ms : 0);
    while (true) {
        if (wake.IsSignalled())
            return true;
        const std::int64_t left = deadline - NowMs();
        if (left <= 0)
            return false;
        pollfd p{wake.Fd(), POLLIN, 0};
        // An early return from poll, a signal or EINTR simply loops, so the event and the time
        // left are checked again.
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR)
            return wake.IsSignalled();
    }
}

bool TVirtualClock::WaitFor(const WakeEvent &wake, int ms)
{
    if (wake.IsSignalled())
        return true;
    Advance(ms);
    return false;
}

void TVirtualClock::Advance(std::int64_t ms)
{
    if (ms > 0)
        now_ += ms;
}

} // namespace pelagon
