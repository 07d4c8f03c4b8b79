#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pelagon {

class WakeEvent;

enum class SerialResult { Ok, Timeout, Woken, Error };

// What the driver of a serial port has counted of lost input since the
// port came up.
struct SerialLineErrorCounts {
    std::uint32_t Overrun = 0;       // bytes the UART lost before they were taken in
    std::uint32_t BufferOverrun = 0; // bytes lost because the input buffer was full

    bool operator==(const SerialLineErrorCounts &) const = default;
};

struct SerialReadResult {
    SerialResult Status;
    std::size_t Count; // bytes that arrived (Read) or went out (Write)
};

// A serial port (or pseudo-terminal) through termios: 8 data bits, no parity,
// one stop bit, raw bytes, no flow control, DTR and RTS driven only by the
// program (both low after Open). The descriptor is non-blocking; reads and
// writes wait in poll() with the time left on a monotonic clock, so none
// outlasts its timeout, and a WakeEvent ends any wait at once. A device that
// goes away (unplugged adapter, closed pseudo-terminal master) ends the call
// with SerialResult::Error instead of a hang. Each read and write of an open
// port is told to the line watcher with its thread (line_use.h).
//
// One thread uses a port at a time; only the WakeEvent is signalled from
// elsewhere.
class SerialPort {
public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort &) = delete;
    SerialPort &operator=(const SerialPort &) = delete;

    // Opens the device for exclusive use and sets it up at baudRate; an open
    // port is closed first. False with ErrorText() on failure.
    bool Open(const QString &devicePath, int baudRate);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    // The device opened last.
    QString DevicePath() const { return devicePath_; }

    // 2400, 4800, 9600, 19200, 38400, 57600 or 115200; anything else is
    // refused and the rate stays as it was. On a closed port the rate is kept
    // for the next Open.
    bool SetBaudRate(int baudRate);
    int BaudRate() const { return baudRate_; }

    // A pseudo-terminal has no modem lines; there the refused request is
    // ignored and only remembered.
    bool SetDtr(bool on);
    bool SetRts(bool on);
    // The state last requested.
    bool Dtr() const { return dtr_; }
    bool Rts() const { return rts_; }

    // Drops the input waiting to be read; what was written still goes out.
    bool Purge();

    // Reads up to count bytes into buffer. Returns Ok when count bytes have
    // arrived; Timeout when intervalMs (> 0) passes between two bytes after
    // the first one, or when totalMs passes in all (totalMs <= 0: only what
    // is already waiting); Woken as soon as wake is signalled. Count says how
    // many bytes arrived in every case.
    SerialReadResult Read(std::uint8_t *buffer, std::size_t count, int intervalMs, int totalMs,
                          const WakeEvent *wake = nullptr);
    // Writes count bytes and waits until the driver has sent them, within
    // totalMs in all. Count says how many bytes went out.
    SerialReadResult Write(const std::uint8_t *data, std::size_t count, int totalMs,
                           const WakeEvent *wake = nullptr);

    // The driver's line-error counters; nothing when the port is closed or
    // its driver keeps none (a pseudo-terminal, some USB adapters).
    std::optional<SerialLineErrorCounts> LineErrorCounts() const;

    // The last failure, naming the device.
    QString ErrorText() const { return errorText_; }

    // Device paths of the serial ports of this machine (e.g. /dev/ttyUSB0),
    // in natural order (ttyS2 before ttyS10).
    static QStringList AvailablePorts();
    // The order of that list: runs of digits compare by value.
    static bool PortPathLess(const QString &a, const QString &b);

private:
    bool Fail(const QString &text);
    SerialReadResult Failed(std::size_t count, const QString &text);
    bool NotOpen();
    bool ApplySettings();
    bool SetLine(int line, bool on, bool &state, const char *name);

    int fd_ = -1;
    bool pseudoTerminal_ = false;
    QString devicePath_;
    int baudRate_ = 9600;
    bool dtr_ = false;
    bool rts_ = false;
    QString errorText_;
};

} // namespace pelagon
