#include "link/download/packet_plan.h"

#include "core/model/type_families.h"
#include "core/model/type_tables.h"

#include <limits>

namespace pelagon {

namespace {

constexpr std::int32_t PageLength = 256;
constexpr std::int32_t BankStartLength = 255;

// First packet of a banked plan: its data bytes f, its sequence byte s0 and
// the data bytes a of the first bank. F = 0 where the type never uses the plan.
struct TFirstPacket {
    std::int32_t F = 0;
    std::int32_t S0 = 0;
    std::int32_t A = 0;
};

struct TBankRows {
    TFirstPacket Small; // 32 KB banks, below the large-memory version
    TFirstPacket Large; // 64 KB banks
};

// The rows of the recorders with a short information image (type 6 below
// version 8, type 19 below version 5) and of type 1 with version 1 follow in
// FirstPacket.
constexpr TypeTable<TBankRows> BankRows = PerType<TBankRows>({
    /*  0 */ {{46, 1, 32558}, {}},
    /*  1 */ {{36, 2, 32292}, {}},
    /*  2 */ {{192, 2, 32448}, {192, 1, 65216}},
    /*  3 */ {{192, 2, 32448}, {}},
    /*  4 */ {{192, 2, 32448}, {192, 2, 65216}},
    /*  5 */ {{192, 2, 32448}, {192, 1, 65216}},
    /*  6 */ {{36, 3, 32036}, {36, 2, 64804}},
    /*  7 */ {{112, 2, 32368}, {112, 1, 65136}},
    /*  8 */ {{46, 3, 32046}, {}},
    /*  9 */ {{162, 2, 32418}, {162, 1, 65186}},
    /* 10 */ {{36, 3, 32036}, {36, 2, 64804}},
    /* 11 */ {{192, 3, 32192}, {192, 2, 64960}},
    /* 12 */ {{192, 3, 32192}, {192, 2, 64960}},
    /* 13 */ {{192, 4, 31936}, {192, 3, 64704}},
    /* 14 */ {{162, 2, 32418}, {162, 1, 65186}},
    /* 15 */ {{}, {}},
    /* 16 */ {{192, 2, 7872}, {192, 2, 16064}},
    /* 17 */ {{192, 3, 32192}, {192, 2, 64960}},
    /* 18 */ {{192, 3, 32192}, {192, 2, 64960}},
    /* 19 */ {{192, 3, 31936}, {192, 3, 64704}},
    /* 20 */ {{256, 4, 31936}, {256, 4, 64511}},
    /* 21 */ {{46, 1, 32558}, {192, 3, 64704}},
    /* 22 */ {{192, 2, 32448}, {}},
    /* 23 */ {{}, {}},
    /* 24 */ {{192, 2, 32448}, {}},
    /* 25 */ {{}, {}},
    /* 26 */ {{}, {}},
    /* 27 */ {{192, 2, 32448}, {}},
    /* 28 */ {{}, {}},
    /* 29 */ {{}, {}},
    /* 30 */ {{36, 2, 32292}, {}},
    /* 31 */ {{}, {}},
    /* 32 */ {{}, {}},
    /* 33 */ {{}, {}},
    /* 34 */ {{46, 1, 32558}, {}},
    /* 35 */ {{36, 2, 32292}, {}},
});

// The USB recorders are read in whole pages.
constexpr TypeTable<bool> WholePageTypes = UsbTypes;

// Bank starts of the 32 KB plan after the first bank.
constexpr std::int32_t MaxBankStarts32K = 31;
constexpr std::int32_t PagesPerBank32K = 128;
constexpr std::int32_t PagesPerBank64K = 256;

bool Reaches(std::uint8_t version, std::uint8_t threshold)
{
    return threshold != 255 && version >= threshold;
}

bool ShortInformationImage(TLoggerType type, std::uint8_t version)
{
    return (type == TesselCTDNr && version < 8) || (type == TesselMagneticNr && version < 5);
}

TFirstPacket FirstPacket(TLoggerType type, std::uint8_t version, bool large)
{
    if (type == VostrelQVnr && version == 1 && !large)
        return {114, 2, 32370};
    if (ShortInformationImage(type, version)) {
        if (type == TesselCTDNr && !large)
            return {36, 2, 32292};
        if (type == TesselMagneticNr)
            return large ? TFirstPacket{192, 2, 64960} : TFirstPacket{192, 2, 32192};
    }
    return large ? BankRows[type].Large : BankRows[type].Small;
}

std::int32_t CeilPages(std::int32_t bytes)
{
    return (bytes + PageLength - 1) / PageLength;
}

// Bytes kept from the last of the whole pages that hold `bytes`.
std::int32_t LastPageBytes(std::int32_t bytes)
{
    const std::int32_t rest = bytes % PageLength;
    return rest == 0 ? PageLength : rest;
}

struct TCount {
    std::int32_t P;
    std::int32_t L;
};

// n bytes of a memory read in whole pages after a first packet of f bytes.
TCount CountPages(std::int32_t n, std::int32_t f)
{
    if (n <= f)
        return {1, n};
    return {1 + CeilPages(n - f), LastPageBytes(n - f)};
}

// n bytes of a banked memory: the first bank holds firstBankBytes; each later
// bank opens with a packet of 255 bytes at packet bankStart + j * step and
// fills the rest of its step - 1 packets with whole pages.
TCount CountBanked(std::int32_t n, std::int32_t f, std::int32_t firstBankBytes, std::int32_t bankStart,
                   std::int32_t step, std::int32_t maxBankStarts)
{
    if (n <= firstBankBytes)
        return CountPages(n, f);
    const std::int32_t rest = n - firstBankBytes;
    const std::int32_t bankBytes = BankStartLength + (step - 1) * PageLength;
    std::int32_t bank = (rest - 1) / bankBytes;
    if (bank > maxBankStarts - 1)
        bank = maxBankStarts - 1;
    const std::int32_t inBank = rest - bank * bankBytes;
    const std::int32_t start = bankStart + bank * step;
    if (inBank <= BankStartLength)
        return {start, inBank};
    return {start + CeilPages(inBank - BankStartLength), LastPageBytes(inBank - BankStartLength)};
}

} // namespace

bool TPacketPlan::IsBankStart(std::int32_t k) const
{
    if (FirstBankStart <= 0 || k < FirstBankStart || BankStep <= 0)
        return false;
    const std::int32_t offset = k - FirstBankStart;
    return offset % BankStep == 0 && offset / BankStep < BankStartCount;
}

std::int32_t TPacketPlan::DataLength(std::int32_t k) const
{
    if (k == 1)
        return FirstLength;
    if (ShortBankStart && IsBankStart(k))
        return BankStartLength;
    return PageLength;
}

std::uint8_t TPacketPlan::SequenceByte(std::int32_t k) const
{
    std::int32_t value = FirstSequence + (k - 1);
    if (RestartSequence && FirstBankStart > 0 && BankStep > 0 && k >= FirstBankStart) {
        std::int32_t bank = (k - FirstBankStart) / BankStep;
        if (bank > BankStartCount - 1)
            bank = BankStartCount - 1;
        value = RestartValue + (k - (FirstBankStart + bank * BankStep));
    }
    // The recorder's counter is one byte.
    return static_cast<std::uint8_t>(value & 0xFF);
}

std::optional<TPacketPlan> MakePacketPlan(std::int32_t n, TLoggerType type, std::uint8_t firmwareVersion)
{
    const std::uint8_t v = firmwareVersion;
    const bool large = Reaches(v, LargeMemoryMinVersion[type]);
    TPacketPlan plan;
    plan.Crc16 = Reaches(v, Crc16PacketVersion[type]);
    plan.FirstLength = PageLength;
    const std::int32_t bytes = n > 0 ? n : 0;

    if (type == TesselSarvoFNr) {
        plan.Kind = TPacketPlanKind::Flash;
        plan.FirstSequence = 2;
        const TCount count = CountPages(bytes, PageLength);
        plan.PacketCount = count.P;
        plan.LastLength = count.L;
        return plan;
    }

    // Type 16 with version 6 or 8 has the 64 KB banks below its large-memory version.
    const bool large64 = large || (type == TesselIrvaNr && (v == 6 || v == 8));
    if (HeartMemoryTypes[type] || (!large64 && WholePageTypes[type])) {
        plan.Kind = HeartMemoryTypes[type] ? TPacketPlanKind::HeartFamily : TPacketPlanKind::WholePages;
        plan.FirstSequence = 0;
        plan.PacketCount = bytes > 0 ? CeilPages(bytes) : 1;
        plan.LastLength = bytes > 0 ? LastPageBytes(bytes) : 0;
        if (plan.Kind == TPacketPlanKind::HeartFamily) {
            plan.LeadingByte = true;
            plan.FirstBankStart = (large || type == TarnelTxNr) ? 257 : 129;
            plan.BankStep = 1;
            plan.BankStartCount = 1;
            plan.RestartSequence = large;
            plan.RestartValue = 0;
        }
        return plan;
    }

    const TFirstPacket first = FirstPacket(type, v, large64);
    if (first.F == 0)
        return std::nullopt;

    plan.Kind = large64 ? TPacketPlanKind::Banks64K : TPacketPlanKind::Banks32K;
    plan.FirstLength = first.F;
    plan.FirstSequence = first.S0;
    if (Reaches(v, NewFirmwareVersion[type]) && plan.FirstSequence > 0)
        --plan.FirstSequence;
    plan.ShortBankStart = true;
    plan.RestartSequence = true;
    plan.RestartValue = (!large && !Reaches(v, NewFirmwareVersion[type])) ? 1 : 0;

    TCount count{};
    if (large64) {
        plan.FirstBankStart = 257 - plan.FirstSequence;
        plan.BankStep = PagesPerBank64K;
        plan.BankStartCount = std::numeric_limits<std::int32_t>::max();
        // The first bank as its packets hold it, so that the shortened
        // bank-start packets are made up for and every byte asked for comes.
        const std::int32_t firstBank = plan.FirstLength + (plan.FirstBankStart - 2) * PageLength;
        count = CountBanked(bytes, plan.FirstLength, firstBank, plan.FirstBankStart, plan.BankStep,
                            plan.BankStartCount);
    } else {
        plan.FirstBankStart = 130 - first.S0;
        plan.BankStep = PagesPerBank32K;
        plan.BankStartCount = MaxBankStarts32K;
        count = CountBanked(bytes, plan.FirstLength, first.A, plan.FirstBankStart, plan.BankStep,
                            plan.BankStartCount);
    }
    plan.PacketCount = count.P;
    plan.LastLength = count.L;
    return plan;
}

} // namespace pelagon
