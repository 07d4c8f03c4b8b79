#include "core/model/logger_type.h"
#include "recorder-sim/recorder_sim.h"
#include "simulator/sim_exchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace pelagon {
namespace {

using test::Exchange;
using test::U;

using sim::TRecorderSim;
using sim::TSimFault;
using sim::TSimOutput;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t Again = 0x33;
constexpr std::uint8_t Stop = 0xCC;
constexpr std::uint8_t ReadMemory = 0x07;

// The checksums worked out bit by bit, apart from the program's tables.
std::uint8_t Crc8TableEntry(std::uint8_t index)
{
    unsigned value = index;
    for (int bit = 0; bit < 8; ++bit)
        value = (value & 0x80) ? ((value << 1) ^ 0x07) & 0xFF : (value << 1) & 0xFF;
    return static_cast<std::uint8_t>(value);
}

Bytes Checksum8(const Bytes &data)
{
    std::uint8_t sum = data.front();
    for (std::size_t i = 1; i < data.size(); ++i)
        sum ^= Crc8TableEntry(data[i]);
    return {sum};
}

Bytes Crc16HighFirst(const Bytes &data)
{
    unsigned crc = 0;
    for (const std::uint8_t byte : data) {
        crc ^= static_cast<unsigned>(byte) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x8005) & 0xFFFF : (crc << 1) & 0xFFFF;
    }
    return {static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc & 0xFF)};
}

// A packet written out by hand: its head, blank (0xFF) bytes, its tail.
// Sized once: gcc's Release build takes growing it by insert for an
// out-of-bounds access it is not.
Bytes Packet(std::initializer_list<std::uint8_t> head, std::size_t blank, std::initializer_list<std::uint8_t> tail)
{
    Bytes packet(head.size() + blank + tail.size(), 0xFF);
    std::copy(head.begin(), head.end(), packet.begin());
    std::copy(tail.begin(), tail.end(), packet.end() - static_cast<std::ptrdiff_t>(tail.size()));
    return packet;
}

Bytes Concat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(RecorderSimDownload, TheFirstPacketOfASmallMemoryByHand)
{
    // A sarvo below its large-memory firmware: 192 bytes from sequence 2,
    // 8-bit checksum 1 ^ T[2] ^ T[3] ^ 189 x T[255] = 1 ^ 0x0E ^ 0x09 ^ 0xF3.
    TRecorderSim sarvo(TesselSarvoNr, 1, 10);
    sarvo.SetMemory({1, 2, 3});
    EXPECT_EQ(Exchange(sarvo, {ReadMemory, U}), Packet({0x07, 1, 2, 3}, 189, {2, 0xF5}));

    // A flash sarvo: a whole page from sequence 2, CRC-16 0xE1D2 high byte first.
    TRecorderSim flash(TesselSarvoFNr, 1, 14);
    flash.SetMemory({1, 2, 3});
    EXPECT_EQ(Exchange(flash, {ReadMemory, U}), Packet({0x07, 1, 2, 3}, 253, {2, 0xE1, 0xD2}));
}

struct PlanCase {
    TLoggerType Type;
    std::uint8_t Firmware;
    int Packet;
    std::size_t Offset; // of the packet's first byte in the memory
    int Length;
    std::uint8_t Sequence;
    bool BankStart;
    bool Crc16;
};

