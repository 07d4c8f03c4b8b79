#pragma once

#include "shell/wizards/connection/com_scanner.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace pelagon::test {

// A port for the scanner: a box that echoes only at one rate, a port held by
// another program, or one that vanishes. The test keeps a pointer to the
// script while the scanner owns the port.
struct ScanScript {
    std::atomic<int> EchoRate{4800}; // 0: never echoes
    std::atomic<bool> Busy{false};    // Open fails
    std::atomic<bool> Vanished{false}; // the exchange fails
    std::mutex Lock;
    std::vector<int> RateChanges;
    std::atomic<int> Opens{0};
};

class FakeScanPort : public IScanPort {
public:
    explicit FakeScanPort(ScanScript &script) : script_(script) {}
    bool IsOpen() const override { return open_; }
    bool Open() override
    {
        ++script_.Opens;
        open_ = !script_.Busy;
        return open_;
    }
    void Close() override { open_ = false; }
    int BaudRate() const override { return rate_; }
    bool SetBaudRate(int rate) override
    {
        const std::lock_guard guard(script_.Lock);
        script_.RateChanges.push_back(rate);
        rate_ = rate;
        return true;
    }
    bool SetPowerLines() override { return true; }
    bool Purge() override { return open_; }
    SerialResult Echo(std::uint8_t byte, std::uint8_t &reply, const WakeEvent &wake) override
    {
        if (wake.IsSignalled())
            return SerialResult::Woken;
        if (script_.Vanished)
            return SerialResult::Error;
        if (rate_ != script_.EchoRate)
            return SerialResult::Timeout;
        reply = byte;
        return SerialResult::Ok;
    }

private:
    ScanScript &script_;
    bool open_ = false;
    int rate_ = 9600;
};

} // namespace pelagon::test
