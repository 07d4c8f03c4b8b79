#pragma once

#include "recorder-sim/recorder_sim.h"

#include <cstdint>
#include <vector>

namespace pelagon::test {

using Bytes = std::vector<std::uint8_t>;

// The byte that wakes the recorder and answers its handshakes.
inline constexpr std::uint8_t U = 0x55;

// Feeds bytes one by one and collects everything the recorder sends back at once.
inline Bytes Exchange(sim::TRecorderSim &recorder, const Bytes &bytes)
{
    Bytes out;
    for (const std::uint8_t byte : bytes) {
        const sim::TSimOutput reply = recorder.Receive(byte);
        out.insert(out.end(), reply.Bytes.begin(), reply.Bytes.end());
    }
    return out;
}

// As Exchange, with the bytes the recorder sends after a delay as well.
inline Bytes ExchangeWithLater(sim::TRecorderSim &recorder, const Bytes &bytes)
{
    Bytes out;
    for (const std::uint8_t byte : bytes) {
        const sim::TSimOutput reply = recorder.Receive(byte);
        out.insert(out.end(), reply.Bytes.begin(), reply.Bytes.end());
        for (const sim::TSimOutput::TLater &later : reply.Later)
            out.insert(out.end(), later.Bytes.begin(), later.Bytes.end());
    }
    return out;
}

} // namespace pelagon::test
