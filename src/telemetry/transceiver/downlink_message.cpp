#include "telemetry/transceiver/downlink_message.h"

namespace pelagon {

namespace {

// The one long identity the test beacon sends; every other valid Id is short.
constexpr std::uint32_t BeaconId = 0x0D1F0A35;
constexpr std::size_t HeaderLength = 8; // length, Id with its nibble, kind

} // namespace

std::optional<TDownlinkMessage> DecodeDownlinkMessage(std::span<const std::uint8_t> p)
{
    if (p.size() < RxBufferLength)
        return std::nullopt;
    TDownlinkMessage message;
    message.BitLength = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    // Signed so that a length under 7 bytes is seen as negative.
    const std::int64_t payloadLength = std::int64_t(message.BitLength >> 3) - 7;
    if (payloadLength < 0 || payloadLength > std::int64_t(MaxDownlinkPayload))
        return std::nullopt;
    message.Id = std::uint32_t(p[3]) << 20 | std::uint32_t(p[4]) << 12 | std::uint32_t(p[5]) << 4 | (p[6] >> 4);
    message.LowNibble = p[6] & 0x0F;
    message.Kind = p[7];
    const auto length = static_cast<std::size_t>(payloadLength);
    message.Payload.assign(p.begin() + HeaderLength, p.begin() + HeaderLength + length);
    const std::size_t trailerAt = HeaderLength + length;
    message.Trailer = static_cast<std::uint16_t>(p[trailerAt] << 8 | p[trailerAt + 1]);
    return message;
}

bool DownlinkMessageIdValid(const TDownlinkMessage &message)
{
    return message.Id < 256 || message.Id == BeaconId;
}

bool DownlinkMessageKindIs1(const TDownlinkMessage &message)
{
    return message.Kind == 1;
}

bool DownlinkMessageKindIs2(const TDownlinkMessage &message)
{
    return message.Kind == 2;
}

} // namespace pelagon
