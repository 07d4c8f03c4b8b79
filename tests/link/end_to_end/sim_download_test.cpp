// The memory download against the software recorder: every family of packet
// plans byte for byte over a pseudo-terminal, and the recorder's packet faults
// in memory.
#include "core/model/model_table.h"
#include "link/device/link_errors.h"
#include "link/download/packet_plan.h"
#include "download_fixture.h"
#include "recorder-sim/pty_server.h"
#include "support/served_recorder.h"
#include "support/recorder_setup.h"
#include "support/recording_services.h"

#include <QTemporaryDir>

#include <algorithm>
#include <future>
#include <set>

namespace pelagon {
namespace {

using sim::TPtyRecorderServer;
using sim::TRecorderSim;
using sim::TSimFault;

// A recorder served on a pseudo-terminal on its own thread while the object lives.
using testing::ServedRecorder;

// The link on the real serial port; pauses on the virtual clock.
class SimDownloadTest : public ::testing::Test {
protected:
    // Each test starts from reset core and link state and a fresh recording main window, then
    // installs a form built with a TVirtualClock. The temporary folder must be valid before the
    // .DAD path inside it is formed.
    void SetUp() override
    {
        ResetCoreState();
        ResetLinkState();
        InstallRecordingMainWindow();
        ResetDownloadStats();
        InstallComForm(std::make_unique<TForm2>(TForm2::TParts{{}, {}, {}, std::make_shared<TVirtualClock>()}));
        ASSERT_TRUE(dir.isValid());
        // Every case of a test downloads to this one path. QTemporaryDir removes the folder and
        // the file with the fixture.
        path = dir.filePath(QStringLiteral("1X1000.DAD"));
    }

    // The port is closed while the form that holds it is still installed; only then is the form
    // dropped and the state reset. The next test therefore finds no open port and none of this
    // test's settings.
    void TearDown() override
    {
        CloseRecorderPort();
        InstallComForm(nullptr);
        ResetCoreState();
        ResetLinkState();
        InstallRecordingMainWindow();
    }

    // Points the program's current logger and link at a simulated recorder. Type, firmware and
    // serial come from the recorder, the baud rate from the type's row of RecorderTypes, and the
    // port is the pseudo-terminal path. The tests call it before OpenRecorderPort, which is given
    // only the type.
    static void Connect(const TRecorderSim &recorder, const QString &portPath)
    {
        // Type() gives the type as a number; the cast turns it into the TLoggerType that indexes
        // RecorderTypes.
        const auto type = static_cast<TLoggerType>(recorder.Type());
        TCurrentLogger &logger = test::UseRecorder(type, recorder.FirmwareVersion());
        logger.Serial = recorder.Serial();
        Link().LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[type].BaudRate);
        Link().ComPortNumber = portPath;
    }

