#include "recorder-sim/sim_memory.h"

#include "core/images/checksums.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace pelagon::sim {

namespace {

constexpr int PageSize = 256;
constexpr std::uint8_t Erased = 0xFF;

enum class TPlanKind {
    Banked,      // 32 KB banks, or 64 KB banks from the large-memory firmware
    Flash,       // whole pages, the first numbered 2
    LeadingByte, // whole pages, two of them led by a byte that is no data
    WholePages,  // whole pages numbered from 0, no banks
};

struct TFirstPacket {
    int Length = 0;
    int Sequence = 0;
};

struct TPlanRow {
    int Type;
    TPlanKind Kind;
    TFirstPacket SmallBanks; // memory bytes and sequence byte of packet 1 with 32 KB banks
    TFirstPacket LargeBanks; // the same with 64 KB banks; {} where the type has none
    TFirstPacket OldImage{}; // with 32 KB banks behind the older, shorter image
};

using enum TPlanKind;

// Type, kind, first packet with 32 KB banks, with 64 KB banks, behind the
// older image.
constexpr TPlanRow PlanRows[] = {
    {0, Banked, {46, 1}, {}},
    {1, Banked, {36, 2}, {}, {114, 2}},
    {2, Banked, {192, 2}, {192, 1}},
    {3, Banked, {192, 2}, {}},
    {4, Banked, {192, 2}, {192, 2}},
    {5, Banked, {192, 2}, {192, 1}},
    {6, Banked, {36, 3}, {36, 2}, {36, 2}},
    {9, Banked, {162, 2}, {162, 1}},
    {10, Banked, {36, 3}, {36, 2}},
    {14, Banked, {162, 2}, {162, 1}},
    {15, Flash, {}, {}},
    {16, Banked, {192, 2}, {192, 2}},
    {20, Banked, {256, 4}, {256, 4}},
    {23, LeadingByte, {}, {}},
    {24, Banked, {192, 2}, {}},
    {26, LeadingByte, {}, {}},
    {27, Banked, {192, 2}, {}},
    {29, LeadingByte, {}, {}},
    {33, LeadingByte, {}, {}},
    {34, LeadingByte, {}, {}},
    {25, WholePages, {}, {}},
    {31, WholePages, {}, {}},
    {32, WholePages, {}, {}},
};

const TPlanRow &PlanRow(int type)
{
    for (const TPlanRow &row : PlanRows)
        if (row.Type == type)
            return row;
    throw std::invalid_argument("No packet plan for recorder type " + std::to_string(type));
}

// A firmware threshold of the per-type tables; 255 means never.
bool Reaches(std::uint8_t firmware, std::uint8_t threshold)
{
    return threshold != 255 && firmware >= threshold;
}

TFirstPacket FirstPacket(const TPlanRow &row, bool largeBanks)
{
    return largeBanks ? row.LargeBanks : row.SmallBanks;
}

// Pattern byte at offset: splitmix64 of seed and offset, so any stretch of
// the memory can be read without computing what lies before it.
std::uint8_t PatternByte(std::uint32_t seed, std::size_t offset)
{
    std::uint64_t x = (static_cast<std::uint64_t>(seed) << 40) ^ offset;
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    x ^= x >> 31;
    return static_cast<std::uint8_t>(x);
}

void CheckFits(std::size_t used, std::size_t capacity)
{
    if (used > capacity)
        throw std::length_error("The recorder's memory holds " + std::to_string(capacity) + " bytes, not " +
                                std::to_string(used));
}

} // namespace

TSimPacketPlan PacketPlan(const TSimType &type, std::uint8_t firmware)
{
    const bool largeMemory = Reaches(firmware, type.LargeMemory);
    const bool newFirmware = Reaches(firmware, type.NewFirmware);
    const TPlanRow &row = PlanRow(type.Number);
    TSimPacketPlan plan;
    plan.Crc16 = Reaches(firmware, type.Crc16Packets);
    switch (row.Kind) {
    case Flash:
        plan.FirstSequence = 2;
        return plan;
    case WholePages:
        return plan;
    case LeadingByte:
        // The Tarnel transmitter has the later bank start from the first firmware.
        plan.FirstBankStart = largeMemory || type.Number == 33 ? 257 : 129;
        plan.BankStartCount = 1;
        plan.LeadingBytes = true;
        if (largeMemory)
            plan.BankSequence = 0;
        return plan;
    case Banked:
        break;
    }

    // The irva's firmware 6 and 8 have the large banks before the others do.
    const bool largeBanks = largeMemory || (type.Number == 16 && (firmware == 6 || firmware == 8));
    TFirstPacket first = FirstPacket(row, largeBanks);
    // The older, shorter image leaves the first bank one page more; the QV's
    // first packet behind it is known for its firmware 1 alone.
    if (HasOldImage(type, firmware) && !largeBanks && (type.Number != 1 || firmware == 1))
        first = row.OldImage;
    plan.FirstLength = first.Length;
    // Newer firmware numbers its pages from 0.
    plan.FirstSequence = newFirmware && first.Sequence > 0 ? first.Sequence - 1 : first.Sequence;
    if (largeBanks) {
        plan.FirstBankStart = 257 - plan.FirstSequence;
        plan.BankSpacing = 256;
        plan.BankStartCount = -1;
    } else {
        plan.FirstBankStart = 130 - first.Sequence;
        plan.BankSpacing = 128;
        plan.BankStartCount = 31;
    }
    // A bank begins with a byte that the recorder keeps to itself.
    plan.BankStartLength = PageSize - 1;
    plan.BankSequence = !largeMemory && !newFirmware ? 1 : 0;
    return plan;
}

