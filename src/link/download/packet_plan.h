#pragma once

#include "core/model/logger_type.h"

#include <cstdint>
#include <optional>

namespace pelagon {

// How the recorder's memory arrives in packets. The memory begins with the
// information image; data start right after it, so the first packet runs to
// the end of that 256-byte page and later packets are whole pages. Banked
// memories start every later bank with a packet one byte short.
enum class TPacketPlanKind {
    Flash,       // type 15
    HeartFamily, // types 23, 26, 29, 33: the first and the bank-start packet open with a byte that is not data
    WholePages,  // types 25, 31, 32 below their large-memory version: no banks
    Banks32K,    // banks of 32768 bytes
    Banks64K,    // banks of 65536 bytes
};

struct TPacketPlan {
    TPacketPlanKind Kind = TPacketPlanKind::Banks32K;
    std::int32_t PacketCount = 1;   // P
    std::int32_t FirstLength = 256; // f: data bytes of packet 1
    std::int32_t FirstSequence = 0; // s0: sequence byte of packet 1
    std::int32_t LastLength = 0;    // L: data bytes kept from packet P
    // Bank-start packets: FirstBankStart, then every BankStep packets, at most
    // BankStartCount of them; FirstBankStart 0 when there are none.
    std::int32_t FirstBankStart = 0;
    std::int32_t BankStep = 0;
    std::int32_t BankStartCount = 0;
    bool ShortBankStart = false; // a bank-start packet carries 255 data bytes
    bool LeadingByte = false;    // packet 1 and bank-start packets open with a byte that is not data
    bool RestartSequence = false;
    std::uint8_t RestartValue = 0; // sequence byte of a bank-start packet when it restarts
    bool Crc16 = false;            // a CRC-16 (two bytes) instead of the 8-bit checksum

    bool IsBankStart(std::int32_t k) const;
    // Data bytes of packet k as the recorder sends them, a leading byte included.
    std::int32_t DataLength(std::int32_t k) const;
    // Sequence byte and checksum.
    std::int32_t Overhead() const { return Crc16 ? 3 : 2; }
    std::int32_t PacketLength(std::int32_t k) const { return DataLength(k) + Overhead(); }
    // Index of the first data byte of packet k that goes into the file.
    std::int32_t FirstKeptByte(std::int32_t k) const { return LeadingByte && (k == 1 || IsBankStart(k)) ? 1 : 0; }
    std::uint8_t SequenceByte(std::int32_t k) const;
};

// The plan for n bytes of the recorder's memory from a recorder of type with
// the firmware version byte given. Nothing for a type that has no memory to
// download.
std::optional<TPacketPlan> MakePacketPlan(std::int32_t n, TLoggerType type, std::uint8_t firmwareVersion);

} // namespace pelagon
