#pragma once

#include "recorder-sim/recorder_sim.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelagon::sim {

// A fault as the command line names it:
//   NAME[@WHERE][*TIMES][+SKIP][=MS]
// WHERE being a command byte or "p" and a download packet number, either
// with ":" and a position (a byte, a data byte, a page or a register, by the
// fault); the command may be left out before ":" to keep the fault's own.
// TIMES: exchanges it hits (default 1); SKIP: exchanges of the command it
// leaves alone first; MS: the delay of "slow".
struct TFaultOption {
    TSimFault Fault = TSimFault::NoAnswer;
    bool Packet = false;     // a download packet's fault
    std::uint8_t Command = 0x0A; // 0x19 for clock-mismatch
    int PacketNumber = 1;
    int Position = 0;
    int Times = 1;
    int Skip = 0;
    int DelayMs = 0;

    bool operator==(const TFaultOption &) const = default;
};

// nullopt, with error saying why, for a text that names no fault.
std::optional<TFaultOption> ParseFaultOption(std::string_view text, std::string &error);
void Inject(TRecorderSim &recorder, const TFaultOption &fault);

} // namespace pelagon::sim
