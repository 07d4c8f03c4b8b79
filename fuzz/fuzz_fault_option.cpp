// Any --fault text of the software recorder is either a fault it can inject
// or refused with a reason; injecting an accepted one never throws.
#include "recorder-sim/fault_option.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::string error;
    const auto fault = pelagon::sim::ParseFaultOption(text, error);
    if (!fault) {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (fault->PacketNumber < 1 || fault->Position < 0 || fault->Times < 1 || fault->Skip < 0 || fault->DelayMs < 0)
        std::abort();
    pelagon::sim::TRecorderSim recorder(5, 1);
    pelagon::sim::Inject(recorder, *fault);
    return 0;
}
