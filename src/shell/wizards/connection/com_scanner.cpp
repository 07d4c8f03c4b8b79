/*
 * Probes one serial port on a worker thread for a device that echoes a zero byte, cycling through
 * baud rates until stopped. TSerialScanPort does the write and read with the probe's timeouts;
 * TComScanner runs ProbePort in a loop and publishes each result through an atomic state. A single
 * wake event cuts short every pause and port wait once Terminate raises the stop flag.
 */
#include "core/services/guarded_call.h"
#include "shell/wizards/connection/com_scanner.h"

#include <poll.h>

#include <cerrno>

#include <utility>

namespace pelagon {

namespace {

// Between two bytes of a reply; one byte never reaches it.
constexpr int ReadIntervalMs = 4000;

} // namespace

SerialResult TSerialScanPort::Echo(std::uint8_t byte, std::uint8_t &reply, const WakeEvent &wake)
{
    const SerialReadResult written = port_.Write(&byte, 1, ReplyTimeoutMs, &wake);
    if (written.Status != SerialResult::Ok)
        return written.Status;
    return port_.Read(&reply, 1, ReadIntervalMs, ReplyTimeoutMs, &wake).Status;
}

TComScanner::TComScanner(std::unique_ptr<IScanPort> port) : port_(std::move(port)) {}

TComScanner::~TComScanner()
{
    Terminate();
}

void TComScanner::Start()
{
    if (thread_.joinable())
        return;
    // Reset so a scanner stopped by Terminate can be started again once its thread is joined.
    terminated_ = false;
    thread_ = std::thread([this] { GuardedWorker(QStringLiteral("Connection wizard port scan"), [this] { Execute(); }); });
}

void TComScanner::Terminate()
{
    // The flag is raised before the signal, so a woken wait finds it set and reports a stop.
    terminated_ = true;
    wake_.Signal();
    if (thread_.joinable())
        thread_.join();
}

bool TComScanner::Wait(int ms)
{
    if (terminated_)
        return true;
    pollfd entry{wake_.Fd(), POLLIN, 0};
    int ready = 0;
    // Retried when a signal interrupts poll.
    do
        ready = poll(&entry, 1, ms);
    while (ready < 0 && errno == EINTR);
    if (terminated_)
        return true;
    // A wake that was not a stop is spent here.
    if (ready > 0)
        wake_.Reset();
    return false;
}

void TComScanner::Execute()
{
    while (!terminated_) {
        state_ = ProbePort();
        if (Wait(IdleMs))
            break;
    }
}

TScanState TComScanner::ProbePort()
{
    if (!port_->IsOpen() && !port_->Open()) {
        port_->Close();
        return TScanState::PortError;
    }
    const int last = int(rates_.size()) - 1;
    for (int i = last; i >= 0; --i) {
        if (terminated_)
            return TScanState::Stopped;
        // From the second rate on the state reads NoAnswer while the probe goes on.
        if (i < last)
            state_ = TScanState::NoAnswer;
        const int rate = rates_[std::size_t(i)];
        if (rate != port_->BaudRate()) {
            if (!port_->SetBaudRate(rate) || !port_->SetPowerLines()) {
                port_->Close();
                return TScanState::PortError;
            }
            ++rateChanges_;
            if (Wait(SettleMs))
                return TScanState::Stopped;
        }
        if (!port_->Purge()) {
            port_->Close();
            return TScanState::PortError;
        }
        std::uint8_t reply = 0xFF;
        const SerialResult result = port_->Echo(0x00, reply, wake_);
        if (result == SerialResult::Error) {
            port_->Close();
            return TScanState::PortError;
        }
        if (result == SerialResult::Woken || terminated_)
            return TScanState::Stopped;
        // Any other result, such as a timeout or a different byte, moves on to the next lower
        // rate.
        if (result == SerialResult::Ok && reply == 0x00) {
            // Example: an echo at 9600 (index 2) turns {2400, 4800, 9600, 19200, 38400} into
            // {2400, 4800, 38400, 19200, 9600}.
            std::swap(rates_[std::size_t(i)], rates_[std::size_t(last)]);
            return TScanState::Found;
        }
    }
    return TScanState::NoAnswer;
}

} // namespace pelagon