    QTemporaryDir dir;
    QString path;
    // One stats object serves every case of a test and is handed to RetrieveMemoryPackets. The
    // checked counts come from DownloadStats() instead.
    TIgnoreDataStats stats;
};

// One recorder configuration. Type and firmware choose the packet plan the simulated recorder
// sends and the plan the program builds. Bytes and NotData say how much is downloaded and which
// bytes the .DAD leaves out.
struct FamilyCase {
    const char *Name;
    TLoggerType Type;
    std::uint8_t Firmware;
    std::size_t Bytes; // 0: the whole memory
    std::set<std::size_t> NotData; // offsets of the bytes that lead a packet without being data
};

TEST_F(SimDownloadTest, EveryFamilyOfPlansMatchesTheRecordersMemory)
{
    // The heart-rate cases drop the byte at 0 and the byte leading the second bank: 65536 for the
    // large memory and 32768 for the small ones. Every other family keeps all bytes, and a Bytes
    // of 0 downloads the whole capacity.
    const FamilyCase cases[] = {
        {"flash", TesselSarvoFNr, 14, 300000, {}},
        {"heart, large memory", TesselHeartNr, 15, 0, {0, 65536}},
        {"heart, small memory", TesselSarvoHRTnr, 1, 0, {0, 32768}},
        {"heart, small memory, firmware 0", TesselHeartRFnr, 0, 0, {0, 32768}},
        {"32 KB banks, old firmware", TesselSarvoNr, 10, 0, {}},
        {"32 KB banks, newer firmware", TesselHulmaNr, 12, 0, {}},
        {"32 KB banks, counting from 0", TesselHulmaRFNr, 7, 0, {}},
        {"32 KB banks, irvaRF", TesselIrvaRFnr, 2, 0, {}},
        {"32 KB banks, small irva", TesselIrvaNr, 2, 0, {}},
        {"64 KB banks", TesselZervaNr, 14, 200000, {}},
        {"64 KB banks, sarvo", TesselSarvoNr, 16, 0, {}},
        {"64 KB banks, irva version 6", TesselIrvaNr, 6, 0, {}},
        {"64 KB banks, a whole first page", TesselGeoMagNr, 3, 200000, {}},
        {"32 KB banks, older Vostrel", VostrelQVnr, 3, 100000, {}},
        {"32 KB banks, older Vostrel image", VostrelQVnr, 1, 100000, {}},
    };
    // Each case builds its own recorder and serves it on its own pseudo-terminal. Serving stops
    // when served leaves scope at the end of the iteration.
    for (const FamilyCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TRecorderSim recorder(c.Type, 1000, c.Firmware);
        // For the flash case n is 300000. For a case with Bytes 0 it is MemoryCapacity(), so the
        // download ends exactly at the memory's last byte.
        const std::size_t n = c.Bytes > 0 ? c.Bytes : recorder.MemoryCapacity();
        recorder.FillMemory(static_cast<std::uint32_t>(TypeNumber(c.Type)), n);
        // Nothing here spoils a packet: a pause of a loaded machine must not end an exchange.
        ServedRecorder served(recorder, testing::NeverAbandonMs);
        // An empty path means no pseudo-terminal is being served, and the case could not connect.
        ASSERT_FALSE(served.Path().isEmpty());
        Connect(recorder, served.Path());
        ASSERT_TRUE(OpenRecorderPort(c.Type));

        // On failure the message gives the link's error code and the last packet that came whole,
        // which points to the plan entry that disagreed.
        ASSERT_TRUE(RetrieveMemoryPackets(static_cast<std::int32_t>(n), path, c.Type, ReadMemoryCommand, stats))
            << int(Link().LinkErrorCode) << " at packet " << DownloadStats().LastGoodPacket;
        // The expected .DAD is the memory with the NotData offsets taken out. For the large heart
        // case that is n bytes less the two at 0 and 65536.
        const Bytes memory = recorder.Memory(0, n);
        Bytes expected;
        for (std::size_t i = 0; i < n; ++i)
            if (!c.NotData.contains(i))
                expected.push_back(memory[i]);
        EXPECT_EQ(ReadDad(path), expected);
        // ReceivedBytes still counts all n bytes, the leading ones included, while the .DAD holds
        // n minus the NotData count.
        EXPECT_EQ(DownloadStats().ReceivedBytes, static_cast<std::int32_t>(n));
        // No fault is injected and the recorder never abandons an exchange. Any resend would
        // therefore mean the program and the recorder read the plan differently.
        EXPECT_EQ(DownloadStats().ResentPackets, 0);
        // The recorder sent each packet once.
        const std::vector<int> sent = recorder.SentPackets();
        // A packet asked for twice would appear twice in SentPackets and make the list longer than
        // PacketCount.
        EXPECT_EQ(static_cast<std::int32_t>(sent.size()), DownloadStats().PacketCount);
        // Closed inside the loop, so the next case opens a port on its own pseudo-terminal.
        CloseRecorderPort();
    }
}

// Realistic memory comes down as the recorder laid it out: bank fillers kept,
// the leading bytes of the heart-rate recorders dropped, and the triples
// holding the counts of the recorder's expected values in order.
TEST_F(SimDownloadTest, RealisticMemoryComesDownAsLaidOut)
{
    const struct {
        const char *Name;
        TLoggerType Type;
        std::uint8_t Firmware;
        int Measurements;
    } cases[] = {
        {"heart, small memory", TesselSarvoHRTnr, 1, 11000},
        {"64 KB banks, sarvo", TesselSarvoNr, 20, 22000},
        {"32 KB banks, hulmaRF", TesselHulmaRFNr, 7, 22000},
        {"CTD", TesselCTDNr, 15, 43300},
        {"Vostrel TD", VostrelTDNr, 3, 500},
    };
    // Here n is the size of the realistic recording rather than a chosen count, so the download
    // covers exactly the bytes the profile laid out.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TRecorderSim recorder(c.Type, 1000, c.Firmware);
        // The recording holds both the memory bytes and the measurements they encode, so the
        // decoded triples can be checked against the values they came from.
        const sim::TSimRecording recording = recorder.UseRealisticMemory(sim::RealisticProfile(c.Measurements));
        const std::size_t n = recording.Memory.size();
        ServedRecorder served(recorder, testing::NeverAbandonMs);
        ASSERT_FALSE(served.Path().isEmpty());
        Connect(recorder, served.Path());
        ASSERT_TRUE(OpenRecorderPort(c.Type));
        ASSERT_TRUE(RetrieveMemoryPackets(static_cast<std::int32_t>(n), path, c.Type, ReadMemoryCommand, stats))
            << int(Link().LinkErrorCode) << " at packet " << DownloadStats().LastGoodPacket;
        // The leading offsets come from the recorder's plan over its whole capacity. The
        // binary_search below needs them in ascending order.
        const std::vector<std::size_t> leading = sim::LeadingByteOffsets(recorder.Plan(), recorder.MemoryCapacity());
        Bytes expected;
        for (std::size_t i = 0; i < n; ++i)
            if (!std::binary_search(leading.begin(), leading.end(), i))
                expected.push_back(recording.Memory[i]);
        const Bytes dad = ReadDad(path);
        EXPECT_EQ(dad, expected);
        if (c.Type == TesselSarvoHRTnr) {
            // No bank ends: triple k is measurement k + 1's temperature and heart word.
            ASSERT_GE(dad.size(), recording.Measurements.size() * 3);
            for (std::size_t k = 0; k < recording.Measurements.size(); ++k) {
                // The low nibble of the third byte extends the first byte, and the high nibble
                // extends the second. For bytes 52, 18 and 0x5A, a = 52 + 256·10 = 2612 and b = 18
                // + 256·5 = 1298.
                const int a = dad[3 * k] + 256 * (dad[3 * k + 2] & 15);
                const int b = dad[3 * k + 1] + 256 * (dad[3 * k + 2] >> 4);
                // ASSERT stops at the first triple that differs and names its index k.
                ASSERT_EQ(a, *recording.Measurements[k].TemperatureCount) << k;
                ASSERT_EQ(b, *recording.Measurements[k].HeartWord) << k;
            }
        }
        CloseRecorderPort();
    }
}