// Worked out from the recorders' packet layouts: f memory bytes in packet 1,
// whole pages after it, 255 in a packet that opens a 32 KB or 64 KB bank.
const PlanCase PlanCases[] = {
    // 32 KB banks from sequence 2: banks open at 130 - 2 = 128, 256, ...;
    // the sequence starts again at 1 there.
    {TesselZervaNr, 8, 1, 0, 192, 2, false, false},
    {TesselZervaNr, 8, 2, 192, 256, 3, false, false},
    {TesselZervaNr, 8, 127, 192 + 125 * 256, 256, 128, false, false},
    {TesselZervaNr, 8, 128, 192 + 126 * 256, 255, 1, true, false},
    {TesselZervaNr, 8, 129, 192 + 126 * 256 + 255, 256, 2, false, false},
    {TesselZervaNr, 8, 256, 192 + 254 * 256 - 1, 255, 1, true, false},
    // newer firmware counts from 0: the hulmaRF starts at 2 - 1, its bank
    // still at 130 - 2 = 128, where the count starts again at 0
    {TesselHulmaRFNr, 7, 1, 0, 192, 1, false, true},
    {TesselHulmaRFNr, 7, 127, 192 + 125 * 256, 256, 127, false, true},
    {TesselHulmaRFNr, 7, 128, 192 + 126 * 256, 255, 0, true, true},
    {TesselHulmaRFNr, 7, 129, 192 + 126 * 256 + 255, 256, 1, false, true},
    // 64 KB banks: the hulma's 2 becomes 1 with its newer firmware, its banks
    // open at 257 - 1 = 256 and 512, starting again at 0
    {TesselHulmaNr, 19, 1, 0, 192, 1, false, true},
    {TesselHulmaNr, 19, 255, 192 + 253 * 256, 256, 255, false, true},
    {TesselHulmaNr, 19, 256, 65216, 255, 0, true, true},
    {TesselHulmaNr, 19, 257, 65216 + 255, 256, 1, false, true},
    {TesselHulmaNr, 19, 512, 65216 + 255 + 255 * 256, 255, 0, true, true},
    // the same hulma with older firmware: 32 KB banks, 8-bit checksum
    {TesselHulmaNr, 10, 128, 32448, 255, 1, true, false},
    // the irva's firmware 6 takes 64 KB banks before its large-memory version
    {TesselIrvaNr, 6, 1, 0, 192, 1, false, true},
    {TesselIrvaNr, 2, 1, 0, 192, 2, false, true},
    // the zerva's large memory: 64 KB banks from its own sequence 1
    {TesselZervaNr, 14, 1, 0, 192, 1, false, true},
    {TesselZervaNr, 14, 256, 65216, 255, 0, true, true},
    // whole pages: the flash sarvo numbers them from 2
    {TesselSarvoFNr, 14, 254, 253 * 256, 256, 255, false, true},
    {TesselSarvoFNr, 14, 255, 254 * 256, 256, 0, false, true},
    // the heart-rate family: one bank start, at 257 with the large memory
    // (the count starts again at 0), at 129 without it (the count goes on)
    {TesselHeartNr, 15, 256, 255 * 256, 256, 255, false, true},
    {TesselHeartNr, 15, 257, 256 * 256, 256, 0, true, true},
    {TesselHeartNr, 15, 258, 257 * 256, 256, 1, false, true},
    {TesselHeartNr, 10, 129, 128 * 256, 256, 128, true, true},
    {TesselSarvoHRTnr, 1, 129, 128 * 256, 256, 128, true, true},
    {TesselSarvoHRTnr, 2, 257, 256 * 256, 256, 0, true, true},
};

TEST(RecorderSimDownload, PacketsFollowTheRecordersPlan)
{
    for (const PlanCase &c : PlanCases) {
        SCOPED_TRACE(::testing::Message() << "type " << int(c.Type) << " firmware " << int(c.Firmware) << " packet "
                                        << c.Packet);
        TRecorderSim recorder(c.Type, 1, c.Firmware);
        recorder.FillMemory(77, recorder.MemoryCapacity());
        EXPECT_EQ(recorder.Plan().IsBankStart(c.Packet), c.BankStart);
        const Bytes data = recorder.Memory(c.Offset, static_cast<std::size_t>(c.Length));
        const Bytes checksum = c.Crc16 ? Crc16HighFirst(data) : Checksum8(data);
        EXPECT_EQ(recorder.Packet(c.Packet), Concat(Concat(data, {c.Sequence}), checksum));
    }
}

TEST(RecorderSimDownload, UAsksForTheNextPacketThreeForTheSameAndStopEndsIt)
{
    TRecorderSim recorder(TesselSarvoNr, 1, 10);
    recorder.FillMemory(5, 1000);
    EXPECT_EQ(Exchange(recorder, {ReadMemory}), Bytes{ReadMemory});
    EXPECT_EQ(Exchange(recorder, {U}), recorder.Packet(1));
    EXPECT_EQ(Exchange(recorder, {U}), recorder.Packet(2));
    EXPECT_EQ(Exchange(recorder, {Again}), recorder.Packet(2));
    EXPECT_EQ(Exchange(recorder, {U}), recorder.Packet(3));
    EXPECT_EQ(Exchange(recorder, {Stop}), Bytes{});
    EXPECT_EQ(recorder.SentPackets(), (std::vector<int>{1, 2, 2, 3}));
    EXPECT_EQ(Exchange(recorder, {0x0C}), (Bytes{0x0C, 2})) << "ready for the next command";
}

