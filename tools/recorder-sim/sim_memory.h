#pragma once

#include "recorder-sim/sim_types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pelagon::sim {

// How a recorder cuts its memory into packets when the PC downloads it:
// packet after packet, each the next stretch of memory followed by a sequence
// byte and a checksum. Packets are counted from 1. This is the recorder's
// side only: what it sends, not what the PC keeps of it.
struct TSimPacketPlan {
    int FirstLength = 256;     // memory bytes in packet 1
    int FirstSequence = 0;     // sequence byte of packet 1
    int FirstBankStart = 0;    // the first packet that opens a memory bank; 0: none
    int BankSpacing = 0;       // packets from one bank start to the next; 0: only one
    int BankStartCount = 0;    // bank starts at most; -1: as many as the memory holds
    int BankStartLength = 256; // memory bytes in a bank-start packet
    int BankSequence = -1;     // the sequence byte a bank-start packet starts again at; -1: it counts on
    bool Crc16 = false;        // CRC-16, high byte first, instead of the 8-bit checksum
    bool LeadingBytes = false; // packet 1 and the bank-start packet open with a byte of the recorder's own, no data

    bool IsBankStart(int packet) const;
    // Offset in the memory of the packet's first byte, and how many it holds.
    std::size_t Start(int packet) const;
    int Length(int packet) const;
    std::uint8_t Sequence(int packet) const;

private:
    // Bank starts among packets 2 .. packet - 1, and the last one up to packet.
    int BankStartsBefore(int packet) const;
    int LastBankStartUpTo(int packet) const;
};

// The plan of a recorder of type with that firmware version.
TSimPacketPlan PacketPlan(const TSimType &type, std::uint8_t firmware);

// Bytes the recorder's memory holds after its information image.
std::size_t MemoryCapacity(const TSimType &type, std::uint8_t firmware);

// The recorder's memory from the first byte after the information image, in
// the order the download sends it. It holds Used() recorded bytes; the rest
// reads as erased (0xFF), as does anything past the capacity. Recorded bytes
// are either given or a pseudo-random pattern computed per offset, so a
// memory of many megabytes costs nothing until it is read.
class TSimMemory {
public:
    explicit TSimMemory(std::size_t capacity) : capacity_(capacity) {}

    std::size_t Capacity() const { return capacity_; }
    std::size_t Used() const { return used_; }

    // used bytes of the pattern of seed. Throws std::length_error past the capacity.
    void Fill(std::uint32_t seed, std::size_t used);
    // These bytes from the start. Throws std::length_error past the capacity.
    void Set(std::vector<std::uint8_t> bytes);

    std::uint8_t At(std::size_t offset) const;
    std::vector<std::uint8_t> Read(std::size_t offset, std::size_t count) const;

private:
    std::size_t capacity_;
    std::size_t used_ = 0;
    std::optional<std::uint32_t> seed_;
    std::vector<std::uint8_t> bytes_;
};

// Packet as the recorder sends it: its memory bytes, the sequence byte and
// the checksum over the memory bytes.
std::vector<std::uint8_t> BuildPacket(const TSimPacketPlan &plan, const TSimMemory &memory, int packet);

} // namespace pelagon::sim