// ---- Packet faults, the recorder in memory ----

class SimFaultTest : public LinkTest {
protected:
    // The base fixture's setup runs first; the download counters are reset after it. Each test
    // gets its own temporary folder for the .DAD.
    void SetUp() override
    {
        LinkTest::SetUp();
        ResetDownloadStats();
        ASSERT_TRUE(dir_.isValid());
        path = dir_.filePath(QStringLiteral("1M1000.DAD"));
    }

    // A sarvo below version 11 with 33000 bytes to give: the bank starts at
    // packet 128, the last packet is 130.
    std::unique_ptr<TRecorderSim> Sarvo()
    {
        // Firmware 10 is below the 11 the comment above names for this plan. The program's logger
        // is given the same type and firmware before the port opens, so it plans for what the
        // recorder has.
        auto recorder = std::make_unique<TRecorderSim>(TesselSarvoNr, 1000, 10);
        recorder->FillMemory(11, 33000);
        UseType(TesselSarvoNr);
        Core().CurrentLogger.FirmwareVersion = 10;
        OpenPort();
        return recorder;
    }

    // Always asks for N bytes of the sarvo with ReadMemoryCommand; the caller passes its own
    // stats.
    bool Retrieve(TIgnoreDataStats &stats)
    {
        return RetrieveMemoryPackets(N, path, TesselSarvoNr, ReadMemoryCommand, stats);
    }

    // The limit cases give the byte counts per packet. Packets 1 to 127 hold 32448 bytes, and
    // packets 128 and 129 add 255 and 256. That leaves 33000 − 32959 = 41 bytes for packet 130.
    static constexpr std::int32_t N = 33000;
    static constexpr int BankStart = 128;
    static constexpr int Last = 130;
    QString path;

private:
    QTemporaryDir dir_;
};

// Counters expected after one spoilt packet: ReadErrors and EmptyPackets as DownloadStats counts
// them, and Resent, how often that packet is asked for again.
struct FaultCase {
    const char *Name;
    TSimFault Fault;
    int ReadErrors;
    int EmptyPackets;
    int Resent;
};

TEST_F(SimFaultTest, OneSpoiltPacketIsAskedForAgainAtTheFirstABankStartAndTheLast)
{
    // Faults that leave no bytes or too few count a read error, and a missing answer also counts
    // as an empty packet. Corrupt data, a bad checksum or a repeated sequence byte count no read
    // error. A late answer within the timeout is taken as it is, with no resend.
    const FaultCase faults[] = {
        {"short packet", TSimFault::ShortPacket, 1, 0, 1},
        {"empty packet", TSimFault::EmptyPacket, 1, 1, 1},
        {"no answer", TSimFault::NoAnswer, 1, 1, 1},
        {"dropped byte", TSimFault::DropByte, 1, 0, 1},
        {"corrupt byte", TSimFault::CorruptByte, 0, 0, 1},
        {"bad checksum", TSimFault::BadChecksum, 0, 0, 1},
        {"repeated sequence byte", TSimFault::RepeatedSequence, 0, 0, 1},
        {"late answer within the timeout", TSimFault::LateAnswer, 0, 0, 0},
    };
    // Three packets times eight faults give 24 downloads, each with a fresh recorder and a fresh
    // connection.
    for (const int packet : {1, BankStart, Last}) {
        for (const FaultCase &f : faults) {
            SCOPED_TRACE(std::string(f.Name) + " at packet " + std::to_string(packet));
            auto recorder = Sarvo();
            ConnectSim(*recorder);
            recorder->InjectPacketFault(f.Fault, packet);
            TIgnoreDataStats stats;
            ASSERT_TRUE(Retrieve(stats)) << int(Link().LinkErrorCode);
            // The sarvo's .DAD holds every memory byte, so the whole memory is the expected file
            // even after a resend.
            EXPECT_EQ(ReadDad(path), recorder->Memory(0, N));
            EXPECT_EQ(DownloadStats().ReadErrors, f.ReadErrors);
            EXPECT_EQ(DownloadStats().EmptyPackets, f.EmptyPackets);
            EXPECT_EQ(DownloadStats().ResentPackets, f.Resent);
            const std::vector<int> sent = recorder->SentPackets();
            // For a bad checksum at BankStart, packet 128 appears twice in SentPackets and the
            // list has 131 entries.
            EXPECT_EQ(std::count(sent.begin(), sent.end(), packet), 1 + f.Resent);
            EXPECT_EQ(static_cast<int>(sent.size()), Last + f.Resent);
            // Clears the bytes the port recorded as written, so the next case's Written() starts
            // empty.
            port->ClearWritten();
        }
    }
}

