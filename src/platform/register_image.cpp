/*
 * Holds a byte image of registers numbered from 1, so register n is byte n - 1. Every access goes
 * through Checked, which turns a register number into an index or throws std::out_of_range naming
 * the registers asked for. Word and SetWord treat two neighbouring registers as one 16-bit value,
 * with the low byte first.
 */
#include "platform/register_image.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace pelagon {

RegisterImage::RegisterImage(std::size_t size) : bytes_(size, 0) {}

RegisterImage::RegisterImage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

RegisterImage::RegisterImage(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}

std::size_t RegisterImage::Checked(Register first, std::size_t count) const
{
    const std::size_t size = bytes_.size();
    // Any number below 1 falls through to the throw.
    if (first >= 1) {
        const std::size_t start = static_cast<std::size_t>(first - 1);
        // Comparing against size - start cannot overflow the way start + count could. With size
        // 10, first 10 and count 1, start is 9 and 1 <= 1 passes; count 2 throws.
        if (start <= size && count <= size - start)
            return start;
    }

    std::string registers = "Register " + std::to_string(first) + " is";
    if (count > 1) {
        // For first 9 and count 2 on 8 bytes: "Registers 9 to 10 are outside an image of 8
        // registers".
        const Register last = first + static_cast<Register>(count) - 1;
        registers = "Registers " + std::to_string(first) + " to " + std::to_string(last) + " are";
    }
    throw std::out_of_range(registers + " outside an image of " + std::to_string(size) +
                            (size == 1 ? " register" : " registers"));
}

std::uint8_t &RegisterImage::operator[](Register n)
{
    return bytes_[Checked(n, 1)];
}

std::uint8_t RegisterImage::operator[](Register n) const
{
    return bytes_[Checked(n, 1)];
}

void RegisterImage::fill(std::uint8_t value)
{
    std::fill(bytes_.begin(), bytes_.end(), value);
}

std::span<std::uint8_t> RegisterImage::Range(Register first, std::size_t count)
{
    return std::span<std::uint8_t>(bytes_).subspan(Checked(first, count), count);
}

std::span<const std::uint8_t> RegisterImage::Range(Register first, std::size_t count) const
{
    return std::span<const std::uint8_t>(bytes_).subspan(Checked(first, count), count);
}

std::uint16_t RegisterImage::Word(Register n) const
{
    const auto pair = Range(n, 2);
    // Bytes 0x34 in n and 0x12 in n + 1 give 0x1234.
    return static_cast<std::uint16_t>(pair[0] | (pair[1] << 8));
}

void RegisterImage::SetWord(Register n, std::uint16_t value)
{
    const auto pair = Range(n, 2);
    pair[0] = static_cast<std::uint8_t>(value);
    pair[1] = static_cast<std::uint8_t>(value >> 8);
}

} // namespace pelagon
