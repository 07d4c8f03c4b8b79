/*
 * Checks MakePacketPlan, which turns a requested byte count, logger type and firmware version into
 * an optional TPacketPlan describing the download's packets. The plan gives a family kind, a
 * packet count, the lengths of the first and last packets, the first sequence byte, where banks
 * start and whether packets end in a CRC16. The tests also check the per-packet queries for wire
 * length, first kept byte, bank starts and sequence bytes. The expected numbers are fixed per
 * logger family and firmware version, so each case pins one branch of the plan.
 */
#include "link/download/packet_plan.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelagon {
namespace {

using Kind = TPacketPlanKind;

// One expected plan: P is the packet count, F the first packet's data length, S0 its sequence
// byte, L the last packet's data length and Crc16 whether packets end in two checksum bytes.
struct PlanCase {
    const char *Name;
    TLoggerType Type;
    std::uint8_t Version;
    std::int32_t N;
    Kind PlanKind;
    std::int32_t P;
    std::int32_t F;
    std::int32_t S0;
    std::int32_t L;
    std::int32_t E; // first bank start, 0 for none
    bool Crc16;
};

// Sizes are picked at page and bank edges. For sarvo version 10, 32448 = 192 + 126 * 256 fills 127
// packets. One more byte opens packet 128 at the bank start. That packet holds only 255 bytes, so
// 32703 still fits in it and 32704 needs a 129th packet.
TEST(PacketPlan, CountsPacketsForEveryFamily)
{
    const PlanCase cases[] = {
        // Flash: first page whole, sequence k + 1.
        {"flash, less than a page", TesselSarvoFNr, 8, 100, Kind::Flash, 1, 256, 2, 100, 0, true},
        {"flash, one page", TesselSarvoFNr, 8, 256, Kind::Flash, 1, 256, 2, 256, 0, true},
        {"flash, a byte more", TesselSarvoFNr, 7, 257, Kind::Flash, 2, 256, 2, 1, 0, false},
        {"flash, whole memory", TesselSarvoFNr, 14, 1048064, Kind::Flash, 4094, 256, 2, 256, 0, true},
        // Heart-rate and acoustic family.
        {"heart, large memory", TesselHeartNr, 15, 65535, Kind::HeartFamily, 256, 256, 0, 255, 257, true},
        {"heart, two banks", TesselHeartNr, 15, 131070, Kind::HeartFamily, 512, 256, 0, 254, 257, true},
        {"heart, small memory", TesselHeartNr, 10, 600, Kind::HeartFamily, 3, 256, 0, 88, 129, true},
        {"acoustic transmitter", TarnelTxNr, 2, 43689, Kind::HeartFamily, 171, 256, 0, 169, 257, true},
        {"sarvo-HRT, one page", TesselSarvoHRTnr, 1, 512, Kind::HeartFamily, 2, 256, 0, 256, 129, true},
        // Whole pages of the cable recorders.
        {"Vostrel CTD", VostrelCTDnr, 6, 1000, Kind::WholePages, 4, 256, 0, 232, 0, true},
        {"Vostrel TD, exact pages", VostrelTDNr, 3, 1024, Kind::WholePages, 4, 256, 0, 256, 0, true},
        {"PT Quorvan", PTQuorvanNr, 1, 33554432, Kind::WholePages, 131072, 256, 0, 256, 0, true},
        // 32 KB banks.
        {"sarvo, less than the first packet", TesselSarvoNr, 10, 100, Kind::Banks32K, 1, 192, 2, 100, 128, false},
        {"sarvo, first packet exactly", TesselSarvoNr, 10, 192, Kind::Banks32K, 1, 192, 2, 192, 128, false},
        {"sarvo, first bank full", TesselSarvoNr, 10, 32448, Kind::Banks32K, 127, 192, 2, 256, 128, false},
        {"sarvo, one byte of the second bank", TesselSarvoNr, 10, 32449, Kind::Banks32K, 128, 192, 2, 1, 128,
         false},
        {"sarvo, bank-start packet full", TesselSarvoNr, 10, 32703, Kind::Banks32K, 128, 192, 2, 255, 128, false},
        {"sarvo, a byte past it", TesselSarvoNr, 10, 32704, Kind::Banks32K, 129, 192, 2, 1, 128, false},
        {"sarvo, second bank full", TesselSarvoNr, 10, 65215, Kind::Banks32K, 255, 192, 2, 256, 128, false},
        {"sarvo, third bank begun", TesselSarvoNr, 10, 65216, Kind::Banks32K, 256, 192, 2, 1, 128, false},
        {"orvi, all 32 banks", VostrelOrviNr, 23, 1048335, Kind::Banks32K, 4096, 46, 1, 256, 129, false},
        {"QV version 1", VostrelQVnr, 1, 32371, Kind::Banks32K, 128, 114, 2, 1, 128, false},
        {"QV later versions", VostrelQVnr, 3, 32293, Kind::Banks32K, 128, 36, 2, 1, 128, false},
        {"hulma, newer firmware numbers from 0", TesselHulmaNr, 12, 32449, Kind::Banks32K, 128, 192, 1, 1, 128,
         true},
        {"CTD, short image", TesselCTDNr, 7, 32293, Kind::Banks32K, 128, 36, 2, 1, 128, false},
        {"CTD, full image", TesselCTDNr, 9, 32037, Kind::Banks32K, 127, 36, 3, 1, 127, false},
        {"logic", TesselLogicNr, 1, 32419, Kind::Banks32K, 128, 162, 2, 1, 128, false},
        {"sonic", TesselSonicNr, 3, 31937, Kind::Banks32K, 126, 192, 4, 1, 126, false},
        {"irva, old firmware", TesselIrvaNr, 5, 7872, Kind::Banks32K, 31, 192, 1, 256, 128, true},
        {"irva, oldest firmware", TesselIrvaNr, 2, 7872, Kind::Banks32K, 31, 192, 2, 256, 128, true},
        {"magnetic version 0", TesselMagneticNr, 0, 32193, Kind::Banks32K, 128, 192, 2, 1, 128, false},
        {"kovra version 0", TesselKovraNr, 0, 32559, Kind::Banks32K, 129, 46, 1, 1, 129, false},
        {"Tarnel Rx", TarnelRxNr, 2, 32559, Kind::Banks32K, 129, 46, 0, 1, 129, true},
        {"Vostrel LC", VostrelLCnr, 1, 32293, Kind::Banks32K, 128, 36, 2, 1, 128, false},
        // 64 KB banks: shortened bank-start packets are made up for.
        {"sarvo large, first bank full", TesselSarvoNr, 16, 65216, Kind::Banks64K, 255, 192, 1, 256, 256, true},
        {"sarvo large, bank-start packet", TesselSarvoNr, 16, 65471, Kind::Banks64K, 256, 192, 1, 255, 256, true},
        {"sarvo large, past the bank start", TesselSarvoNr, 16, 65472, Kind::Banks64K, 257, 192, 1, 1, 256, true},
        {"logic large, two bank starts", TesselLogicNr, 2, 131021, Kind::Banks64K, 513, 162, 1, 45, 256, true},
        {"hulma large", TesselHulmaNr, 19, 65216, Kind::Banks64K, 255, 192, 1, 256, 256, true},
        {"CTD large", TesselCTDNr, 11, 64804, Kind::Banks64K, 254, 36, 2, 256, 255, true},
        {"irva version 6", TesselIrvaNr, 6, 16064, Kind::Banks64K, 63, 192, 1, 256, 256, true},
        {"magnetic short image", TesselMagneticNr, 4, 64960, Kind::Banks64K, 254, 192, 2, 256, 255, true},
        {"magnetic", TesselMagneticNr, 5, 64704, Kind::Banks64K, 253, 192, 3, 256, 254, true},
        {"GeoMag", TesselGeoMagNr, 3, 64512, Kind::Banks64K, 252, 256, 4, 256, 253, true},
        {"kovra large", TesselKovraNr, 1, 64704, Kind::Banks64K, 253, 192, 3, 256, 254, true},
        // Nothing asked for: one packet, nothing kept.
        {"nothing", TesselZervaNr, 5, 0, Kind::Banks32K, 1, 192, 2, 0, 128, false},
    };
    // SCOPED_TRACE tags every failure below with the case name, because the loop shares one set of
    // assertions.
    for (const PlanCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<TPacketPlan> plan = MakePacketPlan(c.N, c.Type, c.Version);
        // ASSERT rather than EXPECT, since the field checks dereference the optional.
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->Kind, c.PlanKind);
        EXPECT_EQ(plan->PacketCount, c.P);
        EXPECT_EQ(plan->FirstLength, c.F);
        EXPECT_EQ(plan->FirstSequence, c.S0);
        EXPECT_EQ(plan->LastLength, c.L);
        EXPECT_EQ(plan->FirstBankStart, c.E);
        EXPECT_EQ(plan->Crc16, c.Crc16);
        // The sequence byte of packet 1 must agree with the plan's own FirstSequence field.
        EXPECT_EQ(plan->SequenceByte(1), c.S0);
    }
}

