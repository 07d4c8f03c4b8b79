#include "recorder-sim/fault_option.h"

#include <charconv>

namespace pelagon::sim {

namespace {

bool IsPacketOnly(TSimFault fault)
{
    return fault == TSimFault::ShortPacket || fault == TSimFault::EmptyPacket || fault == TSimFault::BadChecksum ||
           fault == TSimFault::RepeatedSequence;
}

bool CanHitPacket(TSimFault fault)
{
    return fault != TSimFault::WrongEcho && fault != TSimFault::Refuse && fault != TSimFault::ClockMismatch;
}

std::optional<long> Number(std::string_view text, long low, long high)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<TFaultOption> ParseFaultOption(std::string_view text, std::string &error)
{
    const std::size_t at = text.find('@');
    const std::string_view name = text.substr(0, at);
    const std::optional<TSimFault> fault = FaultFromName(name);
    if (!fault) {
        error = "no fault is called \"" + std::string(name) + "\"";
        return std::nullopt;
    }
    TFaultOption option;
    option.Fault = *fault;
    option.Packet = IsPacketOnly(*fault);
    // The read-back of the clock's control bytes is the one place it can hit.
    if (*fault == TSimFault::ClockMismatch)
        option.Command = 0x19;
    if (at == std::string_view::npos)
        return option;

    std::string_view where = text.substr(at + 1);
    const std::size_t colon = where.find(':');
    if (colon != std::string_view::npos) {
        const std::optional<long> position = Number(where.substr(colon + 1), 0, 65535);
        if (!position) {
            error = "the position after \":\" must be a number from 0 to 65535";
            return std::nullopt;
        }
        option.Position = static_cast<int>(*position);
        where = where.substr(0, colon);
    }
    if (!where.empty() && where.front() == 'p') {
        if (!CanHitPacket(*fault)) {
            error = "a download packet has no echo or status to spoil";
            return std::nullopt;
        }
        const std::optional<long> packet = Number(where.substr(1), 1, 1000000);
        if (!packet) {
            error = "a packet is p and its number, from 1";
            return std::nullopt;
        }
        option.Packet = true;
        option.PacketNumber = static_cast<int>(*packet);
        return option;
    }
    if (option.Packet) {
        error = "this fault hits a download packet: give p and its number";
        return std::nullopt;
    }
    const std::optional<long> command = Number(where, 0, 255);
    if (!command) {
        error = "the place must be a command byte from 0 to 255 (0x.. for hex) or p and a packet number";
        return std::nullopt;
    }
    option.Command = static_cast<std::uint8_t>(*command);
    return option;
}

void Inject(TRecorderSim &recorder, const TFaultOption &fault)
{
    if (fault.Packet)
        recorder.InjectPacketFault(fault.Fault, fault.PacketNumber, 1, fault.Position);
    else
        recorder.InjectFault(fault.Fault, fault.Command, fault.Position);
}

} // namespace pelagon::sim
