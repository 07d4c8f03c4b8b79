// The link over real serial ports: the termios port on a pseudo-terminal,
// with the software recorder (or nothing) on the far side.
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "link/exchange/command_exchange.h"
#include "link/device/link_errors.h"
#include "link/exchange/recorder_identification.h"
#include "link/download/memory_used.h"
#include "recorder-sim/sim_types.h"
#include "link_fixture.h"
#include "recorder-sim/pty_server.h"
#include "support/pty_pair.h"
#include "support/recording_services.h"
#include "support/run_until.h"
#include "support/served_recorder.h"

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <future>
#include <memory>
#include <thread>

namespace pelagon {
namespace {

using sim::TPtyRecorderServer;
using sim::TRecorderSim;

// A link object on the real serial ports; pauses still run on the virtual
// clock, the reads on the real one.
class SerialLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCoreState();
        ResetLinkState();
        InstallRecordingMainWindow();
        InstallComForm(std::make_unique<TForm2>(TForm2::TParts{{}, {}, {}, std::make_shared<TVirtualClock>()}));
    }

    void TearDown() override
    {
        InstallComForm(nullptr);
        ResetCoreState();
        ResetLinkState();
        InstallRecordingMainWindow();
    }

    static void UseType(TLoggerType type)
    {
        ChangeRecorderType(type, false);
        Link().LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[type].BaudRate);
    }
};

// A recorder served on its own thread for the life of the object.
class HostedRecorder {
public:
    HostedRecorder(TLoggerType type, std::uint16_t serial, std::optional<std::uint8_t> firmware = std::nullopt)
        : recorder_(type, serial, firmware), server_(recorder_, 0, testing::TestAbandonAfterMs)
    {
        if (server_.Open())
            served_ = std::async(std::launch::async, [this] { return server_.Serve(); });
    }
    ~HostedRecorder()
    {
        server_.Stop();
        if (served_.valid())
            served_.get();
    }
    QString Path() const { return QString::fromStdString(server_.SlavePath()); }
    TRecorderSim &Recorder() { return recorder_; }

private:
    TRecorderSim recorder_;
    TPtyRecorderServer server_;
    std::future<bool> served_;
};

TEST_F(SerialLinkTest, EveryTypeOfTheEditionIsIdentifiedOverAPseudoTerminal)
{
    for (const TLoggerType type : Edition3AllowedTypes) {
        SCOPED_TRACE(TypeNumber(type));
        HostedRecorder served(type, 3456);
        ASSERT_FALSE(served.Path().isEmpty());
        UseType(type);
        Link().ComPortNumber = served.Path();

        ASSERT_TRUE(ConnectAndCheckOnline(type)) << int(Link().LinkErrorCode);
        const bool idRead = IdAcknowledgeTypes[type] ? SendCommandAckReadData(RecorderIdCommand, 4)
                                                     : SendCommandReadData(RecorderIdCommand, 4);
        ASSERT_TRUE(idRead) << int(Link().LinkErrorCode);
        const RegisterImage &buffer = Link().ReceiveBuffer;
        ApplyEpId(DecodeEpId(std::array<std::uint8_t, 4>{buffer[1], buffer[2], buffer[3], buffer[4]}));
        EXPECT_EQ(Core().CurrentLogger.Serial, 3456);
        EXPECT_EQ(Core().CurrentLogger.FirmwareVersion, served.Recorder().FirmwareVersion());

        ASSERT_TRUE(SendCommandAckReadData(RecorderTypes[type].ConfirmCommand, 2)) << int(Link().LinkErrorCode);
        EXPECT_TRUE(EpIdTypeCodeMatches(type, buffer[1], buffer[2]));
        const std::string_view model = RecorderTypes[type].ModelName;
        EXPECT_EQ(GetTypeNameFromEpIdCode(buffer[1]).toStdString(), model);

        ASSERT_TRUE(SendCommandAckReadData(0x06, RecorderTypes[type].RIDLength)) << int(Link().LinkErrorCode);
        EXPECT_EQ(buffer[9], served.Recorder().FirmwareVersion());
        EndRecorderConnection(type);
    }
}

