#pragma once

#include "platform/serial_port.h"
#include "platform/wake_event.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace pelagon {

// The port a scanner probes: the serial port by default; tests script one.
class IScanPort {
public:
    virtual ~IScanPort() = default;
    virtual bool IsOpen() const = 0;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual int BaudRate() const = 0;
    virtual bool SetBaudRate(int rate) = 0;
    virtual bool SetPowerLines() = 0; // DTR and RTS raised
    virtual bool Purge() = 0;
    // Writes the byte and reads one back within the port's timeouts; Error
    // when the port failed, Woken when wake was raised.
    virtual SerialResult Echo(std::uint8_t byte, std::uint8_t &reply, const WakeEvent &wake) = 0;
};

// A serial port named by its device path, with the probe's timeouts.
class TSerialScanPort : public IScanPort {
public:
    explicit TSerialScanPort(QString devicePath) : devicePath_(std::move(devicePath)) {}
    bool IsOpen() const override { return port_.IsOpen(); }
    bool Open() override { return port_.Open(devicePath_, port_.BaudRate()); }
    void Close() override { port_.Close(); }
    int BaudRate() const override { return port_.BaudRate(); }
    bool SetBaudRate(int rate) override { return port_.SetBaudRate(rate); }
    bool SetPowerLines() override { return port_.SetDtr(true) && port_.SetRts(true); }
    bool Purge() override { return port_.Purge(); }
    SerialResult Echo(std::uint8_t byte, std::uint8_t &reply, const WakeEvent &wake) override;
    const QString &DevicePath() const { return devicePath_; }
    // How long a reply may take: 2000 ms and 20 ms for the byte.
    int ReplyTimeoutMs = 2000 + 20;

private:
    QString devicePath_;
    SerialPort port_;
};

// What a scanner found last.
enum class TScanState : std::uint8_t { Stopped = 0, Found = 1, PortError = 2, NoAnswer = 3 };

// Probes one port for a device that echoes a byte, on a thread of its own,
// over and over until it is stopped: each rate from the last entry to the
// first; a rate that answered moves to the last entry, so it is tried first
// next time. Stopping wakes every wait at once.
class TComScanner {
public:
    // Owns port; the thread starts with Start.
    explicit TComScanner(std::unique_ptr<IScanPort> port);
    // Stops the thread and waits for it.
    ~TComScanner();
    TComScanner(const TComScanner &) = delete;
    TComScanner &operator=(const TComScanner &) = delete;

    void Start();
    // Ends the thread: raises the stop flag, wakes it, waits for it.
    void Terminate();

    // One probe, on the calling thread.
    TScanState ProbePort();

    TScanState State() const { return state_.load(); }
    const std::array<int, 5> &Rates() const { return rates_; }
    // The rate of the last change; 0 when none has happened.
    int RateChanges() const { return rateChanges_.load(); }
    IScanPort &Port() { return *port_; }

    // Pause after a rate change while the box powers up, and between two probes.
    int SettleMs = 500;
    int IdleMs = 50;

private:
    // True when woken (stopping).
    bool Wait(int ms);
    void Execute();

    std::array<int, 5> rates_{2400, 4800, 9600, 19200, 38400};
    std::unique_ptr<IScanPort> port_;
    WakeEvent wake_;
    std::atomic<TScanState> state_{TScanState::Stopped};
    std::atomic<bool> terminated_{false};
    std::atomic<int> rateChanges_{0};
    std::thread thread_;
};

} // namespace pelagon
