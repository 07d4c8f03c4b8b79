// Placeholder until the termios port lands: a working wake event and a port
// that cannot be opened.
#include "platform/serial_port.h"
#include "platform/wake_event.h"

#include <sys/eventfd.h>
#include <poll.h>
#include <unistd.h>

namespace pelagon {

// The counter starts at 0 and is non-blocking, so the draining loop in Reset stops instead of
// blocking; fd_ is negative if eventfd failed.
WakeEvent::WakeEvent() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeEvent::~WakeEvent()
{
    if (fd_ >= 0)
        close(fd_);
}

void WakeEvent::Signal()
{
    // Adds 1 to the counter; a failed write is ignored.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(fd_, &one, sizeof one);
}

void WakeEvent::Reset()
{
    std::uint64_t value = 0;
    // A non-blocking eventfd read returns the whole counter and sets it to 0; the loop ends at the
    // first read that fails because the counter is 0.
    while (read(fd_, &value, sizeof value) > 0) {
    }
}

bool WakeEvent::IsSignalled() const
{
    // A zero-timeout poll sees a non-zero counter as readable without taking it; a failed poll
    // counts as not signalled.
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

// Returned so that a wait can poll it alongside the port's descriptor.
int WakeEvent::Fd() const { return fd_; }

bool SerialPort::Open(const QString &, int) { return false; }
void SerialPort::Close() {}
bool SerialPort::IsOpen() const { return false; }
QString SerialPort::DevicePath() const { return path_; }
bool SerialPort::SetBaudRate(int) { return false; }
int SerialPort::BaudRate() const { return baudRate_; }
bool SerialPort::SetDtr(bool) { return false; }
bool SerialPort::SetRts(bool) { return false; }
bool SerialPort::Dtr() const { return false; }
bool SerialPort::Rts() const { return false; }
bool SerialPort::Purge() { return false; }
SerialReadResult SerialPort::Read(uint8_t *, size_t, int, int, const WakeEvent *) { return {SerialResult::Error, 0}; }
SerialReadResult SerialPort::Write(const uint8_t *, size_t, int, const WakeEvent *) { return {SerialResult::Error, 0}; }
QString SerialPort::ErrorText() const { return QStringLiteral("serial ports are not available in this build"); }
QStringList SerialPort::AvailablePorts() { return {}; }

} // namespace pelagon