// The connect sequence after the identity, as the program's primitives send
// it, for every type the software recorder can be.
TEST_F(SerialLinkTest, TheRestOfTheConnectSequenceAgreesWithTheRecorder)
{
    for (const sim::TSimType &row : sim::SimTypes()) {
        if (!row.FaithfulImages)
            continue;
        const auto type = static_cast<TLoggerType>(row.Number);
        SCOPED_TRACE(row.Number);
        HostedRecorder served(type, 3456);
        ASSERT_FALSE(served.Path().isEmpty());
        const std::size_t used = served.Recorder().MemoryCapacity() / 3;
        served.Recorder().FillMemory(9, used);
        served.Recorder().SetClock(sim::TSimClock{2025, 11, 30, 21, 5, 47});
        UseType(type);
        // The edition offers only its own types; the others are set by hand.
        Core().CurrentLogger.Model = type;
        Core().CurrentLogger.FirmwareVersion = served.Recorder().FirmwareVersion();
        Link().ComPortNumber = served.Path();
        ASSERT_TRUE(ConnectAndCheckOnline(type)) << int(Link().LinkErrorCode);
        const RegisterImage &buffer = Link().ReceiveBuffer;
        const std::uint8_t version = served.Recorder().FirmwareVersion();

        // A filled recorder counts as filled.
        ASSERT_TRUE(SendCommandAckReadData(0x05, RecorderTypes[type].RAMLength)) << int(Link().LinkErrorCode);
        // The Quorvan counts its bytes in its information image.
        if (type == PTQuorvanNr)
            ComputeMemoryUsedFromImage(served.Recorder().Rid());
        else
            ComputeMemoryUsed();
        // The program counts the fifth and later banks of an older Vostrel
        // recorder two bytes high (see the agreement test): not compared.
        if (row.Line != sim::TSimLine::Classic || buffer[48] < 4) {
            EXPECT_EQ(Link().MemoryUsedBytes, static_cast<std::int32_t>(used));
        }

        ASSERT_TRUE(SendCommandAckReadData(0x17, 6)) << int(Link().LinkErrorCode);
        EXPECT_EQ((Bytes{buffer[1], buffer[2], buffer[3], buffer[4], buffer[5], buffer[6]}),
                  (Bytes{0x30, 0x11, 0x25, 0x47, 0x05, 0x21}));
        ASSERT_TRUE(SendCommandAckReadData(0x19, 2)) << int(Link().LinkErrorCode);
        EXPECT_TRUE(buffer[2] & 0x20);
        ASSERT_TRUE(SendCommandAckReadData(0x1B, 1)) << int(Link().LinkErrorCode);

        // The state byte back to the recorder, in the form its version takes.
        const bool stateOnly = IntervalFlagsVersion[type] != 255 && version >= IntervalFlagsVersion[type];
        if (stateOnly) {
            ASSERT_TRUE(SendCommandAckReadData(0x27, 1)) << int(Link().LinkErrorCode);
            Link().ReceiveBuffer[1] = 3;
            ASSERT_TRUE(SendCommandWriteAcknowledged(0x0E, 1, 1)) << int(Link().LinkErrorCode);
            // Nothing answers the last U, and the next command's purge flushes
            // output too: on the virtual clock, with no pause before it, the U
            // would be thrown away unsent. Let it reach the recorder first.
            ASSERT_TRUE(pelagon::testing::WaitUntil([&] { return !served.Recorder().MidExchange(); },
                                                    "the recorder's end of the exchange"));
        } else if (type == TesselSarvoFNr) {
            // The flash recorder takes 0x0E as a page erase: its state goes
            // with the settings block, as the program writes it.
            const RegisterImage rid = served.Recorder().Rid();
            for (int i = 0; i < row.WriteLength; ++i)
                Link().ReceiveBuffer[i + 1] = rid[static_cast<RegisterImage::Register>(16 + i)];
            Link().ReceiveBuffer[45 - 16 + 1] = 3;
            ASSERT_TRUE(SendCommandWriteAcknowledged(row.SettingsWriteCommand, static_cast<std::size_t>(row.WriteLength), 2))
                << int(Link().LinkErrorCode);
        } else {
            const RegisterImage rid = served.Recorder().Rid();
            Link().ReceiveBuffer[1] = rid[static_cast<RegisterImage::Register>(row.CrcPosition)];
            Link().ReceiveBuffer[2] = rid[static_cast<RegisterImage::Register>(row.CrcPosition + 1)];
            Link().ReceiveBuffer[3] = 3;
            ASSERT_TRUE(SendCommandWriteAcknowledged(0x0E, 3, 2)) << int(Link().LinkErrorCode);
        }
        // The older Vostrel recorders get no closing command.
        if (row.ClosingCommand != 0) {
            EXPECT_TRUE(SendCommandAcknowledged(row.ClosingCommand)) << int(Link().LinkErrorCode);
        }
        EXPECT_TRUE(SendCommandReadData(OnlineCheckCommand, 1)) << "nothing left over on the line";
        EXPECT_EQ(buffer[1], 2);
        // The write's last U has no answer: the recorder has taken it by now.
        EXPECT_EQ(served.Recorder().Rid()[45], 3);
        EndRecorderConnection(type);
    }
}