TEST(PacketPlan, AHalvaneHasNoMemoryToDownload)
{
    // An empty optional marks a logger type with no memory to read, whatever the size asked for.
    EXPECT_FALSE(MakePacketPlan(1000, ltHalvane, 7).has_value());
}

// Wire length is data length, plus the sequence byte, plus one checksum byte, or two when Crc16 is
// set.
TEST(PacketPlan, PacketLengthsFollowDataChecksumAndBankStarts)
{
    // For this plan (no CRC16), 192 + 2 for packet 1 and 256 + 2 for ordinary pages. The
    // bank-start packets 128 and 256 carry 255 data bytes, so they are 257.
    const TPacketPlan small = *MakePacketPlan(70000, TesselSarvoNr, 10);
    EXPECT_EQ(small.PacketLength(1), 192 + 2);
    EXPECT_EQ(small.PacketLength(2), 258);
    EXPECT_EQ(small.PacketLength(128), 257);
    EXPECT_EQ(small.PacketLength(256), 257);
    EXPECT_EQ(small.PacketLength(257), 258);

    // This plan uses CRC16, so each packet has three trailing bytes. Packet 1 is 192 + 3, ordinary
    // pages are 259, and bank-start packets 256 and 512 are 255 + 3 = 258.
    const TPacketPlan large = *MakePacketPlan(200000, TesselSarvoNr, 16);
    EXPECT_EQ(large.PacketLength(1), 192 + 3);
    EXPECT_EQ(large.PacketLength(256), 258);
    EXPECT_EQ(large.PacketLength(512), 258);
    EXPECT_EQ(large.PacketLength(257), 259);

    // Heart-family packets keep a full 259-byte length even at the bank start 257. Instead, the
    // first byte of packet 1 and of each bank-start packet is dropped, which FirstKeptByte reports
    // as 1.
    const TPacketPlan heart = *MakePacketPlan(131070, TesselHeartNr, 15);
    EXPECT_EQ(heart.PacketLength(1), 259);
    EXPECT_EQ(heart.PacketLength(257), 259);
    EXPECT_EQ(heart.FirstKeptByte(1), 1);
    EXPECT_EQ(heart.FirstKeptByte(2), 0);
    EXPECT_EQ(heart.FirstKeptByte(257), 1);
    EXPECT_EQ(heart.FirstKeptByte(258), 0);
}

