#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pelagon {

// The transceiver's Rx buffer: one satellite message as the chip keeps it.
inline constexpr std::size_t RxBufferLength = 27;

// A message received from a satellite.
struct TDownlinkMessage {
    std::uint32_t BitLength = 0; // counted from the byte after the length
    std::uint32_t Id = 0;        // 28 bits
    std::uint8_t LowNibble = 0;
    std::uint8_t Kind = 0;
    std::vector<std::uint8_t> Payload;
    std::uint16_t Trailer = 0; // big-endian after the payload
};

// The payload of a message that fits the Rx buffer is at most this long.
inline constexpr std::size_t MaxDownlinkPayload = 17;

// Decodes the Rx buffer. A length that claims more payload than the buffer
// can hold (or less than none) is no message: nothing, never a read past
// the buffer. A buffer shorter than RxBufferLength gives nothing too.
std::optional<TDownlinkMessage> DecodeDownlinkMessage(std::span<const std::uint8_t> rxBuffer);

bool DownlinkMessageIdValid(const TDownlinkMessage &message);
bool DownlinkMessageKindIs1(const TDownlinkMessage &message);
bool DownlinkMessageKindIs2(const TDownlinkMessage &message);

} // namespace pelagon