// A fault repeated Times times at one packet, the link error code the download must end with, and
// the bytes the .DAD keeps.
struct LimitCase {
    const char *Name;
    TSimFault Fault;
    int Packet;
    int Times;
    std::uint8_t Code;
    std::size_t Kept;
};

TEST_F(SimFaultTest, FaultsPastTheLimitsEndTheDownloadAndKeepWhatCame)
{
    // Three empty or silent answers, 31 bad checksums or repeated sequence bytes, and 21 short
    // packets each end the download. What is kept is every byte of the packets before the faulty
    // one, which is nothing for packet 1.
    const LimitCase cases[] = {
        {"three empty packets at the first", TSimFault::EmptyPacket, 1, 3, LinkReceiveError, 0},
        {"three silent packets at the bank start", TSimFault::NoAnswer, BankStart, 3, LinkReceiveError, 32448},
        {"31 bad checksums at the last", TSimFault::BadChecksum, Last, 31, LinkCrcErrors, 32448 + 255 + 256},
        {"31 repeated sequence bytes at the bank start", TSimFault::RepeatedSequence, BankStart, 31,
         LinkCrcErrors, 32448},
        {"21 short packets at the last", TSimFault::ShortPacket, Last, 21, LinkReceiveError, 32448 + 255 + 256},
    };
    for (const LimitCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto recorder = Sarvo();
        ConnectSim(*recorder);
        recorder->InjectPacketFault(c.Fault, c.Packet, c.Times);
        TIgnoreDataStats stats;
        EXPECT_FALSE(Retrieve(stats));
        EXPECT_EQ(Link().LinkErrorCode, c.Code);
        // The .DAD ends with the last whole packet before the faulty one, and ReceivedBytes counts
        // just those bytes.
        EXPECT_EQ(ReadDad(path), recorder->Memory(0, c.Kept));
        EXPECT_EQ(DownloadStats().ReceivedBytes, static_cast<std::int32_t>(c.Kept));
        ASSERT_FALSE(Written().empty());
        // The last byte the program wrote is StopByte, so the recorder is told to stop once the
        // download gives up.
        EXPECT_EQ(Written().back(), StopByte);
        port->ClearWritten();
    }
}

// Over a USB device a spoilt checksum is taken as it came: the packet is not asked for again. The
// data still matches, since the .DAD equals the whole memory.
TEST_F(SimFaultTest, AUsbDeviceTakesASpoiltChecksum)
{
    auto recorder = Sarvo();
    // The port shares the fixture's clock. Every byte written to it goes to the recorder, whose
    // reply bytes and delay come back.
    auto usb = std::make_shared<TFakeRecorderPort>(clock);
    usb->SetAlwaysOpen(true);
    // Captures recorder by reference; the unique_ptr lives until the test ends, past the last byte
    // sent.
    usb->SetFarEnd([&recorder](std::uint8_t byte) {
        const sim::TSimOutput out = recorder->Receive(byte);
        return TFakeRecorderPort::TReply{out.Bytes, out.DelayMs};
    });
    ComForm().HoldUsbDevice(usb);
    recorder->InjectPacketFault(TSimFault::BadChecksum, BankStart);
    TIgnoreDataStats stats;
    ASSERT_TRUE(Retrieve(stats)) << int(Link().LinkErrorCode);
    EXPECT_EQ(ReadDad(path), recorder->Memory(0, N));
    EXPECT_EQ(DownloadStats().ResentPackets, 0);
    EXPECT_EQ(recorder->SentPackets().size(), static_cast<std::size_t>(Last));
}

} // namespace
} // namespace pelagon
