/*
 * Tests the recorder memory download and its .DAD output, where each byte is written as a decimal
 * number on its own CRLF line. TDadFileWriter is checked on its own, including partial writes and
 * failed syncs or closes under injected disk faults. RetrieveMemoryPackets is then run against a
 * ScriptedMemory recorder answering on the link fixture's port. These tests check the bytes the PC
 * sends, the file, the statistics and the pauses for different recorder types, bank layouts,
 * checksum, sequence and length faults, stops and vanishing devices. StreamTest covers
 * DumpMemoryToTextFile, where the recorder sends its whole memory after echoing the command.
 */
#include "link/download/dad_file.h"
#include "link/device/link_errors.h"
#include "link/download/memory_download.h"
#include "link/download/packet_plan.h"
#include "download_fixture.h"
#include "platform/write_fault.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace pelagon {
namespace {

// Short names for the bytes the PC sends: U accepts (and, after the echo, starts the transfer),
// Again asks for the same packet once more.
constexpr std::uint8_t U = AcceptByte;
constexpr std::uint8_t Again = RefuseByte;
constexpr std::uint8_t Cmd = ReadMemoryCommand;

class DownloadTest : public LinkTest {
protected:
    // Each test starts with reset download statistics and a fresh temporary folder for the .DAD
    // path. It uses a type 2 recorder at firmware version 10 over an opened port.
    void SetUp() override
    {
        LinkTest::SetUp();
        ResetDownloadStats();
        ASSERT_TRUE(dir_.isValid());
        path = dir_.filePath(QStringLiteral("1S1234.DAD"));
        Use(TesselSarvoNr, 10);
        OpenPort();
    }

    // The tests show that type and firmware version together select the packet plan: the first
    // packet's length, where banks start, the checksum and where the sequence starts.
    static void Use(TLoggerType type, std::uint8_t version)
    {
        UseType(type);
        Core().CurrentLogger.FirmwareVersion = version;
    }

    // The scripted recorder answers each byte written to the port. It is returned so a test can
    // replace a packet's first sends or check that the stop byte was heard. delayMs is the time
    // each packet takes to arrive.
    std::shared_ptr<ScriptedMemory> Serve(std::vector<Bytes> packets, int delayMs = 0)
    {
        auto recorder = std::make_shared<ScriptedMemory>(std::move(packets), delayMs);
        Answer([recorder](std::uint8_t byte) { return recorder->Receive(byte); });
        return recorder;
    }

    // n is the number of memory bytes wanted; the download writes them to path and reports to
    // stats.
    bool Retrieve(std::int32_t n, TLoggerType type)
    {
        return RetrieveMemoryPackets(n, path, type, Cmd, stats);
    }

    // The PC's side of a download of p packets without faults.
    static Bytes CleanExchange(int p)
    {
        // The command, the U sent after the echo, a U accepting each packet but the last, and the
        // stop byte in place of the last acceptance. p = 2 gives Cmd U U StopByte.
        Bytes bytes{Cmd, U};
        bytes.insert(bytes.end(), static_cast<std::size_t>(p - 1), U);
        bytes.push_back(StopByte);
        return bytes;
    }

    // Packets of the type 2 recorder below version 16: a first packet of 192
    // bytes, then pages; sequence 2, 3, ...
    static std::vector<Bytes> SarvoPackets(const Bytes &memory, int count)
    {
        // With count 2 this cuts 192 + 256 = 448 bytes, which is why many tests use
        // MemoryPattern(448).
        std::vector<int> lengths{192};
        lengths.insert(lengths.end(), static_cast<std::size_t>(count - 1), 256);
        return CutPackets(memory, lengths, [](int k) { return static_cast<std::uint8_t>(k + 1); }, false);
    }

    QString path;
    RecordingStats stats;

private:
    QTemporaryDir dir_;
};

// ---- The .DAD lines ----

TEST(DadFile, OneDecimalByteALineWithoutLeadingZeros)
{
    // The value is written in decimal with no padding and ends in CR LF.
    EXPECT_EQ(DadLine(0), "0\r\n");
    EXPECT_EQ(DadLine(7), "7\r\n");
    EXPECT_EQ(DadLine(10), "10\r\n");
    EXPECT_EQ(DadLine(99), "99\r\n");
    EXPECT_EQ(DadLine(100), "100\r\n");
    EXPECT_EQ(DadLine(255), "255\r\n");
}

TEST(DadFile, WriterReplacesAnOldFileAndKeepsEveryByteOfALargeDownload)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("X.DAD"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents that must go\r\n");
    }
    // 200000 bytes appended in 256-byte slices, with a shorter last one, must all come back from
    // the file. Older content must be gone.
    const Bytes memory = MemoryPattern(200000);
    TDadFileWriter writer;
    ASSERT_TRUE(writer.Create(path));
    for (std::size_t at = 0; at < memory.size(); at += 256)
        writer.Append(std::span(memory).subspan(at, std::min<std::size_t>(256, memory.size() - at)));
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(ReadDad(path), memory);
}

TEST(DadFile, WriterCannotCreateAFileInAMissingFolder)
{
    QTemporaryDir dir;
    TDadFileWriter writer;
    EXPECT_FALSE(writer.Create(dir.filePath(QStringLiteral("missing/X.DAD"))));
    EXPECT_TRUE(writer.Failed());
    // The error text names the file that could not be created.
    EXPECT_TRUE(writer.ErrorText().contains(QStringLiteral("missing/X.DAD")));
}