TEST(RecorderSimDownload, RecordedBytesComeFirstAndErasedOnesAfterThem)
{
    TRecorderSim recorder(TesselSarvoNr, 1, 10);
    recorder.FillMemory(9, 300);
    const Bytes recorded = recorder.Memory(0, 300);
    EXPECT_EQ(recorder.Memory(300, 2), (Bytes{0xFF, 0xFF}));
    const Bytes first = recorder.Packet(1);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 192), Bytes(recorded.begin(), recorded.begin() + 192));
    EXPECT_EQ(recorder.MemoryUsed(), 300u);

    TRecorderSim twin(TesselSarvoNr, 2, 10);
    twin.FillMemory(9, 300);
    EXPECT_EQ(twin.Memory(0, 300), recorded) << "the same seed, the same bytes";
    twin.FillMemory(10, 300);
    EXPECT_NE(twin.Memory(0, 300), recorded);
}

TEST(RecorderSimDownload, TheMemoryIsSizedByTypeAndFirmware)
{
    EXPECT_EQ(TRecorderSim(TesselSarvoNr, 1, 10).MemoryCapacity(), 65214u);
    EXPECT_EQ(TRecorderSim(TesselSarvoNr, 1, 16).MemoryCapacity(), 130751u);
    EXPECT_EQ(TRecorderSim(TesselSarvoFNr, 1, 14).MemoryCapacity(), 2097152u);
    EXPECT_EQ(TRecorderSim(TesselHeartNr, 1, 10).MemoryCapacity(), 65535u);
    EXPECT_EQ(TRecorderSim(TesselHeartNr, 1, 11).MemoryCapacity(), 131070u);
    EXPECT_EQ(TRecorderSim(TesselHulmaRFNr, 1, 200).MemoryCapacity(), 65215u) << "no large memory at all";

    TRecorderSim irva(TesselIrvaNr, 1, 2);
    EXPECT_THROW(irva.SetMemory(Bytes(7873)), std::length_error);
    EXPECT_THROW(irva.FillMemory(1, 7873), std::length_error);
    EXPECT_NO_THROW(irva.FillMemory(1, 7872));
}

TEST(RecorderSimDownload, TheRecorderIsSilentPastTheEndOfItsMemory)
{
    // 7872 bytes: 192 in packet 1 and thirty whole pages.
    TRecorderSim irva(TesselIrvaNr, 1, 2);
    irva.FillMemory(3, 7872);
    Exchange(irva, {ReadMemory, U});
    for (int packet = 2; packet <= 31; ++packet)
        EXPECT_EQ(Exchange(irva, {U}), irva.Packet(packet));
    EXPECT_EQ(Exchange(irva, {U}), Bytes{});
    EXPECT_EQ(irva.SentPackets().size(), 31u);
}

// Sends the download command and asks for packets up to `packet`; returns
// what came for that one.
TSimOutput RunTo(TRecorderSim &recorder, int packet)
{
    recorder.Receive(ReadMemory);
    TSimOutput out = recorder.Receive(U);
    for (int k = 2; k <= packet; ++k)
        out = recorder.Receive(U);
    return out;
}

struct FaultCase {
    TSimFault Fault;
    int Position;
};

const FaultCase PacketFaults[] = {
    {TSimFault::NoAnswer, 0},         {TSimFault::LateAnswer, 0},  {TSimFault::CorruptByte, 5},
    {TSimFault::DropByte, 5},         {TSimFault::ShortPacket, 0}, {TSimFault::EmptyPacket, 0},
    {TSimFault::BadChecksum, 0},      {TSimFault::RepeatedSequence, 0},
};

