/*
 * Puts and gets fixed-size little-endian fields at a byte offset in a span, for integers and
 * floating-point types alike. Put and Get mirror each other, so a value that is put and then got
 * comes back bit for bit.
 */
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pelagon::group_bytes {

// Little-endian fields of the group file, written byte by byte so the file is
// the same on any machine.
template <typename T>
void Put(std::span<std::uint8_t> out, std::size_t offset, T value)
{
    using U = std::conditional_t<sizeof(T) == 8, std::uint64_t,
                                 std::conditional_t<sizeof(T) == 4, std::uint32_t,
                                                    std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint8_t>>>;
    // The value is copied as an unsigned integer of the same size, so a double travels as its raw
    // IEEE bits. std::bit_cast needs equal sizes, so only types of 1, 2, 4 or 8 bytes compile.
    const U bits = std::bit_cast<U>(value);
    // The lowest byte goes first: the uint16 value 0x1234 is written as 0x34, then 0x12. The
    // caller must make sure that offset plus sizeof(T) stays within the span.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

template <typename T>
T Get(std::span<const std::uint8_t> in, std::size_t offset)
{
    using U = std::conditional_t<sizeof(T) == 8, std::uint64_t,
                                 std::conditional_t<sizeof(T) == 4, std::uint32_t,
                                                    std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint8_t>>>;
    // Rebuilds the integer by shifting each byte back up to its place, the reverse of Put's order.
    U bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits = static_cast<U>(bits | static_cast<U>(static_cast<U>(in[offset + i]) << (8 * i)));
    // Turns the raw bits back into T, so a double read back is the same value, NaN payloads
    // included.
    return std::bit_cast<T>(bits);
}

} // namespace pelagon::group_bytes
