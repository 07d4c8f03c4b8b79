/*
 * Binds the acoustic command link to the recorder. Mode commands and block writes go through the
 * command exchange using Link().ReceiveBuffer, and the stop sequence writes and reads raw bytes on
 * ComForm.
 */
#include "telemetry/acoustic/acoustic_commands.h"

#include "core/state/link_state.h"
#include "link/device/link_object.h"
#include "link/exchange/command_exchange.h"

#include <array>

namespace pelagon {

TAcousticCommandLink RecorderAcousticCommandLink()
{
    TAcousticCommandLink link;
    link.ModeCommand = [](std::uint8_t command, std::uint8_t &reply) {
        // Asks for one data byte back; the reply is read from index 1 of the receive buffer.
        if (!SendCommandAckReadData(command, 1))
            return false;
        reply = Link().ReceiveBuffer[1];
        return true;
    };
    link.Write = [](std::uint8_t command, std::span<const std::uint8_t> data) {
        // The data is staged from index 1 of the receive buffer before the acknowledged write of
        // data.size() bytes.
        for (std::size_t i = 0; i < data.size(); ++i)
            Link().ReceiveBuffer[static_cast<std::ptrdiff_t>(i + 1)] = data[i];
        return SendCommandWriteAcknowledged(command, data.size(), 0);
    };
    link.StopBytes = [] {
        const std::uint8_t zero = WakeByte;
        std::array<std::uint8_t, 2> answer{};
        ComForm().WriteString(std::span(&zero, 1));
        ComForm().ReadBytes(std::span(answer.data(), 1));
        ComForm().WriteString(std::span(&zero, 1));
        // This second read fills both bytes of answer, which is then dropped.
        ComForm().ReadBytes(answer);
    };
    return link;
}

} // namespace pelagon
