/*
 * Unpacks one six-byte telemetry package into a 4-bit code, three packed values and six flags,
 * keeping the bytes as received, and prints those kept bytes back as hexadecimal.
 */
#include "core/images/tarnel_package.h"

#include <array>

namespace pelagon {

TTarnelPackage DecodeTarnelPackage(std::span<const std::uint8_t, 6> bytes)
{
    // Widened once so every field below is assembled in unsigned arithmetic. Bit 7 of bytes 0 to 4
    // and bit 5 of byte 5 are the flags. Value1 takes bits 4 to 6 of b0 as its low 3 bits, b1's
    // low 7 bits next and b2's low nibble on top. For example, b0=0x10, b1=0x01 and b2=0x01 give 1
    // + 8 + 1024 = 1033.
    const unsigned b0 = bytes[0], b1 = bytes[1], b2 = bytes[2], b3 = bytes[3], b4 = bytes[4], b5 = bytes[5];
    // Value2 and Value3 are doubled after unpacking, so an 11-bit field of at most 2047 becomes at
    // most 4094, which still fits the 16-bit member.
    TTarnelPackage package;
    package.Raw0 = bytes[0];
    package.Raw1 = bytes[1];
    package.Raw2 = bytes[2];
    package.Raw3 = bytes[3];
    package.Raw4 = bytes[4];
    package.Raw5 = bytes[5];
    package.Flag0 = (b0 & 0x80u) != 0;
    package.Flag1 = (b1 & 0x80u) != 0;
    package.Flag2 = (b2 & 0x80u) != 0;
    package.Flag3 = (b3 & 0x80u) != 0;
    package.Flag4 = (b4 & 0x80u) != 0;
    package.Flag5 = (b5 & 0x20u) != 0;
    package.Code = static_cast<std::uint8_t>(b0 & 0x0Fu);
    package.Value1 = static_cast<std::uint16_t>((b0 >> 4 & 0x07u) | (b1 & 0x7Fu) << 3 | (b2 & 0x0Fu) << 10);
    package.Value2 = static_cast<std::uint16_t>(((b2 >> 4 & 0x07u) | (b3 & 0x7Fu) << 3 | (b4 & 0x01u) << 10) * 2);
    package.Value3 = static_cast<std::uint16_t>(((b4 >> 1 & 0x3Fu) | (b5 & 0x1Fu) << 6) * 2);
    return package;
}

std::string TarnelPackageToHex(const TTarnelPackage &package)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    // Reversed so that Raw5 is printed first.
    const std::array<std::uint8_t, 6> lastFirst{package.Raw5, package.Raw4, package.Raw3,
                                                package.Raw2, package.Raw1, package.Raw0};
    std::string text;
    // Two digits per byte for six bytes.
    text.reserve(12);
    for (std::uint8_t byte : lastFirst) {
        text += Digits[byte >> 4];
        text += Digits[byte & 0x0F];
    }
    return text;
}

} // namespace pelagon