// A disk that takes part of a write: the file keeps the whole lines it
// took, never half a value, and the writer counts only those.
TEST(DadFile, AWriteTheDiskCutsShortLeavesWholeLinesAndCountsThem)
{
    struct Case {
        const char *what;
        // The fault is given as file suffix, number of the write that fails, and bytes of it that
        // reach the disk.
        std::size_t bytes;     // appended
        TWriteFault fault;
    };
    const Case cases[] = {
        {"in the middle of a value", 3000, {QStringLiteral(".DAD"), 1, 1001}},
        {"before its first byte", 3000, {QStringLiteral(".DAD"), 1, 0}},
        {"in the second block", 40000, {QStringLiteral(".DAD"), 2, 777}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("X.DAD"));
        const Bytes memory = MemoryPattern(c.bytes);
        std::string text;
        for (const std::uint8_t byte : memory)
            text += DadLine(byte);
        TDadFileWriter writer;
        ASSERT_TRUE(writer.Create(path));
        {
            ScopedWriteFault fault(c.fault);
            for (std::size_t at = 0; at < memory.size(); at += 256)
                writer.Append(std::span(memory).subspan(at, std::min<std::size_t>(256, memory.size() - at)));
            EXPECT_FALSE(writer.Close());
        }
        EXPECT_TRUE(writer.Failed());
        EXPECT_EQ(writer.ErrorText(), QStringLiteral("Cannot write file \"") + path +
                                          QStringLiteral("\": No space left on device"));
        // BytesAppended counts everything handed to the writer, while BytesWritten counts only the
        // bytes whose lines reached the disk.
        EXPECT_EQ(writer.BytesAppended(), static_cast<std::int64_t>(memory.size()));
        const Bytes kept = ReadDad(path);
        EXPECT_EQ(writer.BytesWritten(), static_cast<std::int64_t>(kept.size()));
        EXPECT_TRUE(std::equal(kept.begin(), kept.end(), memory.begin()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray onDisk = file.readAll();
        EXPECT_TRUE(onDisk.isEmpty() || onDisk.endsWith("\r\n"));
        // When the first write fails, the file ends at the last newline within the bytes the disk
        // took. With 1001 kept, it is cut back to the end of the last whole line, and with 0 kept
        // it is empty.
        if (c.fault.FailingWrite == 1) {
            const std::string_view taken = std::string_view(text).substr(0, static_cast<std::size_t>(c.fault.BytesKept));
            EXPECT_EQ(onDisk.size(), static_cast<qsizetype>(taken.empty() ? 0 : taken.rfind('\n') + 1));
        } else {
            // When the second write fails, the first write's text is already on disk, and it is
            // more than 64 KiB.
            EXPECT_GT(onDisk.size(), 64 * 1024);
        }
    }
}

// The download is synced to disk before it is closed, and a sync or close
// that fails is a write error like a full disk: the writer says so and
// names the file; every byte it took stays in the file.
TEST(DadFile, ASyncOrCloseThatFailsIsAWriteError)
{
    struct Case {
        const char *what;
        TFaultStep step;
        const char *text;
    };
    const Case cases[] = {
        {"sync", TFaultStep::Sync, "Cannot write file"},
        {"close", TFaultStep::Close, "Cannot close file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("X.DAD.part"));
        const Bytes memory = MemoryPattern(3000);
        TDadFileWriter writer;
        ASSERT_TRUE(writer.Create(path));
        {
            // Fails the sync or the close of the first matching file with EIO, after every byte
            // has been written.
            ScopedWriteFault fault({QStringLiteral(".DAD.part"), 1, 0, EIO, c.step});
            writer.Append(memory);
            EXPECT_FALSE(writer.Close());
        }
        EXPECT_TRUE(writer.Failed());
        // A failed sync reads as a write failure and a failed close as a close failure; both name
        // the file and the system error.
        EXPECT_EQ(writer.ErrorText(), QLatin1String(c.text) + QStringLiteral(" \"") + path +
                                          QStringLiteral("\": Input/output error"));
        EXPECT_EQ(writer.BytesWritten(), static_cast<std::int64_t>(memory.size()));
        EXPECT_EQ(ReadDad(path), memory);
    }
}

// ---- Time texts ----

TEST(DownloadTimes, ElapsedTimeIsMinutesAndTwoDigitSeconds)
{
    // Milliseconds are cut down to whole seconds, and minutes are not wrapped at 60: 3600000 ms is
    // "60:00".
    EXPECT_EQ(MinutesSecondsText(0), "0:00");
    EXPECT_EQ(MinutesSecondsText(999), "0:00");
    EXPECT_EQ(MinutesSecondsText(59999), "0:59");
    EXPECT_EQ(MinutesSecondsText(61000), "1:01");
    EXPECT_EQ(MinutesSecondsText(3600000), "60:00");
}

TEST(DownloadTimes, EstimateBeforeTheFirstPacketIsWholeMinutesOfTwoPointThreeFiveSecondsAPacket)
{
    // Before any packet the estimate is cut down to whole minutes: 2 packets × 2.35 s = 4.7 s
    // gives "0:00".
    EXPECT_EQ(EstimatedTotalTimeText(100, 0, 1, 0), "3:00");   // 235 s
    EXPECT_EQ(EstimatedTotalTimeText(1000, 0, 7, 0), "39:00"); // 2350 s
    EXPECT_EQ(EstimatedTotalTimeText(2, 0, 1, 0), "0:00");
}

TEST(DownloadTimes, EstimateAfterwardsScalesTheTimeSoFar)
{
    EXPECT_EQ(EstimatedTotalTimeText(10, 4, 5, 8000), "0:22"); // 8000 / 4 * 11 ms
    // Right after the first packet there is no packet behind to divide by.
    EXPECT_EQ(EstimatedTotalTimeText(10, 1, 1, 5000), "0:55");
}

// ---- Packet download ----

TEST_F(DownloadTest, LessThanTheFirstPacketIsOnePacketOfWhichNBytesAreKept)
{
    const Bytes memory = MemoryPattern(192);
    // One 192-byte packet is served, but only the first 100 bytes are wanted.
    auto recorder = Serve(SarvoPackets(memory, 1));
    ASSERT_TRUE(Retrieve(100, TesselSarvoNr)) << int(Link().LinkErrorCode);
    EXPECT_EQ(Link().LinkErrorCode, LinkOK);
    // A single packet: the command, the start U, then the stop byte in place of accepting the
    // packet.
    EXPECT_EQ(Written(), CleanExchange(1));
    EXPECT_TRUE(recorder->StopHeard);
    EXPECT_EQ(ReadDad(path), Slice(memory, 0, 100));
    EXPECT_EQ(DownloadStats().ReceivedBytes, 100);
    EXPECT_EQ(DownloadStats().PacketCount, 1);
    EXPECT_EQ(DownloadStats().LastGoodPacket, 1);
    // The stop byte follows a pause even on a type without slow replies.
    EXPECT_EQ(waits, std::vector<int>{AcknowledgeDelay});
}

TEST_F(DownloadTest, TheFileIsCreatedAnew)
{
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n");
    }
    const Bytes memory = MemoryPattern(192);
    Serve(SarvoPackets(memory, 1));
    ASSERT_TRUE(Retrieve(3, TesselSarvoNr));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The six old lines are gone; the file holds exactly the three requested bytes.
    EXPECT_EQ(file.readAll(), QByteArray::number(memory[0]) + "\r\n" + QByteArray::number(memory[1]) + "\r\n" +
                                  QByteArray::number(memory[2]) + "\r\n");
}

TEST_F(DownloadTest, ABankStartPacketCarries255BytesAndTheLastByteIsKept)
{
    // Type 2 below version 11: the first bank holds 32448 data bytes; one
    // more byte is the first of the 255 in packet 128.
    const std::int32_t n = 32448 + 1;
    const Bytes memory = MemoryPattern(40000);
    std::vector<int> lengths{192};
    // 192 + 126 × 256 = 32448 bytes fill packets 1 to 127. Packet 128 starts a new bank with 255
    // bytes and sequence byte 1 again.
    lengths.insert(lengths.end(), 126, 256);
    lengths.push_back(255);
    auto recorder = Serve(CutPackets(
        memory, lengths, [](int k) { return static_cast<std::uint8_t>(k == 128 ? 1 : k + 1); }, false));
    ASSERT_TRUE(Retrieve(n, TesselSarvoNr)) << int(Link().LinkErrorCode);
    EXPECT_EQ(Written(), CleanExchange(128));
    EXPECT_EQ(ReadDad(path), Slice(memory, 0, n));
    EXPECT_EQ(DownloadStats().ReceivedBytes, n);
    EXPECT_EQ(DownloadStats().PacketCount, 128);
    EXPECT_EQ(DownloadStats().ResentPackets, 0);
}

// One 64 KiB-bank layout. First is packet 1's length; BankStarts lists the packets that carry 255
// bytes and restart the sequence; Packets is how many must be read for N.
struct LargeBankCase {
    const char *Name;
    TLoggerType Type;
    std::uint8_t Version;
    std::int32_t N;
    int First;
    std::vector<int> BankStarts;
    int Packets;
};

TEST_F(DownloadTest, SixtyFourKbBanksLoseNoByteAcrossBankStarts)
{
    const LargeBankCase cases[] = {
        {"one bank start", TesselSarvoNr, 16, 65472, 192, {256}, 257},
        {"bank start is the last packet", TesselSarvoNr, 16, 65471, 192, {256}, 256},
        {"two bank starts", TesselLogicNr, 2, 131021, 162, {256, 512}, 513},
        {"three bank starts, whole pages at the end", TesselLogicNr, 2, 65186 + 3 * 65535, 162, {256, 512, 768},
         1023},
    };
    for (const LargeBankCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Use(c.Type, c.Version);
        // The fixture is shared by all cases, so the record of written bytes is cleared each time.
        port->ClearWritten();
        const Bytes memory = MemoryPattern(static_cast<std::size_t>(c.N) + 1000);
        std::vector<int> lengths;
        int bank = 0;
        for (int k = 1; k <= c.Packets; ++k) {
            const bool start = std::find(c.BankStarts.begin(), c.BankStarts.end(), k) != c.BankStarts.end();
            lengths.push_back(k == 1 ? c.First : start ? 255 : 256);
        }
        // bank holds the last bank start passed, so, with k rising, sequence bytes run 1, 2, ...
        // before the first bank start and restart at 0 at each one (0 at 256, 1 at 257).
        auto sequence = [&c, &bank](int k) {
            if (std::find(c.BankStarts.begin(), c.BankStarts.end(), k) != c.BankStarts.end())
                bank = k;
            return static_cast<std::uint8_t>(bank == 0 ? k : k - bank);
        };
        Serve(CutPackets(memory, lengths, sequence, true));
        ASSERT_TRUE(Retrieve(c.N, c.Type)) << int(Link().LinkErrorCode);
        EXPECT_EQ(DownloadStats().PacketCount, c.Packets);
        EXPECT_EQ(Written(), CleanExchange(c.Packets));
        EXPECT_EQ(ReadDad(path), Slice(memory, 0, static_cast<std::size_t>(c.N)));
        EXPECT_EQ(DownloadStats().ReceivedBytes, c.N);
    }
}

TEST_F(DownloadTest, HeartRecordersKeepTheLeadingBytesOutOfTheFile)
{
    Use(TesselHeartNr, 15);
    const std::int32_t n = 65535 + 300; // P = 258, L = 43
    const Bytes memory = MemoryPattern(258 * 256);
    const std::vector<int> lengths(258, 256);
    // Sequence bytes run 0 to 255 over packets 1 to 256, then 0 again from packet 257.
    Serve(CutPackets(memory, lengths, [](int k) { return static_cast<std::uint8_t>(k <= 256 ? k - 1 : k - 257); },
                     true));
    ASSERT_TRUE(Retrieve(n, TesselHeartNr)) << int(Link().LinkErrorCode);
    // The file leaves out memory bytes 0 and 65536, the first byte of each 64 KiB bank, yet
    // ReceivedBytes still reports n.
    Bytes expected = Slice(memory, 1, 256 * 256);
    const Bytes tail = Slice(memory, 256 * 256 + 1, static_cast<std::size_t>(n));
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(ReadDad(path), expected);
    EXPECT_EQ(DownloadStats().ReceivedBytes, n);
    // Slow recorder: 100 ms before the command, 50 ms before every reply.
    ASSERT_FALSE(waits.empty());
    EXPECT_EQ(waits.front(), PreCommandDelay);
    EXPECT_EQ(std::count(waits.begin(), waits.end(), AcknowledgeDelay), 1 + 257 + 1);
    EXPECT_EQ(waits.size(), 1u + 259u);
}

TEST_F(DownloadTest, CrcSixteenPacketsAreCheckedAndABadOneIsAskedForAgain)
{
    Use(VostrelCTDnr, 6);
    const Bytes memory = MemoryPattern(768);
    std::vector<Bytes> packets =
        CutPackets(memory, {256, 256, 256}, [](int k) { return static_cast<std::uint8_t>(k - 1); }, true);
    Bytes badCrc = packets[1];
    // Flips one bit of packet 2's last byte, which is enough to fail the CRC.
    badCrc.back() ^= 0x01;
    auto recorder = Serve(packets);
    recorder->Replace(2, {badCrc});
    ASSERT_TRUE(Retrieve(600, VostrelCTDnr)) << int(Link().LinkErrorCode);
    // The bad packet 2 is refused once, the good copy is accepted, and packet 3 is answered with
    // the stop byte.
    EXPECT_EQ(Written(), (Bytes{Cmd, U, U, Again, U, StopByte}));
    EXPECT_EQ(ReadDad(path), Slice(memory, 0, 600));
    EXPECT_EQ(DownloadStats().ResentPackets, 1);
    EXPECT_EQ(DownloadStats().ReadErrors, 0);
}

TEST_F(DownloadTest, ARepeatedSequenceByteIsAskedForAgainAndCountsAsAResend)
{
    const Bytes memory = MemoryPattern(448);
    std::vector<Bytes> packets = SarvoPackets(memory, 2);
    // Packet 2 first comes with packet 1's sequence byte.
    Bytes repeated = packets[1];
    // Byte 256 of packet 2 comes right after its 256 data bytes. It is set to 2, the sequence byte
    // SarvoPackets gives packet 1.
    repeated[256] = 2;
    auto recorder = Serve(packets);
    recorder->Replace(2, {repeated});
    ASSERT_TRUE(Retrieve(300, TesselSarvoNr)) << int(Link().LinkErrorCode);
    // A repeated sequence byte is refused like a bad checksum, and counts as a resend, not as a
    // read error.
    EXPECT_EQ(Written(), (Bytes{Cmd, U, U, Again, StopByte}));
    EXPECT_EQ(ReadDad(path), Slice(memory, 0, 300));
    EXPECT_EQ(DownloadStats().ResentPackets, 1);
    EXPECT_EQ(DownloadStats().ReadErrors, 0);
    EXPECT_EQ(DownloadStats().EmptyPackets, 0);
}

TEST_F(DownloadTest, ThreeEmptyPacketsEndTheDownloadWithReceiveError)
{
    const Bytes memory = MemoryPattern(448);
    auto recorder = Serve(SarvoPackets(memory, 2));
    // Nothing, a single byte (also empty), nothing.
    recorder->Replace(2, {{}, {0x42}, {}});
    EXPECT_FALSE(Retrieve(300, TesselSarvoNr));
    EXPECT_EQ(Link().LinkErrorCode, LinkReceiveError);
    // The first two empty replies are refused; on the third, the stop byte goes out instead of
    // another Again.
    EXPECT_EQ(Written(), (Bytes{Cmd, U, U, Again, Again, StopByte}));
    EXPECT_TRUE(recorder->StopHeard);
    EXPECT_EQ(DownloadStats().EmptyPackets, 3);
    EXPECT_EQ(DownloadStats().ReadErrors, 3);
    // What came before stays, and the count says how much.
    EXPECT_EQ(ReadDad(path), Slice(memory, 0, 192));
    EXPECT_EQ(DownloadStats().ReceivedBytes, 192);
    EXPECT_EQ(DownloadStats().LastGoodPacket, 1);
}

TEST_F(DownloadTest, TwentyOneShortPacketsEndTheDownloadWithReceiveError)
{
    const Bytes memory = MemoryPattern(448);
    std::vector<Bytes> packets = SarvoPackets(memory, 2);
    auto recorder = Serve(packets);
    // Twenty-one sends of packet 2's first 100 bytes only.
    recorder->Replace(2, std::vector<Bytes>(21, Slice(packets[1], 0, 100)));
    EXPECT_FALSE(Retrieve(300, TesselSarvoNr));
    EXPECT_EQ(Link().LinkErrorCode, LinkReceiveError);
    Bytes expected{Cmd, U, U};
    // Twenty short packets are refused; the 21st ends the download, with the stop byte instead of
    // a 21st Again.
    expected.insert(expected.end(), 20, Again);
    expected.push_back(StopByte);
    EXPECT_EQ(Written(), expected);
    EXPECT_EQ(DownloadStats().ReadErrors, 21);
    EXPECT_EQ(DownloadStats().EmptyPackets, 0);
    EXPECT_EQ(ReadDad(path), Slice(memory, 0, 192));
}

TEST_F(DownloadTest, ThirtyChecksumFaultsAreRepairedTheThirtyFirstEndsTheDownload)
{
    for (const int faults : {30, 31}) {
        SCOPED_TRACE(faults);
        // Written bytes and statistics are cleared because both rounds share the fixture.
        port->ClearWritten();
        ResetDownloadStats();
        const Bytes memory = MemoryPattern(448);
        std::vector<Bytes> packets = SarvoPackets(memory, 2);
        Bytes bad = packets[0];
        // Flips the top bit of packet 1's last byte, breaking its checksum.
        bad.back() ^= 0x80;
        auto recorder = Serve(packets);
        recorder->Replace(1, std::vector<Bytes>(static_cast<std::size_t>(faults), bad));
        const bool result = Retrieve(300, TesselSarvoNr);
        Bytes expected{Cmd, U};
        // Thirty refusals at most: with 30 faults the 31st send is good and accepted, with 31 the
        // 31st fault ends the download.
        expected.insert(expected.end(), std::min(faults, 30), Again);
        if (faults == 30) {
            EXPECT_TRUE(result);
            expected.push_back(U);
            EXPECT_EQ(DownloadStats().ResentPackets, 30);
            EXPECT_EQ(ReadDad(path), Slice(memory, 0, 300));
        } else {
            EXPECT_FALSE(result);
            EXPECT_EQ(Link().LinkErrorCode, LinkCrcErrors);
            // Packet 1 was never accepted, so nothing reaches the file.
            EXPECT_TRUE(ReadDad(path).empty());
        }
        expected.push_back(StopByte);
        EXPECT_EQ(Written(), expected);
    }
}

// Short packets count towards the same limit of 30 resends; twenty of them
// stay within the limit of read errors, so the resends decide.
TEST_F(DownloadTest, ThirtyResendsEndingInShortPacketsAreRepairedTheThirtyFirstEndsTheDownload)
{
    for (const int checksumFaults : {10, 11}) {
        SCOPED_TRACE(checksumFaults);
        port->ClearWritten();
        ResetDownloadStats();
        const Bytes memory = MemoryPattern(448);
        std::vector<Bytes> packets = SarvoPackets(memory, 2);
        Bytes bad = packets[0];
        bad.back() ^= 0x80;
        // Checksum faults first, then 20 short sends. 10 + 20 = 30 resends is within the limit,
        // while 11 + 20 = 31 is not, and the error is then a receive error, not a CRC error.
        std::vector<Bytes> sends(static_cast<std::size_t>(checksumFaults), bad);
        sends.insert(sends.end(), 20, Slice(packets[0], 0, 100));
        auto recorder = Serve(packets);
        recorder->Replace(1, sends);
        const bool result = Retrieve(300, TesselSarvoNr);
        Bytes expected{Cmd, U};
        expected.insert(expected.end(), 30, Again);
        // In both rounds 30 Again bytes go out and 20 read errors are counted.
        EXPECT_EQ(DownloadStats().ReadErrors, 20);
        if (checksumFaults == 10) {
            EXPECT_TRUE(result) << int(Link().LinkErrorCode);
            expected.push_back(U);
            EXPECT_EQ(DownloadStats().ResentPackets, 30);
            EXPECT_EQ(ReadDad(path), Slice(memory, 0, 300));
        } else {
            EXPECT_FALSE(result);
            EXPECT_EQ(Link().LinkErrorCode, LinkReceiveError);
            EXPECT_TRUE(recorder->StopHeard);
            EXPECT_TRUE(ReadDad(path).empty());
        }
        expected.push_back(StopByte);
        EXPECT_EQ(Written(), expected);
    }
}

TEST_F(DownloadTest, AUsbDeviceTakesPacketsWithoutTestingChecksumOrSequence)
{
    auto usb = std::make_shared<TFakeRecorderPort>(clock);
    // The fake port stands in for the USB device and is kept open, so the download goes through it
    // and not the serial port.
    usb->SetAlwaysOpen(true);
    ComForm().HoldUsbDevice(usb);
    const Bytes memory = MemoryPattern(448);
    std::vector<Bytes> packets = SarvoPackets(memory, 2);
    // Both faults would be refused on the serial port. Over USB both packets are accepted as they
    // are.
    packets[0].back() ^= 0xFF; // bad checksum
    packets[1][256] = 99;      // wrong sequence byte
    auto recorder = std::make_shared<ScriptedMemory>(packets);
    usb->SetFarEnd([recorder](std::uint8_t byte) { return recorder->Receive(byte); });
    ASSERT_TRUE(Retrieve(300, TesselSarvoNr)) << int(Link().LinkErrorCode);
    EXPECT_EQ(usb->Written(), CleanExchange(2));
    EXPECT_TRUE(Written().empty());
    EXPECT_EQ(ReadDad(path), Slice(memory, 0, 300));
    // Unforced pauses vanish on USB.
    EXPECT_TRUE(waits.empty());
}

TEST_F(DownloadTest, SlowRecordersPauseBeforeTheCommandAndEveryReply)
{
    Use(TesselHulmaNr, 12); // 32 KB banks, CRC-16, sequence from 1
    const Bytes memory = MemoryPattern(448);
    std::vector<int> lengths{192, 256};
    // Type 4 at version 12 starts its sequence at 1.
    Serve(CutPackets(memory, lengths, [](int k) { return static_cast<std::uint8_t>(k); }, true));
    ASSERT_TRUE(Retrieve(300, TesselHulmaNr)) << int(Link().LinkErrorCode);
    // One pause before the command, then one before each of the three bytes sent after the echo:
    // the start U, the U for packet 1 and the stop byte.
    EXPECT_EQ(waits, (std::vector<int>{PreCommandDelay, AcknowledgeDelay, AcknowledgeDelay, AcknowledgeDelay}));
    EXPECT_EQ(ReadDad(path), Slice(memory, 0, 300));
}

TEST_F(DownloadTest, ProgressIsReportedAfterEveryPacket)
{
    const Bytes memory = MemoryPattern(448);
    std::vector<Bytes> packets = SarvoPackets(memory, 2);
    Bytes bad = packets[1];
    // Flips one data byte of packet 2's first send, so it is refused once.
    bad[10] ^= 0x01;
    // Each packet takes a second to arrive.
    auto recorder = Serve(packets, 1000);
    recorder->Replace(2, {bad});
    ASSERT_TRUE(Retrieve(300, TesselSarvoNr));
    // After each packet the report comes in the same order: ReceivedPacks, ReceivedBytes,
    // ResentPacks, Errors, RetrievalTime, TotalTime, ProgressPosition. "RequestedPacks=2" comes
    // once at the start, since 300 bytes need two packets.
    const QStringList expected{
        "RequestedPacks=2",
        // packet 1 accepted after 1 s
        "ReceivedPacks=1", "ReceivedBytes=192", "ResentPacks=0", "Errors=0", "RetrievalTime=0:01",
        "TotalTime=0:03", "ProgressPosition=192",
        // packet 2 asked for again after 2 s
        "ReceivedPacks=1", "ReceivedBytes=192", "ResentPacks=1", "Errors=0", "RetrievalTime=0:02",
        "TotalTime=0:06", "ProgressPosition=192",
        // packet 2 accepted after 3 s and the 50 ms before the stop byte
        "ReceivedPacks=2", "ReceivedBytes=300", "ResentPacks=1", "Errors=0", "RetrievalTime=0:03",
        "TotalTime=0:09", "ProgressPosition=300"};
    EXPECT_EQ(stats.Calls, expected);
}

TEST_F(DownloadTest, TheFirstEstimateComesFromThePacketCount)
{
    const Bytes memory = MemoryPattern(32448);
    std::vector<Bytes> packets = SarvoPackets(memory, 127);
    auto recorder = Serve(packets);
    // Packet 1's first send is empty, so the first report comes before any packet has been
    // received.
    recorder->Replace(1, {{}});
    ASSERT_TRUE(Retrieve(32448, TesselSarvoNr));
    ASSERT_GE(stats.Calls.size(), 8);
    // Calls[0] is RequestedPacks, so Calls[1] to Calls[7] are the first report, and its estimate
    // uses the 127 packets.
    EXPECT_EQ(stats.Calls[4], "Errors=1");
    EXPECT_EQ(stats.Calls[6], "TotalTime=4:00"); // Trunc(127 x 2.35) = 298 s
}

TEST_F(DownloadTest, StopDuringTheDownloadEndsItWithStopByteAndKeepsWhatCame)
{
    const Bytes memory = MemoryPattern(704);
    auto recorder = Serve(SarvoPackets(memory, 3));
    // Stops the link while packet 1's progress, 192 bytes, is being reported.
    stats.OnPosition = [](int position) {
        if (position == 192)
            ComForm().Delay().Stop();
    };
    EXPECT_FALSE(Retrieve(600, TesselSarvoNr));
    EXPECT_EQ(Link().LinkErrorCode, LinkStopped);
    // Packet 1 is accepted, then the next packet is refused and the stop byte ends the transfer;
    // only packet 1's bytes stay.
    EXPECT_EQ(Written(), (Bytes{Cmd, U, U, Again, StopByte}));
    EXPECT_TRUE(recorder->StopHeard);
    EXPECT_EQ(ReadDad(path), Slice(memory, 0, 192));
    EXPECT_EQ(DownloadStats().ReceivedBytes, 192);
}

TEST_F(DownloadTest, APortThatGoesAwayEndsTheDownloadWithDeviceError)
{
    const Bytes memory = MemoryPattern(704);
    Serve(SarvoPackets(memory, 3));
    // The command and the first U go out; the device is gone at the next reply.
    port->InjectFault(TFakeRecorderPort::TFault::Vanish, 2);
    EXPECT_FALSE(Retrieve(600, TesselSarvoNr));
    EXPECT_EQ(Link().LinkErrorCode, LinkDeviceError);
    EXPECT_EQ(ReadDad(path), Slice(memory, 0, 192));
    EXPECT_EQ(DownloadStats().ReceivedBytes, 192);
}

// A recorder reply to the command and the error code that reply must give.
struct EchoCase {
    const char *Name;
    std::vector<Bytes> Replies;
    std::uint8_t Code;
};

TEST_F(DownloadTest, ACommandThatIsNotEchoedEndsBeforeAnyPacket)
{
    const EchoCase cases[] = {
        {"silent", {}, LinkEchoTimeout},
        {"wrong echo", {{0x06}}, LinkWrongCommandEcho},
    };
    for (const EchoCase &c : cases) {
        SCOPED_TRACE(c.Name);
        port->ClearWritten();
        // Replies answers with the listed replies in turn; an empty list never answers.
        Answer(Replies(c.Replies));
        EXPECT_FALSE(Retrieve(300, TesselSarvoNr));
        EXPECT_EQ(Link().LinkErrorCode, c.Code);
        // Nothing follows the unechoed command, yet the file was already created, and it stays
        // empty.
        EXPECT_EQ(Written(), Bytes{Cmd});
        EXPECT_TRUE(QFileInfo::exists(path));
        EXPECT_TRUE(ReadDad(path).empty());
    }
}

TEST_F(DownloadTest, AFileThatCannotBeCreatedSendsNothing)
{
    Serve(SarvoPackets(MemoryPattern(448), 2));
    // QDir treats path as a folder, so the file is asked for in a subfolder that does not exist.
    path = QDir(path).filePath(QStringLiteral("missing/1S1234.DAD"));
    EXPECT_FALSE(Retrieve(300, TesselSarvoNr));
    EXPECT_EQ(Link().LinkErrorCode, LinkFileCreationError);
    // The file is created before anything is sent, so a creation failure sends nothing.
    EXPECT_TRUE(Written().empty());
}

TEST_F(DownloadTest, BytesThatCannotBeWrittenMakeTheDownloadFail)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    // /dev/full accepts the open but fails every write with a full disk.
    path = QStringLiteral("/dev/full");
    // 300 bytes fit in two packets. 32448 + 32767 = 65215 bytes runs past the bank start at packet
    // 128 into the second bank.
    for (const std::int32_t n : {300, 32448 + 32767}) {
        SCOPED_TRACE(n);
        port->ClearWritten();
        const Bytes memory = MemoryPattern(70000);
        std::vector<int> lengths{192};
        lengths.insert(lengths.end(), 126, 256);
        lengths.push_back(255);
        lengths.insert(lengths.end(), 127, 256);
        auto recorder = Serve(CutPackets(
            memory, lengths, [](int k) { return static_cast<std::uint8_t>(k < 128 ? k + 1 : k - 127); }, false));
        EXPECT_FALSE(Retrieve(n, TesselSarvoNr));
        // A failed write is reported with the same code as a file that cannot be created.
        EXPECT_EQ(Link().LinkErrorCode, LinkFileCreationError);
        // The recorder always hears the end of the transfer.
        EXPECT_TRUE(recorder->StopHeard);
        ASSERT_FALSE(Written().empty());
        EXPECT_EQ(Written().back(), StopByte);
    }
}

TEST_F(DownloadTest, ARecorderWithoutMemoryPlanIsRefused)
{
    // A recorder type without a memory plan: it is refused before anything is sent, with the
    // wrong-echo code.
    Use(ltHalvane, 7);
    EXPECT_FALSE(Retrieve(300, ltHalvane));
    EXPECT_EQ(Link().LinkErrorCode, LinkWrongCommandEcho);
    EXPECT_TRUE(Written().empty());
}

TEST_F(DownloadTest, IgnoredStatisticsAnswerZero)
{
    // Progress given to TIgnoreDataStats is dropped, and both getters answer 0.
    TIgnoreDataStats ignore;
    ignore.SetProgressMax(10);
    ignore.SetProgressPosition(5);
    EXPECT_EQ(ignore.GetProgressMax(), 0);
    EXPECT_EQ(ignore.GetProgressPosition(), 0);
    const Bytes memory = MemoryPattern(448);
    Serve(SarvoPackets(memory, 2));
    EXPECT_TRUE(RetrieveMemoryPackets(300, path, TesselSarvoNr, Cmd, ignore));
    EXPECT_EQ(ReadDad(path), Slice(memory, 0, 300));
}

// ---- Stream download ----

using Outcome = TStreamDumpResult::TOutcome;

class StreamTest : public DownloadTest {
protected:
    // Type 8 at version 1 with serial 549.
    void SetUp() override
    {
        DownloadTest::SetUp();
        Use(VostrelOrviNr, 1);
        Core().CurrentLogger.Serial = 549;
    }

    // The recorder echoes the command and sends these bytes at once.
    void Stream(const Bytes &bytes)
    {
        // The echo and the whole stream come back as one reply, so the PC never sends anything
        // after the command.
        Bytes reply{Cmd};
        reply.insert(reply.end(), bytes.begin(), bytes.end());
        Answer(Replies({reply}));
    }
};

TEST_F(StreamTest, TheWholeMemoryComesInBlocksOf257)
{
    const Bytes memory = MemoryPattern(600);
    Stream(memory);
    const TStreamDumpResult result = DumpMemoryToTextFile(600, path, stats);
    EXPECT_EQ(result.Outcome, Outcome::Complete) << int(Link().LinkErrorCode);
    EXPECT_EQ(result.Bytes, 600);
    EXPECT_EQ(Link().LinkErrorCode, LinkOK);
    EXPECT_EQ(Written(), Bytes{Cmd});
    EXPECT_EQ(ReadDad(path), memory);
    EXPECT_EQ(DownloadStats().ReceivedBytes, 600);
    // Progress is reported after each 257-byte block and after the short last one; ReceivedBytes
    // is reported from the second block on.
    EXPECT_EQ(stats.Calls, (QStringList{"ProgressPosition=257", "ReceivedBytes=514", "ProgressPosition=514",
                                        "ReceivedBytes=600", "ProgressPosition=600"}));
}

TEST_F(StreamTest, LessThanABlock)
{
    const Bytes memory = MemoryPattern(100);
    Stream(memory);
    const TStreamDumpResult result = DumpMemoryToTextFile(100, path, stats);
    EXPECT_EQ(result.Outcome, Outcome::Complete);
    EXPECT_EQ(result.Bytes, 100);
    EXPECT_EQ(ReadDad(path), memory);
}

TEST_F(StreamTest, AStoppedStreamSaysSoWithTheBytesItKept)
{
    const Bytes memory = MemoryPattern(600);
    Stream(memory);
    // Stops the link while the first 257-byte block's progress is being reported.
    stats.OnPosition = [](int position) {
        if (position == 257)
            ComForm().Delay().Stop();
    };
    const TStreamDumpResult result = DumpMemoryToTextFile(600, path, stats);
    EXPECT_EQ(result.Outcome, Outcome::Stopped);
    // A stop still counts as keeping the file, with the one whole block that came; the link error
    // stays LinkOK.
    EXPECT_TRUE(result.Kept());
    EXPECT_EQ(result.Bytes, 257);
    EXPECT_EQ(Link().LinkErrorCode, LinkOK);
    EXPECT_EQ(DownloadStats().ReceivedBytes, 257);
    EXPECT_EQ(ReadDad(path), Slice(memory, 0, 257));
}

// Sent is how many stream bytes follow the echo; Kept is the whole-block byte count that must
// remain.
struct StreamCutCase {
    const char *Name;
    std::size_t Sent;
    std::uint8_t Code;
    std::int32_t Kept;
};

TEST_F(StreamTest, ACutStreamIsNoSuccessAndKeepsTheWholeBlocks)
{
    // No data after the echo gives an echo timeout, while a partial block gives a data timeout.
    // The file keeps only whole 257-byte blocks, so 400 bytes keep 257.
    const StreamCutCase cases[] = {
        {"nothing after the echo", 0, LinkEchoTimeout, 0},
        {"part of the first block", 100, LinkDataTimeout, 0},
        {"part of the second block", 400, LinkDataTimeout, 257},
    };
    for (const StreamCutCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes memory = MemoryPattern(600);
        Stream(Slice(memory, 0, c.Sent));
        const TStreamDumpResult result = DumpMemoryToTextFile(600, path, stats);
        EXPECT_EQ(result.Outcome, Outcome::Failed);
        // Kept() is false on failure even when whole blocks were written to the file.
        EXPECT_FALSE(result.Kept());
        EXPECT_EQ(result.Bytes, c.Kept);
        EXPECT_EQ(Link().LinkErrorCode, c.Code);
        EXPECT_EQ(DownloadStats().ReceivedBytes, c.Kept);
        EXPECT_EQ(ReadDad(path), Slice(memory, 0, static_cast<std::size_t>(c.Kept)));
    }
}

TEST_F(StreamTest, AStreamWithoutItsFileFailsBeforeSendingAnything)
{
    Stream(MemoryPattern(600));
    // The file's folder does not exist, so the dump fails with nothing sent and no bytes counted.
    path = QDir(path).filePath(QStringLiteral("missing/1A0549.DAD"));
    const TStreamDumpResult result = DumpMemoryToTextFile(600, path, stats);
    EXPECT_EQ(result.Outcome, Outcome::Failed);
    EXPECT_EQ(result.Bytes, 0);
    EXPECT_EQ(Link().LinkErrorCode, LinkFileCreationError);
    EXPECT_TRUE(Written().empty());
}

TEST_F(StreamTest, AWrongEchoEndsAtOnce)
{
    // An echo of 0x08 instead of the command ends the dump after only the command was sent.
    Answer(Replies({{0x08}}));
    EXPECT_EQ(DumpMemoryToTextFile(600, path, stats).Outcome, Outcome::Failed);
    EXPECT_EQ(Link().LinkErrorCode, LinkWrongCommandEcho);
    EXPECT_EQ(Written(), Bytes{Cmd});
}

} // namespace
} // namespace pelagon