// The faulty packet, made by hand from the good one.
TSimOutput Spoilt(const TRecorderSim &recorder, int packet, const FaultCase &c)
{
    Bytes bytes = recorder.Packet(packet);
    const auto sequenceAt = static_cast<std::size_t>(recorder.Plan().Length(packet));
    switch (c.Fault) {
    case TSimFault::NoAnswer: return {};
    case TSimFault::LateAnswer: return {bytes, recorder.LateAnswerDelayMs};
    case TSimFault::CorruptByte: bytes[5] ^= 0x01; break;
    case TSimFault::DropByte: bytes.erase(bytes.begin() + 5); break;
    case TSimFault::ShortPacket: bytes.resize(bytes.size() / 2); break;
    case TSimFault::EmptyPacket: bytes.resize(1); break;
    case TSimFault::BadChecksum: bytes.back() ^= 0xFF; break;
    case TSimFault::RepeatedSequence: bytes[sequenceAt] = recorder.Plan().Sequence(packet - 1); break;
    default: break;
    }
    return {bytes, 0};
}

TEST(RecorderSimDownload, PacketFaultsHitTheNamedPacketOnce)
{
    struct Target {
        TLoggerType Type;
        std::uint8_t Firmware;
        int Packet;
        const char *What;
    };
    const Target targets[] = {
        {TesselZervaNr, 8, 2, "a packet after the first"},
        {TesselZervaNr, 8, 128, "a bank start"},
        {TesselIrvaNr, 2, 31, "the last packet of the memory"},
    };
    for (const Target &target : targets) {
        for (const FaultCase &c : PacketFaults) {
            SCOPED_TRACE(::testing::Message() << target.What << ", fault " << int(c.Fault));
            TRecorderSim recorder(target.Type, 1, target.Firmware);
            recorder.FillMemory(4, recorder.MemoryCapacity());
            recorder.LateAnswerDelayMs = 1234;
            recorder.InjectPacketFault(c.Fault, target.Packet, 1, c.Position);
            EXPECT_EQ(RunTo(recorder, target.Packet), Spoilt(recorder, target.Packet, c));
            EXPECT_EQ(recorder.Receive(Again), (TSimOutput{recorder.Packet(target.Packet), 0})) << "sent again whole";
        }
    }
}

TEST(RecorderSimDownload, TheFirstPacketCanBeSpoiltToo)
{
    TRecorderSim recorder(TesselSarvoNr, 1, 10);
    recorder.InjectPacketFault(TSimFault::RepeatedSequence, 1);
    recorder.Receive(ReadMemory);
    Bytes expected = recorder.Packet(1);
    expected[192] = 1; // the sequence byte before 2
    EXPECT_EQ(recorder.Receive(U).Bytes, expected);
    EXPECT_EQ(recorder.Receive(Again).Bytes, recorder.Packet(1));
}

TEST(RecorderSimDownload, APacketFaultCanLastSeveralSendings)
{
    TRecorderSim recorder(TesselSarvoNr, 1, 10);
    recorder.InjectPacketFault(TSimFault::EmptyPacket, 2, 3);
    const Bytes first = recorder.Packet(2);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(RunTo(recorder, 2).Bytes, Bytes{first.front()});
    EXPECT_EQ(recorder.Receive(Again).Bytes, Bytes{first.front()});
    EXPECT_EQ(recorder.Receive(Again).Bytes, Bytes{first.front()});
    EXPECT_EQ(recorder.Receive(Again).Bytes, first);
    EXPECT_EQ(recorder.SentPackets(), (std::vector<int>{1, 2, 2, 2, 2}));

    recorder.InjectPacketFault(TSimFault::NoAnswer, 1, 5);
    recorder.ClearFaults();
    EXPECT_EQ(RunTo(recorder, 1).Bytes, recorder.Packet(1));
}

TEST(RecorderSimDownload, OnlyPacketFaultsThatFitAPacketAreTaken)
{
    TRecorderSim recorder(TesselSarvoNr, 1, 10);
    EXPECT_THROW(recorder.InjectPacketFault(TSimFault::WrongEcho, 1), std::invalid_argument);
    EXPECT_THROW(recorder.InjectPacketFault(TSimFault::Refuse, 1), std::invalid_argument);
    EXPECT_THROW(recorder.InjectPacketFault(TSimFault::BadChecksum, 0), std::invalid_argument);
}

} // namespace
} // namespace pelagon
