#pragma once

#include "core/model/logger_type.h"
#include "platform/register_image.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pelagon {

namespace crc_tables {

// The MSB-first table of a polynomial: entry i is i shifted through eight
// steps of the division, starting at the top of a register of Bits bits.
template <typename Word, unsigned Bits>
consteval std::array<Word, 256> MsbFirstTable(Word polynomial)
{
    constexpr unsigned long topBit = 1UL << (Bits - 1);
    constexpr unsigned long mask = (Bits == 16) ? 0xFFFFUL : 0xFFUL;
    std::array<Word, 256> table{};
    for (unsigned long i = 0; i < 256; ++i) {
        unsigned long value = i << (Bits - 8);
        for (int step = 0; step < 8; ++step)
            value = (value & topBit) ? ((value << 1) ^ polynomial) & mask : (value << 1) & mask;
        table[i] = static_cast<Word>(value);
    }
    return table;
}

consteval std::array<std::uint8_t, 256> HalfOf(const std::array<std::uint16_t, 256> &table, bool high)
{
    std::array<std::uint8_t, 256> half{};
    for (std::size_t i = 0; i < 256; ++i)
        half[i] = static_cast<std::uint8_t>(high ? table[i] >> 8 : table[i] & 0xFF);
    return half;
}

inline constexpr std::array<std::uint16_t, 256> Crc16Table = MsbFirstTable<std::uint16_t, 16>(0x8005);

} // namespace crc_tables

// x^8 + x^2 + x + 1: the 8-bit checksum of the recorder link.
inline constexpr std::array<std::uint8_t, 256> Crc8Table = crc_tables::MsbFirstTable<std::uint8_t, 8>(0x07);
// High and low bytes of the table of x^16 + x^15 + x^2 + 1 (0x8005).
inline constexpr std::array<std::uint8_t, 256> Crc16HighTable = crc_tables::HalfOf(crc_tables::Crc16Table, true);
inline constexpr std::array<std::uint8_t, 256> Crc16LowTable = crc_tables::HalfOf(crc_tables::Crc16Table, false);
// x^16 + x^12 + x^5 + 1 (0x1021), for the register-image CRC.
inline constexpr std::array<std::uint16_t, 256> Crc16XmodemTable = crc_tables::MsbFirstTable<std::uint16_t, 16>(0x1021);

constexpr std::uint8_t Crc8Step(std::uint8_t index, std::uint8_t value)
{
    return value ^ Crc8Table[index];
}

constexpr std::uint8_t Crc16HighStep(std::uint8_t index, std::uint8_t value)
{
    return value ^ Crc16HighTable[index];
}

constexpr std::uint8_t Crc16LowStep(std::uint8_t index, std::uint8_t value)
{
    return value ^ Crc16LowTable[index];
}

// CRC-16/UMTS (0x8005, initial value 0, no reflection, no final XOR) of count
// bytes from buffer[start]. A count of 1 covers the first two bytes, as 2
// does. Throws std::invalid_argument for a count of 0 and std::out_of_range
// when the bytes run past the end of buffer.
std::uint16_t Crc16(std::span<const std::uint8_t> buffer, std::uint16_t count, std::size_t start);

// The two bytes of a CRC-16 in the order they travel: high byte first.
constexpr std::array<std::uint8_t, 2> Crc16WireBytes(std::uint16_t crc)
{
    return {static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc & 0xFF)};
}

// One byte of CRC-16/XMODEM.
constexpr std::uint16_t UpdateCrc16(std::uint8_t value, std::uint16_t crc)
{
    return static_cast<std::uint16_t>((crc << 8) ^ Crc16XmodemTable[((crc >> 8) ^ value) & 0xFF]);
}

// Inclusive register numbers.
struct TRegisterRange {
    RegisterImage::Register First;
    RegisterImage::Register Last;

    bool operator==(const TRegisterRange &) const = default;
};

// The registers the image CRC of type covers, in the order it takes them.
// Some types' ranges depend on the current recorder (type, firmware and the
// image switches of the core state).
std::vector<TRegisterRange> RegisterImageCRCRanges(TLoggerType type);

// CRC-16/XMODEM over the protected registers of type. Throws
// std::out_of_range naming the registers when the image is too short for
// them; nothing outside the image is read.
std::uint16_t CalcRegisterImageCRC(const RegisterImage &image, TLoggerType type);

// value at position (low byte) and position + 1 (high byte).
void PutWordLE(RegisterImage &image, std::uint16_t value, RegisterImage::Register position);
// PutWordLE into the core state's ReadBackImage.
void PutWordInRecorderImage(std::uint16_t value, RegisterImage::Register position);

// Computes the image CRC of type and stores it at the type's CRCPosition;
// returns it.
std::uint16_t StoreRegisterImageCRC(RegisterImage &image, TLoggerType type);

// A recorder that has run at most one sequence (registers 43-44 below 2)
// with the word 1000 in registers 16-17 gets 255 in both, and the image CRC of
// the current type is stored anew. Any other image is left alone, and so is
// this one when anything fails (the exception is passed on).
void PatchRegisters16And17(RegisterImage &image);

} // namespace pelagon
