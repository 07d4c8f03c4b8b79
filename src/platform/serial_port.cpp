/*
 * Drives a serial device through termios on a non-blocking descriptor. Open checks the rate
 * against the table, opens and locks the device, applies raw 8N1 settings and lowers DTR and RTS;
 * SetBaudRate later reapplies the same settings. Read and Write loop around WaitFor, which polls
 * the port together with an optional WakeEvent descriptor against a steady-clock deadline, so a
 * timeout, a wake-up or a lost line each ends the call with the bytes counted so far. Failures go
 * through Fail or Failed into errorText_, and FailureText words a disconnect the same way
 * whichever call sees it.
 */
#include "platform/serial_port.h"

#include "platform/file_writer.h"
#include "platform/line_use.h"
#include "platform/wake_event.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace pelagon {

namespace {

using Clock = std::chrono::steady_clock;

// Pairs a numeric rate with the termios speed constant it needs; the rates in the table are the
// only ones Open and SetBaudRate accept.
struct BaudEntry {
    int Rate;
    speed_t Speed;
};

constexpr std::array<BaudEntry, 7> BaudRates{{
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
}};

// Searches the table by Rate and returns null for a rate that is not there, which callers treat as
// unsupported.
const BaudEntry *FindBaud(int rate)
{
    const auto found = std::ranges::find(BaudRates, rate, &BaudEntry::Rate);
    return found == BaudRates.end() ? nullptr : &*found;
}

// Unix98 pty slaves have majors 136..143 and live under /dev/pts; nothing else
// is treated as a pseudo-terminal.
bool IsPseudoTerminal(int fd)
{
    struct stat status {};
    // A character device in the pty major range is recognised without a name lookup; anything else
    // is decided by the name ttyname_r reports.
    if (fstat(fd, &status) == 0 && S_ISCHR(status.st_mode)) {
        const unsigned majorNumber = major(status.st_rdev);
        if (majorNumber >= 136 && majorNumber <= 143)
            return true;
    }
    char name[256];
    return ttyname_r(fd, name, sizeof name) == 0 && std::strncmp(name, "/dev/pts/", 9) == 0;
}

// Milliseconds until deadline, rounded up so that poll never wakes early;
// 0 once it has passed.
int MillisecondsUntil(Clock::time_point deadline)
{
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    // Rounding up turns 1.2 ms left into 2, so poll never returns before the deadline; the result
    // is capped at one hour (3,600,000 ms) to stay inside an int.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<long long>(ms, 1000 * 60 * 60));
}

Clock::time_point DeadlineAfter(int ms)
{
    // A negative timeout counts as 0, so the deadline is now and the first poll does not block.
    return Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
}

enum class WaitOutcome { Ready, Timeout, Woken, Failed };

struct Waited {
    WaitOutcome Outcome;
    short Events;  // of the port, when Ready
    int Error = 0; // errno, when Failed
};

// Waits for events on the port or the wake-up, whichever comes first.
// events == 0 still reports a hang-up or error of the port.
Waited WaitFor(int fd, short events, int timeoutMs, const WakeEvent *wake)
{
    // The wake entry gets descriptor -1 when there is no wake event, and a count of 1 keeps poll
    // from looking at it at all.
    std::array<pollfd, 2> entries{{{fd, events, 0}, {wake ? wake->Fd() : -1, POLLIN, 0}}};
    const nfds_t count = wake ? 2 : 1;
    // The deadline is fixed once, so a poll retried after EINTR waits only for the time left, not
    // the whole timeout again.
    const Clock::time_point deadline = DeadlineAfter(timeoutMs);
    while (true) {
        const int ready = poll(entries.data(), count, MillisecondsUntil(deadline));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return {WaitOutcome::Failed, 0, errno};
        }
        // A wake-up is checked before the timeout and the port's events, so a signalled wake wins
        // even when the port is ready at the same moment.
        if (wake && (entries[1].revents & POLLIN))
            return {WaitOutcome::Woken, 0};
        if (ready == 0)
            return {WaitOutcome::Timeout, 0};
        // Ready may carry only POLLHUP, POLLERR or POLLNVAL; callers decide from Events whether
        // the port can be used.
        return {WaitOutcome::Ready, entries[0].revents};
    }
}

// poll reports these even when they were not asked for, which is why a wait with events 0 still
// notices a lost line.
constexpr short LostEvents = POLLHUP | POLLERR | POLLNVAL;