// Scanning 300 packets past the end shows the bank starts are bounded by a count, not by
// PacketCount. Here they run from 129 in steps of 128, so the 31st is 129 + 30 * 128 = 3969.
TEST(PacketPlan, BankStartsOfThe32KbPlanStopAfter31)
{
    const TPacketPlan plan = *MakePacketPlan(1048335, VostrelOrviNr, 23);
    std::vector<std::int32_t> starts;
    // Packets are numbered from 1, matching the plan's queries.
    for (std::int32_t k = 1; k <= plan.PacketCount + 300; ++k)
        if (plan.IsBankStart(k))
            starts.push_back(k);
    ASSERT_EQ(starts.size(), 31u);
    EXPECT_EQ(starts.front(), 129);
    EXPECT_EQ(starts[1], 257);
    EXPECT_EQ(starts.back(), 129 + 30 * 128);
}

struct SequenceCase {
    const char *Name;
    TLoggerType Type;
    std::uint8_t Version;
    std::int32_t N;
    // Pairs of packet number and expected sequence byte, checked independently, so they need not
    // be consecutive.
    std::vector<std::pair<std::int32_t, int>> Expected; // packet, sequence byte
};

// Sequence bytes wrap modulo 256 or restart at bank starts, depending on the family. For flash,
// packet 255 gives 255 + 1 = 256, which wraps to 0. For whole pages, packet 700 gives 699 mod 256
// = 187. For old 32 KB firmware, packet 127 carries 128 and bank-start packet 128 restarts at 1.
TEST(PacketPlan, SequenceBytesRestartAtBankStartsAsTheFirmwareDoes)
{
    const SequenceCase cases[] = {
        {"flash counts k + 1 and wraps", TesselSarvoFNr, 8, 1048064, {{1, 2}, {254, 255}, {255, 0}, {4094, 255}}},
        {"whole pages count k - 1 and wrap", VostrelCTDnr, 6, 200000, {{1, 0}, {256, 255}, {257, 0}, {700, 187}}},
        {"heart large restarts at 0", TesselHeartNr, 15, 131070, {{1, 0}, {256, 255}, {257, 0}, {512, 255}}},
        {"heart small runs on", TesselHeartNr, 10, 65535, {{128, 127}, {129, 128}, {256, 255}}},
        {"32 KB old firmware restarts at 1", TesselSarvoNr, 10, 100000, {{1, 2}, {127, 128}, {128, 1}, {129, 2},
                                                                        {255, 128}, {256, 1}}},
        {"32 KB newer firmware restarts at 0", TesselHulmaNr, 12, 100000, {{1, 1}, {127, 127}, {128, 0}, {256, 0}}},
        {"64 KB restarts at 0", TesselLogicNr, 2, 200000, {{1, 1}, {255, 255}, {256, 0}, {511, 255}, {512, 0}}},
        {"64 KB irva version 6", TesselIrvaNr, 6, 16064, {{1, 1}, {63, 63}}},
    };
    for (const SequenceCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TPacketPlan plan = *MakePacketPlan(c.N, c.Type, c.Version);
        // Each expected pair is bound to k and sequence, and the streamed packet number identifies
        // which entry failed.
        for (const auto &[k, sequence] : c.Expected)
            EXPECT_EQ(plan.SequenceByte(k), sequence) << "packet " << k;
    }
}

} // namespace
} // namespace pelagon
