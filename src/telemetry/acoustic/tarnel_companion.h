#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

class QLocalSocket;

namespace pelagon {

// The packet-compare companion listens on a local server of this name.
inline constexpr char TarnelCompanionServer[] = "TTarnelCompareMainForm";
// Frame ids: packages from the transmitter side (controller and MES memory)
// and from the receiver.
inline constexpr std::uint32_t TarnelCompanionMesId = 85;
inline constexpr std::uint32_t TarnelCompanionRxId = 25;
inline constexpr int TarnelCompanionTimeoutMs = 2000;

// Hands packages to the companion for one run: one connection, made on the
// first package. Each frame is the id and the payload length (both u32,
// little-endian) and the payload. With nobody listening nothing is sent; a
// companion that does not take a frame within the time-out is dropped for
// the rest of the run, so a stuck companion costs the time-out once and not
// per package. Used on one thread at a time.
class TTarnelCompanion {
public:
    explicit TTarnelCompanion(std::uint32_t id, QString serverName = QString::fromLatin1(TarnelCompanionServer));
    ~TTarnelCompanion();
    TTarnelCompanion(const TTarnelCompanion &) = delete;
    TTarnelCompanion &operator=(const TTarnelCompanion &) = delete;

    // True when the frame was taken.
    bool Forward(std::span<const std::uint8_t> payload);
    // The companion stopped answering during this run.
    bool TimedOut() const { return timedOut_; }

private:
    std::uint32_t id_;
    QString serverName_;
    std::unique_ptr<QLocalSocket> socket_;
    bool tried_ = false;
    bool timedOut_ = false;
};

// The frame as it goes on the wire.
QByteArray TarnelCompanionFrame(std::uint32_t id, std::span<const std::uint8_t> payload);

} // namespace pelagon