// error 0: the line was hung up without an error number.
QString FailureText(const QString &device, const char *action, int error)
{
    // EIO, ENXIO and ENODEV are worded like a hang-up, as a disconnect, rather than as a failed
    // call with the system's reason.
    if (error == 0 || error == EIO || error == ENXIO || error == ENODEV)
        return QStringLiteral("%1 was disconnected").arg(device);
    return QStringLiteral("%1 %2 failed: %3").arg(QLatin1String(action), device, SystemErrorText(error));
}

} // namespace

// Walks both strings in step: where both hold a digit, the whole digit runs are compared by value,
// and elsewhere character by character. Example: for ttyS2 and ttyS10 the runs "2" and "10" have
// lengths 1 and 2, so ttyS2 comes first.
bool SerialPort::PortPathLess(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            // Compare by value without converting: skip leading zeros, then
            // the longer run is larger, then digit by digit.
            qsizetype startA = i;
            qsizetype startB = j;
            // One digit is always kept, so "000" compares as "0", and "007" ties with "7", leaving
            // the decision to the rest of the strings.
            while (startA + 1 < endA && a[startA] == u'0')
                ++startA;
            while (startB + 1 < endB && b[startB] == u'0')
                ++startB;
            if (endA - startA != endB - startB)
                return endA - startA < endB - startB;
            // Runs of equal length without leading zeros compare by value when compared as text.
            const int order = QStringView(a).mid(startA, endA - startA).compare(QStringView(b).mid(startB, endB - startB));
            if (order != 0)
                return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // Once one string is used up, the one with less left is smaller; equal remainders (ttyS07
    // against ttyS7, both ended) fall back to plain comparison, so distinct paths never compare
    // equal, as std::sort needs.
    return a.size() - i < b.size() - j || (a.size() - i == b.size() - j && a < b);
}

SerialPort::SerialPort() = default;

SerialPort::~SerialPort()
{
    Close();
}

// Fail and Failed store the text and return the failing value, so a caller can return their result
// directly.
bool SerialPort::Fail(const QString &text)
{
    errorText_ = text;
    return false;
}

SerialReadResult SerialPort::Failed(std::size_t count, const QString &text)
{
    errorText_ = text;
    return {SerialResult::Error, count};
}

bool SerialPort::NotOpen()
{
    const QString name = devicePath_.isEmpty() ? QStringLiteral("The serial port") : devicePath_;
    return Fail(QStringLiteral("%1 is not open").arg(name));
}

bool SerialPort::Open(const QString &devicePath, int baudRate)
{
    Close();
    devicePath_ = devicePath;
    // The rate is checked before the device is opened, so an unsupported rate leaves no descriptor
    // behind; devicePath_ is already set, so the messages name the device.
    if (!FindBaud(baudRate))
        return Fail(QStringLiteral("Cannot open %1: %2 baud is not supported").arg(devicePath).arg(baudRate));

    const QByteArray path = devicePath.toLocal8Bit();
    // O_NOCTTY keeps the port from becoming the controlling terminal; O_NONBLOCK makes reads and
    // writes return EAGAIN instead of blocking, which leaves all waiting to poll.
    const int fd = open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(QStringLiteral("Cannot open %1: %2").arg(devicePath, SystemErrorText(errno)));
    if (!isatty(fd)) {
        // fd_ is not set yet, so Close would not see this descriptor; it is closed here.
        close(fd);
        return Fail(QStringLiteral("Cannot open %1: it is not a serial port").arg(devicePath));
    }
    // Another program opening the port afterwards gets "busy" instead of
    // sharing the recorder's bytes with us.
    ioctl(fd, TIOCEXCL);

    // ApplySettings reads fd_ and baudRate_, so both are set first; if it fails, Close drops the
    // descriptor and the setup error is kept as ErrorText.
    fd_ = fd;
    pseudoTerminal_ = IsPseudoTerminal(fd);
    baudRate_ = baudRate;
    if (!ApplySettings()) {
        const QString reason = errorText_;
        Close();
        return Fail(reason);
    }
    // The driver raises both lines on open; the program decides when the
    // recorder gets power.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd_, TIOCMBIC, &lines);
    dtr_ = false;
    rts_ = false;
    // Bytes queued in either direction before the port was set up are thrown away, so the first
    // Read sees only what arrives from now on.
    tcflush(fd_, TCIOFLUSH);
    errorText_.clear();
    return true;
}

bool SerialPort::ApplySettings()
{
    termios settings{};
    if (tcgetattr(fd_, &settings) != 0)
        return Fail(QStringLiteral("Cannot set up %1: %2").arg(devicePath_, SystemErrorText(errno)));
    // cfmakeraw turns off line editing, echo and character translation; the flags after it force 8
    // data bits, no parity, one stop bit and no hardware or software flow control, ignore carrier
    // detect and drop the modem lines on last close.
    cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD | HUPCL;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With VMIN 1 a non-blocking read without data fails with EAGAIN, so a
    // read that returns 0 can only mean the line was hung up.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    // Open and SetBaudRate check baudRate_ against the table before this runs, so the lookup finds
    // an entry.
    const speed_t speed = FindBaud(baudRate_)->Speed;
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
    if (tcsetattr(fd_, TCSANOW, &settings) != 0)
        return Fail(QStringLiteral("Cannot set up %1: %2").arg(devicePath_, SystemErrorText(errno)));
    return true;
}

