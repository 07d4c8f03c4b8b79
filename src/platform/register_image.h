#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pelagon {

// A recorder's register image: register n is byte n, counted from 1. Every
// access is bounds-checked and throws std::out_of_range naming the register
// and the image size, so a wrong register map shows up as an error instead of
// reading a neighbour's memory.
class RegisterImage {
public:
    using Register = std::ptrdiff_t;

    RegisterImage() = default;
    explicit RegisterImage(std::size_t size);
    // bytes[0] becomes register 1.
    explicit RegisterImage(std::vector<std::uint8_t> bytes);
    explicit RegisterImage(std::span<const std::uint8_t> bytes);

    std::uint8_t &operator[](Register n);
    std::uint8_t operator[](Register n) const;

    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    // Keeps the registers that still fit; new registers are zero.
    void resize(std::size_t size) { bytes_.resize(size, 0); }
    void clear() { bytes_.clear(); }
    void fill(std::uint8_t value);

    // Register 1 onwards, as one contiguous block.
    std::uint8_t *data() { return bytes_.data(); }
    const std::uint8_t *data() const { return bytes_.data(); }
    std::span<std::uint8_t> view() { return bytes_; }
    std::span<const std::uint8_t> view() const { return bytes_; }

    // Registers first .. first + count - 1, checked as a whole, for values
    // that span several registers (a 10-byte extended, an 8-byte double).
    // An empty range may start just past the last register.
    std::span<std::uint8_t> Range(Register first, std::size_t count);
    std::span<const std::uint8_t> Range(Register first, std::size_t count) const;

    // The 16-bit value of a _L/_H register pair: low byte at n, high at n + 1.
    std::uint16_t Word(Register n) const;
    void SetWord(Register n, std::uint16_t value);

    bool operator==(const RegisterImage &) const = default;

private:
    // Index into bytes_ of register first, after checking the whole range.
    std::size_t Checked(Register first, std::size_t count) const;

    std::vector<std::uint8_t> bytes_;
};

} // namespace pelagon
