#include "platform/wake_event.h"

#include <cerrno>
#include <cstdint>
#include <system_error>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace pelagon {

WakeEvent::WakeEvent() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (fd_ < 0)
        throw std::system_error(errno, std::generic_category(), "Cannot create a wake-up event");
}

WakeEvent::~WakeEvent()
{
    close(fd_);
}

void WakeEvent::Signal()
{
    const std::uint64_t one = 1;
    // Fails only when the counter is about to overflow, which leaves it
    // signalled anyway.
    while (write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void WakeEvent::Reset()
{
    std::uint64_t count = 0;
    // One read takes the whole counter back to zero; EAGAIN means it already was.
    while (read(fd_, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

bool WakeEvent::IsSignalled() const
{
    pollfd entry{fd_, POLLIN, 0};
    int ready;
    do {
        ready = poll(&entry, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (entry.revents & POLLIN) != 0;
}

} // namespace pelagon