void SerialPort::Close()
{
    if (fd_ < 0)
        return;
    // Once close() returns the descriptor is gone whatever it reports.
    close(fd_);
    fd_ = -1;
    pseudoTerminal_ = false;
}

bool SerialPort::SetBaudRate(int baudRate)
{
    if (!FindBaud(baudRate)) {
        const QString name = devicePath_.isEmpty() ? QStringLiteral("the serial port") : devicePath_;
        return Fail(QStringLiteral("%1 baud is not supported by %2").arg(baudRate).arg(name));
    }
    // The new rate is stored first because ApplySettings reads baudRate_; if applying it to an
    // open port fails, the old value is put back, so BaudRate() still names the rate the device
    // was last set to.
    const int previous = std::exchange(baudRate_, baudRate);
    if (fd_ >= 0 && !ApplySettings()) {
        baudRate_ = previous;
        return false;
    }
    return true;
}

bool SerialPort::SetLine(int line, bool on, bool &state, const char *name)
{
    if (fd_ < 0)
        return NotOpen();
    int bits = line;
    // On a pseudo-terminal the modem-line ioctl may fail; that failure is ignored, so the
    // requested state is still recorded.
    if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) != 0 && !pseudoTerminal_)
        return Fail(QStringLiteral("Cannot switch %1 %2 on %3: %4")
                        .arg(QLatin1String(name), on ? QStringLiteral("on") : QStringLiteral("off"), devicePath_,
                             SystemErrorText(errno)));
    state = on;
    return true;
}

bool SerialPort::SetDtr(bool on)
{
    return SetLine(TIOCM_DTR, on, dtr_, "DTR");
}

bool SerialPort::SetRts(bool on)
{
    return SetLine(TIOCM_RTS, on, rts_, "RTS");
}

bool SerialPort::Purge()
{
    if (fd_ < 0)
        return NotOpen();
    // Only stale input is dropped: bytes already written are part of an
    // exchange (the last acknowledge of a write gets no reply) and must still
    // reach the recorder when the next command purges at once.
    if (tcflush(fd_, TCIFLUSH) != 0)
        return Fail(QStringLiteral("Cannot clear the buffers of %1: %2").arg(devicePath_, SystemErrorText(errno)));
    return true;
}

std::optional<SerialLineErrorCounts> SerialPort::LineErrorCounts() const
{
    if (fd_ < 0)
        return std::nullopt;
    serial_icounter_struct counters{};
    int result;
    // TIOCGICOUNT is retried on EINTR; any other failure, such as a driver that keeps no counters,
    // yields nothing.
    do
        result = ioctl(fd_, TIOCGICOUNT, &counters);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        return std::nullopt;
    return SerialLineErrorCounts{static_cast<std::uint32_t>(counters.overrun),
                                 static_cast<std::uint32_t>(counters.buf_overrun)};
}

SerialReadResult SerialPort::Read(std::uint8_t *buffer, std::size_t count, int intervalMs, int totalMs,
                                  const WakeEvent *wake)
{
    if (fd_ < 0) {
        NotOpen();
        return {SerialResult::Error, 0};
    }
    if (count == 0)
        return {SerialResult::Ok, 0};
    // The use is reported before the wake check, so a call that a wake-up ends at once is still
    // reported.
    TellLineUse(TLineAccess::Read, devicePath_);
    if (wake && wake->IsSignalled())
        return {SerialResult::Woken, 0};
    // totalEnd bounds the whole call. end starts there and, after each chunk, moves to intervalMs
    // from now, but never past totalEnd. Example: intervalMs 50 and totalMs 1000 with bytes at 10
    // ms make end 60 ms, so silence after that times out at 60 ms, not 1000.
    const Clock::time_point totalEnd = DeadlineAfter(totalMs);
    Clock::time_point end = totalEnd;
    std::size_t received = 0;
    auto lost = [&](int error) {
        return Failed(received, FailureText(devicePath_, "Reading from", error));
    };
    while (received < count) {
        const Waited waited = WaitFor(fd_, POLLIN, MillisecondsUntil(end), wake);
        switch (waited.Outcome) {
        case WaitOutcome::Woken:
            return {SerialResult::Woken, received};
        case WaitOutcome::Timeout:
            return {SerialResult::Timeout, received};
        case WaitOutcome::Failed:
            return lost(waited.Error);
        case WaitOutcome::Ready:
            break;
        }
        if (waited.Events & POLLIN) {
            // read takes whatever is waiting, up to the space left, so one wake-up can bring in
            // several bytes.
            const ssize_t n = read(fd_, buffer + received, count - received);
            if (n > 0) {
                received += static_cast<std::size_t>(n);
                if (intervalMs > 0)
                    end = std::min(totalEnd, DeadlineAfter(intervalMs));
                continue;
            }
            if (n == 0)
                return lost(0);
            // EAGAIN after a POLLIN that had nothing to read, and EINTR, both go back to waiting.
            if (errno != EAGAIN && errno != EINTR)
                return lost(errno);
        }
        // Hang-up and error are checked only after pending input has been read, so bytes that came
        // before the line went away are still counted.
        if (waited.Events & LostEvents)
            return lost(0);
    }
    return {SerialResult::Ok, received};
}

