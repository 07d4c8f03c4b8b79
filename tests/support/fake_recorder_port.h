#pragma once

#include "link/device/communication_device.h"
#include "link/device/link_clock.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pelagon {

// A recorder port in memory, for tests. Whatever the program writes goes to a
// far end (a scripted recorder or the software recorder), whose answers come
// back after the delay it asks for; reads wait on the link clock, so with a
// virtual clock a timeout costs no real time. Line changes, opening and
// closing are logged with the clock time. It serves as a USB device too.
class TFakeRecorderPort final : public IRecorderPort {
public:
    // Named faults of the port itself (the recorder's faults belong to the far
    // end).
    enum class TFault {
        OpenFails,    // Open answers false
        CloseFails,   // Close answers false
        LinesRefused, // SetDtr and SetRts answer false
        Vanish,       // the device disappears after a number of written bytes
        Hang,         // a read with too few bytes blocks until the wake event
    };

    // The far end's answer to one byte: bytes sent back after DelayMs.
    struct TReply {
        std::vector<std::uint8_t> Bytes;
        int DelayMs = 0;
    };
    using TFarEnd = std::function<TReply(std::uint8_t byte)>;

    explicit TFakeRecorderPort(std::shared_ptr<TLinkClock> clock);

    void SetFarEnd(TFarEnd farEnd) { farEnd_ = std::move(farEnd); }
    // Vanish: after afterBytes more written bytes; the others ignore it.
    void InjectFault(TFault fault, int afterBytes = 0);
    void HealFault(TFault fault);
    // Bytes that arrive afterMs from now without being asked for.
    void QueueInbound(const std::vector<std::uint8_t> &bytes, int afterMs = 0);
    // Called on the reading thread when a read starts to block under Hang.
    void SetHangNotifier(std::function<void()> notifier) { hangNotifier_ = std::move(notifier); }

    // Everything written since the last ClearWritten.
    const std::vector<std::uint8_t> &Written() const { return written_; }
    void ClearWritten() { written_.clear(); }
    // "<ms>: <event>" lines: "open <path> <baud>", "baud <n>", "DTR on",
    // "RTS off", "purge", "close".
    const QStringList &Events() const { return events_; }
    void ClearEvents() { events_.clear(); }
    bool Dtr() const { return dtr_; }
    bool Rts() const { return rts_; }
    int BaudRate() const { return baudRate_; }
    int ReadTotalConstant() const { return readTotalConstant_; }

    std::size_t WriteSmall(std::span<const std::uint8_t> bytes) override;
    std::size_t ReadSmall(std::span<std::uint8_t> buffer) override;
    std::size_t WriteLarge(std::span<const std::uint8_t> bytes) override { return WriteSmall(bytes); }
    std::size_t ReadLarge(std::span<std::uint8_t> buffer) override { return ReadSmall(buffer); }
    void Reset() override {}
    std::size_t Purge() override;
    bool DeviceLost() const override { return lost_; }

    bool Open(const QString &devicePath, int baudRate) override;
    bool Close() override;
    bool IsOpen() const override { return open_; }
    QString DevicePath() const override { return path_; }
    bool SetBaudRate(int baudRate) override;
    bool SetDtr(bool on) override;
    bool SetRts(bool on) override;
    void SetReadTotalConstant(int ms) override { readTotalConstant_ = ms; }
    void SetWakeEvent(const WakeEvent *wake) override { wake_ = wake; }
    QString ErrorText() const override { return errorText_; }

    std::optional<SerialLineErrorCounts> LineErrorCounts() const override { return lineErrors_; }
    // The driver's counters of lost input from now on; nothing (the start)
    // as on a pseudo-terminal.
    void SetLineErrorCounts(std::optional<SerialLineErrorCounts> counts) { lineErrors_ = counts; }

    // Reads and writes work without Open, as a USB device does; off by default.
    void SetAlwaysOpen(bool alwaysOpen) { alwaysOpen_ = alwaysOpen; }

private:
    struct TInbound {
        std::uint8_t Byte;
        std::int64_t ReadyAtMs;
    };

    void Log(const QString &event);
    bool Usable();
    const WakeEvent &Wake() const { return wake_ ? *wake_ : idleWake_; }

    std::shared_ptr<TLinkClock> clock_;
    TFarEnd farEnd_;
    std::deque<TInbound> inbound_;
    std::vector<std::uint8_t> written_;
    QStringList events_;
    std::function<void()> hangNotifier_;
    const WakeEvent *wake_ = nullptr;
    WakeEvent idleWake_;
    QString path_;
    QString errorText_;
    std::optional<SerialLineErrorCounts> lineErrors_;
    int baudRate_ = 0;
    int readTotalConstant_ = 2000;
    int vanishAfter_ = -1; // written bytes left before the device disappears; -1: never
    bool open_ = false;
    bool alwaysOpen_ = false;
    bool dtr_ = false;
    bool rts_ = false;
    bool lost_ = false;
    bool openFails_ = false;
    bool closeFails_ = false;
    bool linesRefused_ = false;
    bool hang_ = false;
};

} // namespace pelagon
