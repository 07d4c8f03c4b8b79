#pragma once

#include "platform/companion_channel.h"

#include <QString>

#include <cstdint>
#include <span>

namespace pelagon {

// The packet-compare companion listens on a local server of this name.
inline constexpr char TarnelCompanionServer[] = "TTarnelCompareMainForm";
// Frame ids: packages from the transmitter side (controller and MES memory)
// and from the receiver.
inline constexpr std::uint32_t TarnelCompanionMesId = CompanionPacketsSentId;
inline constexpr std::uint32_t TarnelCompanionRxId = CompanionPacketsHeardId;
inline constexpr int TarnelCompanionTimeoutMs = 2000;

// Hands packages to the companion for one run over one companion stream.
// A companion that stops taking them costs the time-out once, not per
// package: the run stops forwarding and says so once in the event log.
class TTarnelCompanion {
public:
    explicit TTarnelCompanion(std::uint32_t id, QString serverName = QString::fromLatin1(TarnelCompanionServer));

    // True when the frame was taken.
    bool Forward(std::span<const std::uint8_t> payload);
    // The companion stopped answering during this run.
    bool TimedOut() const { return stream_.TimedOut(); }

private:
    std::uint32_t id_;
    CompanionStream stream_;
};

} // namespace pelagon
