/*
 * Drives the online frame logic against a simulated recorder through the link fixture. Each test
 * builds a simulator for one recorder type, connects it, opens the port and makes a frame whose
 * files sit in a temporary folder. The frame's SetUp sends the start-up exchange. Request then
 * names the poll command and byte count, the exchange's AckRead fetches the reply, and Accept
 * stores the reply in the frame's tables. After TearDown the tests read back the echo and online
 * files. The last test routes the same exchange through a worker and waits for the reply to be
 * handed back.
 */
#include "charts/online/online_frame_logic.h"
#include "charts/online/online_worker.h"

#include "conversion/state/conversion_state.h"
#include "core/test_application.h"
#include "link/link_fixture.h"
#include "support/run_until.h"

#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace pelagon {
namespace {

using sim::TRecorderSim;
using sim::TSimFault;

class OnlineLinkTest : public LinkTest {
protected:
    // Conversion state is global, so it is reset both before and after each test. If the temporary
    // folder could not be made, the test stops before any file path is taken from it.
    void SetUp() override
    {
        LinkTest::SetUp();
        ResetConversionState();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        ResetConversionState();
        LinkTest::TearDown();
    }

    // The recorder type is chosen and the port opened before the frame is built, because the frame
    // kind is looked up from the type's number. The result of OnlineFrameKindFor is dereferenced,
    // so only types that have an online frame can be passed. The RID and DAT names go into the
    // temporary folder; the tests later look for 0777.DAD and 0777.ONL in the same folder.
    std::unique_ptr<TOnlineFrameLogic> Frame(TLoggerType type)
    {
        UseType(type);
        OpenPort();
        return std::make_unique<TOnlineFrameLogic>(*OnlineFrameKindFor(static_cast<int>(TypeNumber(type)), false),
                                                   false, dir.filePath(QStringLiteral("777.RID")),
                                                   dir.filePath(QStringLiteral("3777.DAT")));
    }

    // Holds every file the frame writes, and is removed along with the fixture.
    QTemporaryDir dir;
    // Carries the frame's start-up request and poll requests over the fixture's link.
    TLinkOnlineExchange exchange;
};

TEST_F(OnlineLinkTest, ATemperaturePressureRunAgainstTheSoftwareRecorder)
{
    TRecorderSim recorder(TesselZervaNr, 777);
    ConnectSim(recorder);
    auto frame = Frame(TesselZervaNr);
    QString error;
    ASSERT_TRUE(frame->SetUp(exchange, TesselZervaNr, error)) << error.toStdString();
    std::vector<TOnlineReply> replies;
    // Three polls each expect command 2 and a four-byte reply. The stamps advance by i/86400 of a
    // day, one second per reading, so each row gets its own time.
    for (int i = 0; i < 3; ++i) {
        const TOnlinePollRequest request = frame->Request();
        EXPECT_EQ(request.Command, 2);
        replies.push_back(exchange.AckRead(request.Command, request.Count));
        // If the reply is short, the link's error code is printed to show why the exchange failed.
        ASSERT_EQ(replies.back().size(), 4U) << int(Link().LinkErrorCode);
        ASSERT_TRUE(frame->Accept(replies.back(), TDateTime(46000.0 + i / 86400.0), error));
    }
    ASSERT_FALSE(recorder.Commands().empty());
    // The start-up exchange in SetUp reaches the simulator before any poll, so command 9 is the
    // first command recorded.
    EXPECT_EQ(recorder.Commands().front(), 0x09) << "command 9 first";
    EXPECT_NE(replies[0], replies[2]) << "the readings change";
    EXPECT_EQ(frame->BinaryTable().RowCount(), 3);
    // The binary table's first column holds the first reply's first two bytes read little-endian;
    // for example, bytes 0x10, 0x27 give 0x2710.
    EXPECT_EQ(frame->BinaryTable().GetColumnValues(0)[0], replies[0][0] | (replies[0][1] << 8));
    frame->TearDown();
    QFile echo(dir.filePath(QStringLiteral("0777.DAD")));
    ASSERT_TRUE(echo.open(QIODevice::ReadOnly));
    // The echo file is checked by counting its newline characters: three accepted replies must
    // leave nine.
    EXPECT_EQ(echo.readAll().count('\n'), 9);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("0777.ONL"))));
}

TEST_F(OnlineLinkTest, ARecorderThatDoesNotAnswerCommandNine)
{
    TRecorderSim recorder(TesselZervaNr, 777);
    // The simulator stays silent on command 9, so SetUp fails with its fixed message, which shows
    // that set-up depends on that command.
    recorder.InjectFault(TSimFault::NoAnswer, 0x09);
    ConnectSim(recorder);
    auto frame = Frame(TesselZervaNr);
    QString error;
    EXPECT_FALSE(frame->SetUp(exchange, TesselZervaNr, error));
    EXPECT_EQ(error, QStringLiteral("Could not setup logger"));
}

TEST_F(OnlineLinkTest, TheWorkerRunsTheExchangeAndHandsBackTheReply)
{
    // The worker needs a running Qt application to hand its result back, so one is kept alive for
    // the whole test.
    test::ScopedCoreApplication application;
    TRecorderSim recorder(TesselHulmaNr, 777);
    ConnectSim(recorder);
    auto frame = Frame(TesselHulmaNr);
    QString error;
    ASSERT_TRUE(frame->SetUp(exchange, TesselHulmaNr, error));
    QObject receiver;
    TOnlineWorker worker(receiver);
    // The outer optional records whether the hand-back has come at all; the inner one is empty
    // when the exchange threw instead of returning.
    std::optional<std::optional<TOnlineReply>> handedBack;
    const TOnlinePollRequest request = frame->Request();
    ASSERT_TRUE(worker.Post([&] { return exchange.AckRead(request.Command, request.Count); },
                            [&](std::optional<TOnlineReply> reply) { handedBack = std::move(reply); }));
    // Waits until the callback has stored a value; if it never does, the label names what was
    // being awaited.
    ASSERT_TRUE(pelagon::testing::RunUntil([&] { return handedBack.has_value(); }, "the reply's hand-back"));
    ASSERT_TRUE(handedBack->has_value()) << "the exchange threw";
    const TOnlineReply &got = **handedBack;
    ASSERT_EQ(got.size(), 4U);
    EXPECT_TRUE(frame->Accept(got, TDateTime(46000.0), error));
    // One accepted reply gives exactly one row in the unit table.
    EXPECT_EQ(frame->UnitTable().RowCount(), 1);
}

} // namespace
} // namespace pelagon