SerialReadResult SerialPort::Write(const std::uint8_t *data, std::size_t count, int totalMs, const WakeEvent *wake)
{
    if (fd_ < 0) {
        NotOpen();
        return {SerialResult::Error, 0};
    }
    if (count == 0)
        return {SerialResult::Ok, 0};
    TellLineUse(TLineAccess::Write, devicePath_);
    if (wake && wake->IsSignalled())
        return {SerialResult::Woken, 0};
    const Clock::time_point end = DeadlineAfter(totalMs);
    auto lost = [&](std::size_t sent, int error) {
        return Failed(sent, FailureText(devicePath_, "Writing to", error));
    };

    std::size_t queued = 0;
    while (queued < count) {
        // Each write is tried before any wait, and the call waits only when the driver refuses
        // more (EAGAIN) or write returns 0.
        const ssize_t n = write(fd_, data + queued, count - queued);
        if (n > 0) {
            queued += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return lost(queued, errno);
        const Waited waited = WaitFor(fd_, POLLOUT, MillisecondsUntil(end), wake);
        if (waited.Outcome == WaitOutcome::Woken)
            return {SerialResult::Woken, queued};
        if (waited.Outcome == WaitOutcome::Timeout)
            return {SerialResult::Timeout, queued};
        if (waited.Outcome == WaitOutcome::Failed)
            return lost(queued, waited.Error);
        // An error or hang-up with POLLOUT still set is left to the next write, which reports its
        // own errno.
        if ((waited.Events & LostEvents) && !(waited.Events & POLLOUT))
            return lost(queued, 0);
    }

    // The bytes are with the driver; wait until they have left, as a caller
    // timing the recorder's answer expects. The pause follows the time the
    // queued bytes need on the line (ten bits each).
    while (true) {
        int waiting = 0;
        // TIOCOUTQ gives the bytes still in the output queue; when it fails or reports none, the
        // write counts as complete with all count bytes.
        if (ioctl(fd_, TIOCOUTQ, &waiting) != 0 || waiting <= 0)
            return {SerialResult::Ok, count};
        // Bytes the driver accepted but has not yet sent are not counted; the clamp keeps the
        // result at 0 at worst.
        const std::size_t sent = count - std::min(count, static_cast<std::size_t>(waiting));
        const int left = MillisecondsUntil(end);
        if (left == 0)
            return {SerialResult::Timeout, sent};
        // Ten bits per byte at the set rate, plus 1 ms, capped at one second. Example: 96 bytes at
        // 9600 baud give 10*96*1000/9600 = 100, so the queue is checked again after 101 ms.
        const int lineTime = static_cast<int>(std::min<long long>(10LL * waiting * 1000 / baudRate_ + 1, 1000));
        // With events 0 the wait ends only on the pause, a wake-up or a lost line; a Timeout
        // outcome just leads to the next check of the queue.
        const Waited waited = WaitFor(fd_, 0, std::min(left, lineTime), wake);
        if (waited.Outcome == WaitOutcome::Woken)
            return {SerialResult::Woken, sent};
        if (waited.Outcome == WaitOutcome::Failed)
            return lost(sent, waited.Error);
        if (waited.Outcome == WaitOutcome::Ready && (waited.Events & LostEvents))
            return lost(sent, 0);
    }
}

QStringList SerialPort::AvailablePorts()
{
    QStringList ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.append(info.systemLocation());
    // removeDuplicates keeps the first of each path, so a device listed twice appears once and the
    // sorted order stays.
    std::sort(ports.begin(), ports.end(), PortPathLess);
    ports.removeDuplicates();
    return ports;
}

} // namespace pelagon
