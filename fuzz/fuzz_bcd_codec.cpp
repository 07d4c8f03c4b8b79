// Any date-time value either gives five valid BCD bytes or is refused with
// std::out_of_range; nothing overflows on the way.
#include "core/images/bcd_codec.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < sizeof(double))
        return 0;
    double value;
    std::memcpy(&value, data, sizeof value);
    try {
        for (std::uint8_t byte : pelagon::DateTimeToBCD(pelagon::TDateTime(value)))
            if ((byte >> 4) > 9 || (byte & 0x0F) > 9)
                std::abort();
    } catch (const std::out_of_range &) {
    }
    return 0;
}
