// Any bytes from the transceiver's Rx buffer decode into a message whose
// payload and trailer lie inside the buffer, or into none.
#include "telemetry/transceiver/downlink_message.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<pelagon::TDownlinkMessage> message =
        pelagon::DecodeDownlinkMessage(std::span<const std::uint8_t>(data, size));
    if (!message)
        return 0;
    if (size < pelagon::RxBufferLength || message->Payload.size() > pelagon::MaxDownlinkPayload ||
        message->Id > 0x0FFFFFFF || message->LowNibble > 15 ||
        message->Payload.size() != (message->BitLength >> 3) - 7)
        std::abort();
    return 0;
}
