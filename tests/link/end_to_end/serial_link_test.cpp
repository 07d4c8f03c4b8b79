// The link over real serial ports: the termios port on a pseudo-terminal,
// with the software recorder (or nothing) on the far side.
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "link/exchange/command_exchange.h"
#include "link/device/link_errors.h"
#include "link/exchange/recorder_identification.h"
#include "link_fixture.h"
#include "recorder-sim/pty_server.h"
#include "support/pty_pair.h"
#include "support/recording_services.h"

#include <array>
#include <future>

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
class ServedRecorder {
public:
    ServedRecorder(TLoggerType type, std::uint16_t serial) : recorder_(type, serial), server_(recorder_)
    {
        if (server_.Open())
            served_ = std::async(std::launch::async, [this] { return server_.Serve(); });
    }
    ~ServedRecorder()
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
        ServedRecorder served(type, 3456);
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