TEST_F(SerialLinkTest, AFirstSeriesSarvoTakesTheEchoedWrite)
{
    HostedRecorder served(TesselSarvoNr, 812, 7);
    UseType(TesselSarvoNr);
    Core().CurrentLogger.Serial = 812;
    Core().CurrentLogger.FirmwareVersion = 7;
    Link().ComPortNumber = served.Path();
    ASSERT_TRUE(ConnectAndCheckOnline(TesselSarvoNr)) << int(Link().LinkErrorCode);

    RegisterImage rid = served.Recorder().Rid();
    rid[45] = 3;
    for (std::size_t i = 1; i <= rid.size(); ++i)
        Link().ReceiveBuffer[static_cast<RegisterImage::Register>(i)] = rid[static_cast<RegisterImage::Register>(i)];
    ASSERT_TRUE(SendCommandWriteEchoed(0x08, rid.size(), 2, true)) << int(Link().LinkErrorCode);
    EXPECT_EQ(served.Recorder().Rid(), rid);

    Link().ReceiveBuffer[1] = 0x77;
    ASSERT_TRUE(SendCommandWriteEchoed(RecorderTypes[TesselSarvoNr].SettingsWriteCommand, RecorderTypes[TesselSarvoNr].WriteLength,
                                       2, true))
        << int(Link().LinkErrorCode);
    EXPECT_EQ(served.Recorder().Rid()[16], 0x77);
    EXPECT_TRUE(SendCommandReadData(OnlineCheckCommand, 1));
    EndRecorderConnection(TesselSarvoNr);
}

TEST_F(SerialLinkTest, APortThatDisappearsEndsTheExchangeWithDeviceError)
{
    testing::PtyPair pty;
    UseType(TesselZervaNr);
    Link().ComPortNumber = pty.SlavePath();
    ASSERT_TRUE(OpenRecorderPort(TesselZervaNr));
    pty.CloseMaster();
    EXPECT_FALSE(SendCommandReadData(OnlineCheckCommand, 1));
    EXPECT_EQ(Link().LinkErrorCode, LinkDeviceError);
    CloseRecorderPort();
}

// A port left open whose line went (the cable pulled) and whose name came
// back (plugged in anew; here a link that names the new line): the next
// opening takes the recorder of the old line off line and opens the name
// afresh, reaching the recorder now on it.
TEST_F(SerialLinkTest, APortWhoseLineWentIsOpenedAfreshWhenItsNameComesBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString line = dir.filePath(QStringLiteral("recorder-line"));
    auto first = std::make_unique<HostedRecorder>(TesselZervaNr, 1111);
    ASSERT_TRUE(QFile::link(first->Path(), line));
    UseType(TesselZervaNr);
    Link().ComPortNumber = line;
    ASSERT_TRUE(OpenRecorderPort(TesselZervaNr));
    ASSERT_TRUE(ConnectAndCheckOnline(TesselZervaNr)) << int(Link().LinkErrorCode);
    Core().RecorderOnLine = true;

    first.reset();
    HostedRecorder second(TesselZervaNr, 2222);
    ASSERT_TRUE(QFile::remove(line));
    ASSERT_TRUE(QFile::link(second.Path(), line));
    ASSERT_TRUE(OpenRecorderPort(TesselZervaNr)) << int(Link().LinkErrorCode);
    EXPECT_FALSE(Core().RecorderOnLine);
    ASSERT_TRUE(ConnectAndCheckOnline(TesselZervaNr)) << int(Link().LinkErrorCode);
    ASSERT_TRUE(SendCommandAckReadData(RecorderIdCommand, 4)) << int(Link().LinkErrorCode);
    EXPECT_EQ(Link().ReceiveBuffer[3] + 256 * Link().ReceiveBuffer[4], 2222);
    CloseRecorderPort();
}

TEST_F(SerialLinkTest, StopEndsAReadThatWaitsForASilentRecorder)
{
    testing::PtyPair pty;
    UseType(TesselZervaNr);
    Link().ComPortNumber = pty.SlavePath();
    Link().CommandTout = 4000;
    ComForm().ApplyCommandTimeout();
    ASSERT_TRUE(OpenRecorderPort(TesselZervaNr));
    auto result = std::async(std::launch::async, [] { return SendCommandGetStatus(0x0D); });
    // The command on the line shows the exchange is under way.
    ASSERT_EQ(pty.Receive(1), std::string(1, '\x0D'));
    ComForm().Delay().Stop();
    EXPECT_FALSE(result.get());
    EXPECT_EQ(Link().LinkErrorCode, LinkStopped);
    CloseRecorderPort();
}

TEST_F(SerialLinkTest, ASilentRecorderTimesOut)
{
    testing::PtyPair pty;
    UseType(TesselZervaNr);
    Link().ComPortNumber = pty.SlavePath();
    Link().CommandTout = 50;
    ComForm().ApplyCommandTimeout();
    ASSERT_TRUE(OpenRecorderPort(TesselZervaNr));
    EXPECT_FALSE(SendCommandReadData(OnlineCheckCommand, 1));
    EXPECT_EQ(Link().LinkErrorCode, LinkEchoTimeout);
    CloseRecorderPort();
}

} // namespace
} // namespace pelagon
