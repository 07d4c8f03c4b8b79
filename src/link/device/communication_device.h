#pragma once

#include "platform/serial_port.h"
#include "platform/wake_event.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace pelagon {

// A byte transport to a recorder. The command exchange talks only to this;
// the serial port, a USB device and the tests' in-memory fake implement it. Each
// device keeps its own timeouts, so a read returns what arrived in time.
class ICommunicationDevice {
public:
    virtual ~ICommunicationDevice() = default;

    // Bytes written; 0 on error.
    virtual std::size_t WriteSmall(std::span<const std::uint8_t> bytes) = 0;
    // Bytes read into the front of buffer.
    virtual std::size_t ReadSmall(std::span<std::uint8_t> buffer) = 0;
    virtual std::size_t WriteLarge(std::span<const std::uint8_t> bytes) = 0;
    virtual std::size_t ReadLarge(std::span<std::uint8_t> buffer) = 0;
    virtual void Reset() = 0;
    // Drops whatever waits to be read; the bytes dropped.
    virtual std::size_t Purge() = 0;

    // The device cannot be reached any more (closed, unplugged, removed), so
    // a short read means a dead link rather than a silent recorder.
    virtual bool DeviceLost() const { return false; }
};

// Fixed timeouts of the recorder port: a read may take 20 ms per byte plus
// the command timeout, a write 20 ms per byte plus 2 s, and no more than 4 s
// may pass between two bytes of one read.
struct TPortTimeouts {
    static constexpr int ReadInterval = 4000;
    static constexpr int ReadTotalMultiplier = 20;
    static constexpr int WriteTotalMultiplier = 20;
    static constexpr int WriteTotalConstant = 2000;

    static constexpr int ReadTotal(std::size_t count, int constant)
    {
        return ReadTotalMultiplier * static_cast<int>(count) + constant;
    }
    static constexpr int WriteTotal(std::size_t count)
    {
        return WriteTotalMultiplier * static_cast<int>(count) + WriteTotalConstant;
    }
};

// The serial port to the communication box or cable: a transport that is
// opened by device path and whose DTR and RTS lines power the box or wake the
// recorder.
class IRecorderPort : public ICommunicationDevice {
public:
    // 8 data bits, no parity, 1 stop bit, no flow control; the lines are left
    // to the program.
    virtual bool Open(const QString &devicePath, int baudRate) = 0;
    // False when the port could not be closed cleanly; it counts as closed.
    virtual bool Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual QString DevicePath() const = 0;
    virtual bool SetBaudRate(int baudRate) = 0;
    virtual bool SetDtr(bool on) = 0;
    virtual bool SetRts(bool on) = 0;
    // The constant part of a read's total timeout, in milliseconds.
    virtual void SetReadTotalConstant(int ms) = 0;
    // Reads and writes end at once while this event is signalled.
    virtual void SetWakeEvent(const WakeEvent *wake) = 0;
    // The last failure in words.
    virtual QString ErrorText() const = 0;
    // The driver's counters of lost input; nothing where the port keeps none.
    virtual std::optional<SerialLineErrorCounts> LineErrorCounts() const { return std::nullopt; }
};

} // namespace pelagon
