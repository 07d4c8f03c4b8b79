/*
 * Parses one --fault text of the form NAME[@WHERE][*TIMES][+SKIP][=MS] into a TFaultOption and
 * injects it into a TRecorderSim. ParseFaultOption peels the suffixes off from the right, =MS,
 * then +SKIP, then *TIMES, each found with rfind. It then splits the name from WHERE at the first
 * '@'. The fault's kind sets the defaults: the packet-only faults start with Packet set,
 * DefaultCommand picks the command byte, and only slow and slow-bytes accept a delay. Inject
 * routes packet faults and command faults to the recorder's two injection calls.
 */
#include "recorder-sim/fault_option.h"

#include <charconv>

namespace pelagon::sim {

namespace {

bool IsPacketOnly(TSimFault fault)
{
    // These four default to a download packet and, given a WHERE, must name one with p.
    return fault == TSimFault::ShortPacket || fault == TSimFault::EmptyPacket || fault == TSimFault::BadChecksum ||
           fault == TSimFault::RepeatedSequence;
}

bool CanHitPacket(TSimFault fault)
{
    // The faults that may take a p WHERE: the four packet-only ones plus NoAnswer, LateAnswer,
    // CorruptByte, DropByte and PortLost; any other fault given p is refused.
    switch (fault) {
    case TSimFault::NoAnswer:
    case TSimFault::LateAnswer:
    case TSimFault::CorruptByte:
    case TSimFault::DropByte:
    case TSimFault::ShortPacket:
    case TSimFault::EmptyPacket:
    case TSimFault::BadChecksum:
    case TSimFault::RepeatedSequence:
    case TSimFault::PortLost: return true;
    default: return false;
    }
}

// The command a fault hits when the command line names none.
std::uint8_t DefaultCommand(TSimFault fault)
{
    // Any fault not listed falls back to 0x0A, the same default as the TFaultOption field.
    switch (fault) {
    case TSimFault::ClockMismatch: return 0x19;
    case TSimFault::WrongDataEcho: return 0x0F;
    case TSimFault::EraseFails: return 0x0E;
    case TSimFault::ProgressSilence:
    case TSimFault::ProgressRefuse:
    case TSimFault::ProgressStop: return 0x21;
    case TSimFault::ReadBackDiffers: return 0x06;
    case TSimFault::Slow: return 0x1C;
    case TSimFault::SlowBytes: return 0x0F;
    default: return 0x0A;
    }
}

std::optional<long> Number(std::string_view text, long low, long high)
{
    int base = 10;
    // A 0x or 0X prefix switches to hex only when digits follow it, so "0x" alone is read as
    // decimal and then fails on the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be consumed, so "12a" fails as trailing text; an empty text fails too,
    // and a leading '-' parses but falls below any low bound of 0 or more.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<TFaultOption> ParseFaultOption(std::string_view text, std::string &error)
{
    int delayMs = 0;
    int skip = 0;
    int times = 1;
    // For example, "slow@0x1C*2+1=700" yields a 700 ms delay, then skip 1, then times 2, leaving
    // "slow@0x1C"; because the suffixes come off in this order, writing "+1*2" would make the skip
    // text "1*2" and fail.
    if (const std::size_t equals = text.rfind('='); equals != std::string_view::npos) {
        const std::optional<long> ms = Number(text.substr(equals + 1), 0, 600000);
        if (!ms) {
            error = "the delay after \"=\" must be a number of milliseconds from 0 to 600000";
            return std::nullopt;
        }
        delayMs = static_cast<int>(*ms);
        text = text.substr(0, equals);
    }
    if (const std::size_t plus = text.rfind('+'); plus != std::string_view::npos) {
        const std::optional<long> count = Number(text.substr(plus + 1), 0, 1000000);
        if (!count) {
            error = "the count after \"+\" must be a number from 0";
            return std::nullopt;
        }
        skip = static_cast<int>(*count);
        text = text.substr(0, plus);
    }
    if (const std::size_t star = text.rfind('*'); star != std::string_view::npos) {
        // TIMES starts at 1, so *0 is refused, while SKIP may be 0.
        const std::optional<long> count = Number(text.substr(star + 1), 1, 1000000);
        if (!count) {
            error = "the count after \"*\" must be a number from 1";
            return std::nullopt;
        }
        times = static_cast<int>(*count);
        text = text.substr(0, star);
    }
    // '@' is searched from the left; without one, at stays npos and the name is the whole
    // remaining text.
    const std::size_t at = text.find('@');
    const std::string_view name = text.substr(0, at);
    const std::optional<TSimFault> fault = FaultFromName(name);
    if (!fault) {
        error = "no fault is called \"" + std::string(name) + "\"";
        return std::nullopt;
    }
    TFaultOption option;
    option.Fault = *fault;
    // The defaults are filled in before WHERE is read, so a fault without WHERE keeps its default
    // command, and a packet fault keeps packet 1.
    option.Packet = IsPacketOnly(*fault);
    option.Command = DefaultCommand(*fault);
    option.Times = times;
    option.Skip = skip;
    option.DelayMs = delayMs;
    // A delay is required for the two slow faults and allowed for no other; =0 leaves delayMs at
    // 0, so it counts as no delay: refused for slow, accepted elsewhere.
    const bool delays = *fault == TSimFault::Slow || *fault == TSimFault::SlowBytes;
    if (delays && delayMs == 0) {
        error = std::string(name) + " needs its delay: =MS";
        return std::nullopt;
    }
    if (!delays && delayMs != 0) {
        error = "only slow and slow-bytes take a delay";
        return std::nullopt;
    }
    if (at == std::string_view::npos)
        return option;

    std::string_view where = text.substr(at + 1);
    // The position after ':' is split off first, e.g. "wrong-data-echo@0x0F:3" gives position 3
    // and leaves "0x0F" as the place.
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
    // A place starting with p names a download packet from 1; e.g. "bad-checksum@p2:5" sets packet
    // 2, position 5.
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
    // A packet-only fault given a command byte, or an empty place without ':', is refused here.
    if (option.Packet) {
        error = "this fault hits a download packet: give p and its number";
        return std::nullopt;
    }
    // "@:R" keeps the fault's default command with position R, as in read-back-differs@:7.
    if (where.empty() && colon != std::string_view::npos)
        return option;
    // Reached also by a bare "@", whose empty place fails as no number.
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
    // The packet route passes number, times and position; the command route also passes the skip
    // and the delay.
    if (fault.Packet)
        recorder.InjectPacketFault(fault.Fault, fault.PacketNumber, fault.Times, fault.Position);
    else
        recorder.InjectFault(fault.Fault, fault.Command, fault.Position, fault.Times, fault.Skip, fault.DelayMs);
}

} // namespace pelagon::sim
