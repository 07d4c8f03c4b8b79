/*
 * Thin wrappers that put single bytes on the link object's port and read them back, plus the error
 * bookkeeping the command exchange shares: a failed step stores its code in Link().LinkErrorCode
 * and answers false, so callers can return that result as it is.
 */
#include "link/exchange/wire_io.h"

#include "core/state/link_state.h"
#include "link/device/link_errors.h"
#include "link/device/link_object.h"
#include "link/exchange/command_exchange.h"

namespace pelagon::wire {

void Pause(int ms)
{
    ComForm().Delay().Wait(ms);
}

void Send(std::uint8_t byte)
{
    ComForm().WriteString(std::span<const std::uint8_t>(&byte, 1));
}

std::size_t Receive(std::span<std::uint8_t> buffer)
{
    return ComForm().ReadBytes(buffer);
}

bool Stopped()
{
    return ComForm().Delay().Stopped();
}

bool Fail(std::uint8_t code)
{
    Link().LinkErrorCode = code;
    return false;
}

std::uint8_t ShortReadCode(std::size_t received, std::uint8_t someCode, std::uint8_t noneCode)
{
    // A stop is checked before a lost port, and both before the byte count. So a user's stop is
    // reported even when the port also went away, and ReceiveEcho's timeout code applies only when
    // neither happened.
    if (Stopped())
        return LinkStopped;
    if (ComForm().DeviceLost())
        return LinkDeviceError;
    return received > 0 ? someCode : noneCode;
}

bool ReceiveEcho(std::uint8_t command)
{
    std::uint8_t echo = 0;
    if (Receive(std::span(&echo, 1)) == 0)
        return Fail(ShortReadCode(0, LinkEchoTimeout, LinkEchoTimeout));
    if (echo != command)
        return Fail(LinkWrongCommandEcho);
    return true;
}

bool SendEchoed(std::uint8_t command)
{
    Send(command);
    return ReceiveEcho(command);
}

void SendReply(TLoggerType type, std::uint8_t byte)
{
    if (SlowAcknowledgeTypes[type])
        Pause(AcknowledgeDelay);
    Send(byte);
}

} // namespace pelagon::wire