bool TSimPacketPlan::IsBankStart(int packet) const
{
    return FirstBankStart > 0 && packet >= FirstBankStart && LastBankStartUpTo(packet) == packet;
}

int TSimPacketPlan::LastBankStartUpTo(int packet) const
{
    if (FirstBankStart == 0 || packet < FirstBankStart)
        return 0;
    if (BankSpacing == 0)
        return FirstBankStart;
    int index = (packet - FirstBankStart) / BankSpacing;
    if (BankStartCount >= 0)
        index = std::min(index, BankStartCount - 1);
    return FirstBankStart + index * BankSpacing;
}

int TSimPacketPlan::BankStartsBefore(int packet) const
{
    if (FirstBankStart == 0 || packet <= FirstBankStart)
        return 0;
    if (BankSpacing == 0)
        return 1;
    const int count = (packet - 1 - FirstBankStart) / BankSpacing + 1;
    return BankStartCount >= 0 ? std::min(count, BankStartCount) : count;
}

std::size_t TSimPacketPlan::Start(int packet) const
{
    if (packet <= 1)
        return 0;
    const std::size_t wholePages = static_cast<std::size_t>(FirstLength) + static_cast<std::size_t>(packet - 2) * PageSize;
    return wholePages - static_cast<std::size_t>(PageSize - BankStartLength) * static_cast<std::size_t>(BankStartsBefore(packet));
}

int TSimPacketPlan::Length(int packet) const
{
    if (packet == 1)
        return FirstLength;
    return IsBankStart(packet) ? BankStartLength : PageSize;
}

std::uint8_t TSimPacketPlan::Sequence(int packet) const
{
    const int bankStart = BankSequence >= 0 ? LastBankStartUpTo(packet) : 0;
    const int value = bankStart > 0 ? BankSequence + (packet - bankStart) : FirstSequence + (packet - 1);
    return static_cast<std::uint8_t>(value & 0xFF);
}

std::size_t MemoryCapacity(const TSimType &type, std::uint8_t firmware)
{
    return Reaches(firmware, type.LargeMemory) ? type.LargeMemorySize : MemorySizeAt(type, firmware);
}

void TSimMemory::Fill(std::uint32_t seed, std::size_t used)
{
    CheckFits(used, capacity_);
    seed_ = seed;
    bytes_.clear();
    used_ = used;
}

void TSimMemory::Set(std::vector<std::uint8_t> bytes)
{
    CheckFits(bytes.size(), capacity_);
    seed_.reset();
    used_ = bytes.size();
    bytes_ = std::move(bytes);
}

std::uint8_t TSimMemory::At(std::size_t offset) const
{
    if (offset >= used_)
        return Erased;
    return seed_ ? PatternByte(*seed_, offset) : bytes_[offset];
}

std::vector<std::uint8_t> TSimMemory::Read(std::size_t offset, std::size_t count) const
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = At(offset + i);
    return bytes;
}

std::vector<std::uint8_t> BuildPacket(const TSimPacketPlan &plan, const TSimMemory &memory, int packet)
{
    const int length = plan.Length(packet);
    std::vector<std::uint8_t> bytes = memory.Read(plan.Start(packet), static_cast<std::size_t>(length));
    std::vector<std::uint8_t> checksum;
    if (plan.Crc16) {
        const auto wire = Crc16WireBytes(Crc16(bytes, static_cast<std::uint16_t>(length), 0));
        checksum.assign(wire.begin(), wire.end());
    } else {
        std::uint8_t sum = bytes.front();
        for (std::size_t i = 1; i < bytes.size(); ++i)
            sum = Crc8Step(bytes[i], sum);
        checksum.push_back(sum);
    }
    bytes.push_back(plan.Sequence(packet));
    bytes.insert(bytes.end(), checksum.begin(), checksum.end());
    return bytes;
}

} // namespace pelagon::sim
