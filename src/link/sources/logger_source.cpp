/*
 * Reads one fixed-length reply for a command. Read runs the subclass's Exchange, then copies the
 * reply out of Link().ReceiveBuffer. CreateLoggerSource picks whether the exchange waits for an
 * acknowledge.
 */
#include "link/sources/logger_source.h"

#include "core/state/link_state.h"
#include "link/exchange/command_exchange.h"

namespace pelagon {

std::vector<std::uint8_t> TLoggerSource::Read()
{
    if (!Exchange(command_, replyLength_))
        return {};
    const RegisterImage &buffer = Link().ReceiveBuffer;
    std::vector<std::uint8_t> reply(replyLength_);
    // The reply starts at register 1, so byte i comes from register i+1; a 3-byte reply is
    // registers 1 to 3.
    for (std::size_t i = 0; i < replyLength_; ++i)
        reply[i] = buffer[static_cast<RegisterImage::Register>(i + 1)];
    return reply;
}

bool TLoggerSourceAcknowledge::Exchange(std::uint8_t command, std::size_t length)
{
    return SendCommandAckReadData(command, length);
}

bool TLoggerSourceNoAcknowledge::Exchange(std::uint8_t command, std::size_t length)
{
    return SendCommandReadData(command, length);
}

std::shared_ptr<ILoggerSource> CreateLoggerSource(std::uint8_t command, std::size_t replyLength, bool acknowledge)
{
    if (acknowledge)
        return std::make_shared<TLoggerSourceAcknowledge>(command, replyLength);
    return std::make_shared<TLoggerSourceNoAcknowledge>(command, replyLength);
}

} // namespace pelagon
