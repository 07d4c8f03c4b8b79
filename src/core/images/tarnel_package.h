#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pelagon {

// One 6-byte package of the acoustic telemetry link, decoded.
struct TTarnelPackage {
    std::uint8_t Code = 0;    // 4 bits
    std::uint16_t Value1 = 0; // 14 bits
    std::uint16_t Value2 = 0; // 11 bits, sent halved: always even here
    std::uint16_t Value3 = 0; // 11 bits, sent halved: always even here
    bool Flag0 = false;
    bool Flag1 = false;
    bool Flag2 = false;
    bool Flag3 = false;
    bool Flag4 = false;
    bool Flag5 = false;
    std::uint8_t Raw0 = 0; // the bytes as received
    std::uint8_t Raw1 = 0;
    std::uint8_t Raw2 = 0;
    std::uint8_t Raw3 = 0;
    std::uint8_t Raw4 = 0;
    std::uint8_t Raw5 = 0;

    constexpr bool operator==(const TTarnelPackage &) const = default;
};

TTarnelPackage DecodeTarnelPackage(std::span<const std::uint8_t, 6> bytes);

// The raw bytes as twelve upper-case hex digits, last byte first:
// 01 02 03 04 05 06 gives "060504030201".
std::string TarnelPackageToHex(const TTarnelPackage &package);

} // namespace pelagon
