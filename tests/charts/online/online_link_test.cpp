#include "charts/online/online_frame_logic.h"
#include "charts/online/online_worker.h"

#include "conversion/state/conversion_state.h"
#include "link/link_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <future>

namespace pelagon {
namespace {

using sim::TRecorderSim;
using sim::TSimFault;

class OnlineLinkTest : public LinkTest {
protected:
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

    std::unique_ptr<TOnlineFrameLogic> Frame(TLoggerType type)
    {
        UseType(type);
        OpenPort();
        return std::make_unique<TOnlineFrameLogic>(*OnlineFrameKindFor(static_cast<int>(TypeNumber(type)), false),
                                                   false, dir.filePath(QStringLiteral("777.RID")),
                                                   dir.filePath(QStringLiteral("3777.DAT")));
    }

    QTemporaryDir dir;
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
    for (int i = 0; i < 3; ++i) {
        const TOnlinePollRequest request = frame->Request();
        EXPECT_EQ(request.Command, 2);
        replies.push_back(exchange.AckRead(request.Command, request.Count));
        ASSERT_EQ(replies.back().size(), 4U) << int(Link().LinkErrorCode);
        ASSERT_TRUE(frame->Accept(replies.back(), TDateTime(46000.0 + i / 86400.0), error));
    }
    ASSERT_FALSE(recorder.Commands().empty());
    EXPECT_EQ(recorder.Commands().front(), 0x09) << "command 9 first";
    EXPECT_NE(replies[0], replies[2]) << "the readings change";
    EXPECT_EQ(frame->BinaryTable().RowCount(), 3);
    EXPECT_EQ(frame->BinaryTable().GetColumnValues(0)[0], replies[0][0] | (replies[0][1] << 8));
    frame->TearDown();
    QFile echo(dir.filePath(QStringLiteral("0777.DAD")));
    ASSERT_TRUE(echo.open(QIODevice::ReadOnly));
    EXPECT_EQ(echo.readAll().count('\n'), 9);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("0777.ONL"))));
}

TEST_F(OnlineLinkTest, ARecorderThatDoesNotAnswerCommandNine)
{
    TRecorderSim recorder(TesselZervaNr, 777);
    recorder.InjectFault(TSimFault::NoAnswer, 0x09);
    ConnectSim(recorder);
    auto frame = Frame(TesselZervaNr);
    QString error;
    EXPECT_FALSE(frame->SetUp(exchange, TesselZervaNr, error));
    EXPECT_EQ(error, QStringLiteral("Could not setup logger"));
}

TEST_F(OnlineLinkTest, TheWorkerRunsTheExchangeAndHandsBackTheReply)
{
    TRecorderSim recorder(TesselHulmaNr, 777);
    ConnectSim(recorder);
    auto frame = Frame(TesselHulmaNr);
    QString error;
    ASSERT_TRUE(frame->SetUp(exchange, TesselHulmaNr, error));
    TOnlineWorker worker;
    std::promise<TOnlineReply> reply;
    const TOnlinePollRequest request = frame->Request();
    ASSERT_TRUE(worker.Post([&] { reply.set_value(exchange.AckRead(request.Command, request.Count)); }));
    const TOnlineReply got = reply.get_future().get();
    ASSERT_EQ(got.size(), 4U);
    EXPECT_TRUE(frame->Accept(got, TDateTime(46000.0), error));
    EXPECT_EQ(frame->UnitTable().RowCount(), 1);
}

TEST(OnlineWorker, RefusesASecondJobWhileOneRunsAndFinishesItOnStop)
{
    TOnlineWorker worker;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    bool finished = false;
    ASSERT_TRUE(worker.Post([&] {
        started.set_value();
        released.wait();
        finished = true;
    }));
    EXPECT_FALSE(worker.Post([] {}));
    started.get_future().wait();
    release.set_value();
    worker.Stop();
    EXPECT_TRUE(finished) << "a running exchange is never cut";
    EXPECT_FALSE(worker.Post([] {}));
}

} // namespace
} // namespace pelagon
