/*
 * Works the in-memory port. Writes pass byte by byte to the far end, and its replies join a
 * time-stamped inbound queue. Reads drain that queue in order, waiting on the link clock until the
 * deadline, the wake event or the next due byte. Flags set by InjectFault and cleared by HealFault
 * are checked in Open, Close, the line setters, writes and reads. Opening, closing, purges and
 * line changes are logged with the clock time.
 */
#include "support/fake_recorder_port.h"

#include <poll.h>

#include <algorithm>
#include <utility>

namespace pelagon {

namespace {

// A hanging read gives up after this long, so a broken test fails instead of
// blocking for ever.
constexpr int HangLimitMs = 20000;

} // namespace

// With no clock given, a private virtual clock is made, so NowMs and WaitFor always have a clock
// to use.
TFakeRecorderPort::TFakeRecorderPort(std::shared_ptr<TLinkClock> clock)
    : clock_(clock ? std::move(clock) : std::make_shared<TVirtualClock>())
{
}

void TFakeRecorderPort::InjectFault(TFault fault, int afterBytes)
{
    switch (fault) {
    case TFault::OpenFails: openFails_ = true; break;
    case TFault::CloseFails: closeFails_ = true; break;
    case TFault::LinesRefused: linesRefused_ = true; break;
    // A negative count is taken as 0, so the next written byte already loses the device.
    case TFault::Vanish: vanishAfter_ = std::max(afterBytes, 0); break;
    case TFault::Hang: hang_ = true; break;
    }
}

void TFakeRecorderPort::HealFault(TFault fault)
{
    switch (fault) {
    case TFault::OpenFails: openFails_ = false; break;
    case TFault::CloseFails: closeFails_ = false; break;
    case TFault::LinesRefused: linesRefused_ = false; break;
    // Healing Vanish also clears lost_, which Open otherwise keeps refusing on.
    case TFault::Vanish: vanishAfter_ = -1; lost_ = false; break;
    case TFault::Hang: hang_ = false; break;
    }
}

void TFakeRecorderPort::QueueInbound(const std::vector<std::uint8_t> &bytes, int afterMs)
{
    // Every byte of one call shares one ready time, and a negative delay counts as 0. For example,
    // at clock 100 with afterMs 30, all the bytes become readable at 130.
    const std::int64_t readyAt = clock_->NowMs() + std::max(afterMs, 0);
    for (const std::uint8_t byte : bytes)
        inbound_.push_back({byte, readyAt});
}

void TFakeRecorderPort::Log(const QString &event)
{
    events_ << QStringLiteral("%1: %2").arg(clock_->NowMs()).arg(event);
}

bool TFakeRecorderPort::Usable()
{
    // Reading or writing a closed port, unless it is always open, marks the device lost. From then
    // on Open fails too, until HealFault(Vanish).
    if (lost_ || (!open_ && !alwaysOpen_)) {
        lost_ = true;
        return false;
    }
    return true;
}

std::size_t TFakeRecorderPort::WriteSmall(std::span<const std::uint8_t> bytes)
{
    std::size_t count = 0;
    for (const std::uint8_t byte : bytes) {
        if (!Usable())
            return count;
        // vanishAfter_ counts the bytes still allowed. After InjectFault(Vanish, 2), a five-byte
        // write stores two bytes, loses the device on the third, and returns 2.
        if (vanishAfter_ == 0) {
            lost_ = true;
            errorText_ = QStringLiteral("device removed");
            return count;
        }
        if (vanishAfter_ > 0)
            --vanishAfter_;
        written_.push_back(byte);
        ++count;
        // A reply is queued as soon as its byte is written, timed from the clock at that moment.
        if (farEnd_) {
            const TReply reply = farEnd_(byte);
            QueueInbound(reply.Bytes, reply.DelayMs);
        }
    }
    return count;
}

std::size_t TFakeRecorderPort::ReadSmall(std::span<std::uint8_t> buffer)
{
    if (buffer.empty() || !Usable())
        return 0;
    // The read's time limit comes from the buffer size and the read-total constant, which is 2000
    // unless set.
    const std::int64_t deadline = clock_->NowMs() + TPortTimeouts::ReadTotal(buffer.size(), readTotalConstant_);
    std::size_t count = 0;
    while (true) {
        // Bytes arrive in order: one still on its way holds back the rest.
        while (count < buffer.size() && !inbound_.empty() && inbound_.front().ReadyAtMs <= clock_->NowMs()) {
            buffer[count++] = inbound_.front().Byte;
            inbound_.pop_front();
        }
        if (count == buffer.size() || Wake().IsSignalled())
            return count;
        // Under Hang, a short read blocks in real time on the wake event's handle, not on the
        // clock, for up to HangLimitMs. It then returns what it already has.
        if (hang_) {
            if (hangNotifier_)
                hangNotifier_();
            pollfd p{Wake().Fd(), POLLIN, 0};
            poll(&p, 1, HangLimitMs);
            return count;
        }
        const std::int64_t now = clock_->NowMs();
        if (now >= deadline)
            return count;
        // Sleeps on the clock until the next byte is due or the deadline, whichever comes first. A
        // wake during the wait ends the read with the bytes gathered so far.
        const std::int64_t next = inbound_.empty() ? deadline : std::min(deadline, inbound_.front().ReadyAtMs);
        if (clock_->WaitFor(Wake(), static_cast<int>(next - now)))
            return count;
    }
}

std::size_t TFakeRecorderPort::Purge()
{
    if (open_)
        Log(QStringLiteral("purge"));
    std::size_t dropped = 0;
    const std::int64_t now = clock_->NowMs();
    // Only bytes already due are dropped; ones still on their way stay queued.
    while (!inbound_.empty() && inbound_.front().ReadyAtMs <= now) {
        inbound_.pop_front();
        ++dropped;
    }
    return dropped;
}

bool TFakeRecorderPort::Open(const QString &devicePath, int baudRate)
{
    if (openFails_ || lost_) {
        errorText_ = QStringLiteral("cannot open %1").arg(devicePath);
        return false;
    }
    open_ = true;
    path_ = devicePath;
    baudRate_ = baudRate;
    Log(QStringLiteral("open %1 %2").arg(devicePath).arg(baudRate));
    return true;
}

bool TFakeRecorderPort::Close()
{
    if (open_)
        Log(QStringLiteral("close"));
    // The lines and the queue are cleared even when CloseFails makes the call answer false.
    open_ = false;
    dtr_ = false;
    rts_ = false;
    inbound_.clear();
    if (closeFails_) {
        errorText_ = QStringLiteral("cannot close %1").arg(path_);
        return false;
    }
    return true;
}

bool TFakeRecorderPort::SetBaudRate(int baudRate)
{
    if (!open_)
        return false;
    baudRate_ = baudRate;
    Log(QStringLiteral("baud %1").arg(baudRate));
    return true;
}

bool TFakeRecorderPort::SetDtr(bool on)
{
    if (!open_ || linesRefused_)
        return false;
    dtr_ = on;
    Log(on ? QStringLiteral("DTR on") : QStringLiteral("DTR off"));
    return true;
}

bool TFakeRecorderPort::SetRts(bool on)
{
    if (!open_ || linesRefused_)
        return false;
    rts_ = on;
    Log(on ? QStringLiteral("RTS on") : QStringLiteral("RTS off"));
    return true;
}

} // namespace pelagon
