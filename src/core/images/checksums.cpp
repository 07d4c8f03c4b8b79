#include "core/images/checksums.h"

#include <stdexcept>
#include <string>

namespace pelagon {

static_assert(Crc8Table[0] == 0x00 && Crc8Table[1] == 0x07 && Crc8Table[2] == 0x0E && Crc8Table[3] == 0x09);
static_assert(crc_tables::Crc16Table[1] == 0x8005 && crc_tables::Crc16Table[2] == 0x800F &&
              crc_tables::Crc16Table[3] == 0x000A);
static_assert(Crc16XmodemTable[1] == 0x1021 && Crc16XmodemTable[2] == 0x2042 && Crc16XmodemTable[3] == 0x3063);

std::uint16_t Crc16(std::span<const std::uint8_t> buffer, std::uint16_t count, std::size_t start)
{
    if (count == 0)
        throw std::invalid_argument("A CRC-16 needs at least one byte");
    // The register is loaded with the first two bytes, so even one byte
    // needs a second one behind it.
    const std::size_t covered = count < 2 ? 2 : count;
    if (start > buffer.size() || covered > buffer.size() - start)
        throw std::out_of_range("A CRC-16 of bytes " + std::to_string(start) + " to " +
                                std::to_string(start + covered - 1) + " runs past a buffer of " +
                                std::to_string(buffer.size()) + " bytes");

    std::uint8_t high = buffer[start];
    std::uint8_t low = buffer[start + 1];
    auto shiftIn = [&](std::uint8_t value) {
        const std::uint8_t oldLow = low;
        low = Crc16LowStep(high, value);
        high = Crc16HighStep(high, oldLow);
    };
    for (std::size_t i = 2; i < covered; ++i)
        shiftIn(buffer[start + i]);
    // Two zero bytes push the last message bits through the division.
    shiftIn(0);
    shiftIn(0);
    return static_cast<std::uint16_t>((high << 8) | low);
}

} // namespace pelagon
