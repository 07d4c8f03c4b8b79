#include "charts/online/online_window_run.h"

#include "conversion/state/conversion_state.h"
#include "core/state/core_state.h"
#include "core/test_application.h"
#include "support/run_until.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace pelagon {
namespace {

// A recorder whose exchanges can be held open until the test lets them go.
class GatedRecorder final : public IOnlineWindowExchange {
public:
    bool StartUpAnswer = true;
    std::atomic<int> StartUps = 0;
    std::atomic<int> Polls = 0;
    std::atomic<bool> InExchange = false;

    bool StartUpCommand(bool) override
    {
        ++StartUps;
        return StartUpAnswer;
    }
    TOnlineReply Poll(const TOnlineWindowPoll &poll) override
    {
        InExchange = true;
        {
            std::unique_lock guard(lock_);
            opened_.wait(guard, [this] { return !held_; });
        }
        ++Polls;
        InExchange = false;
        return TOnlineReply(poll.Count, 0x10);
    }
    void Hold()
    {
        const std::lock_guard guard(lock_);
        held_ = true;
    }
    void Release()
    {
        {
            const std::lock_guard guard(lock_);
            held_ = false;
        }
        opened_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool held_ = false;
};

class OnlineWindowRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCoreState();
        ResetConversionState();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        recorder->Release();
        run.reset();
        ResetCoreState();
        ResetConversionState();
    }

    void Make(TOnlineWindowKind kind, TLoggerType type)
    {
        Core().CurrentLogger.Model = type;
        auto logic = std::make_unique<TOnlineWindowLogic>(kind, dir.filePath(QStringLiteral("TslS7.RID")),
                                                          dir.filePath(QStringLiteral("3TslS7.MID")));
        QString error;
        ASSERT_TRUE(logic->Open(Now(), error)) << error.toStdString();
        auto exchange = std::make_unique<GatedRecorder>();
        recorder = exchange.get();
        run = std::make_unique<TOnlineWindowRun>(std::move(logic), std::move(exchange), [] { return false; });
        run->SetPauseScale(0.01);
        QObject::connect(run.get(), &TOnlineWindowRun::MemoLines, [this](const QStringList &lines) { memo << lines; });
        QObject::connect(run.get(), &TOnlineWindowRun::Finished, [this](bool result) { finished.push_back(result); });
    }

    // With a deadline only a hang reaches, as a loaded machine slows the
    // run's exchanges.
    template <class Condition>
    void Until(Condition condition)
    {
        ASSERT_TRUE(testing::RunUntil(condition));
    }

    test::ScopedCoreApplication application;
    QTemporaryDir dir;
    std::unique_ptr<TOnlineWindowRun> run;
    GatedRecorder *recorder = nullptr;
    QStringList memo;
    std::vector<bool> finished;
};

TEST_F(OnlineWindowRunTest, PollsOneAfterAnotherUntilQuit)
{
    Make(TOnlineWindowKind::Temperature, TesselSarvoFNr);
    run->Start();
    Until([this] { return memo.size() >= 3; });
    EXPECT_EQ(recorder->StartUps, 0) << "the temperature window sends no command 9";
    run->Stop();
    Until([this] { return !finished.empty(); });
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_TRUE(memo[0].startsWith(QStringLiteral("1\t\t")));
    EXPECT_TRUE(memo[2].startsWith(QStringLiteral("3\t\t")));
}

TEST_F(OnlineWindowRunTest, QuitEndsTheWaitAtOnce)
{
    Make(TOnlineWindowKind::Temperature, TesselSarvoFNr);
    run->SetPauseScale(100);
    run->Start();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    run->Stop();
    EXPECT_EQ(finished, std::vector<bool>{true}) << "no exchange failed";
    EXPECT_FALSE(run->Running());
    EXPECT_EQ(recorder->Polls, 0);
}

TEST_F(OnlineWindowRunTest, QuitNeverCutsARunningExchange)
{
    Make(TOnlineWindowKind::Temperature, TesselSarvoFNr);
    recorder->Hold();
    run->Start();
    Until([this] { return recorder->InExchange.load(); });
    run->Stop();
    EXPECT_TRUE(finished.empty());
    EXPECT_TRUE(run->Running());
    recorder->Release();
    Until([this] { return !finished.empty(); });
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_EQ(memo.size(), 1) << "the completed exchange is taken in";
    EXPECT_EQ(recorder->Polls, 1);
}

TEST_F(OnlineWindowRunTest, AFailedStartUpCommandEndsTheRun)
{
    Make(TOnlineWindowKind::CTD, TesselCTDNr);
    recorder->StartUpAnswer = false;
    run->Start();
    Until([this] { return !finished.empty(); });
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_EQ(memo, QStringList{QStringLiteral("Error clearing RAM in recorder")});
    EXPECT_EQ(recorder->Polls, 0);
}

TEST_F(OnlineWindowRunTest, TheCtdWindowSendsCommandNineFirst)
{
    Make(TOnlineWindowKind::CTD, TesselCTDNr);
    run->Start();
    Until([this] { return recorder->Polls >= 1; });
    EXPECT_EQ(recorder->StartUps, 1);
}

} // namespace
} // namespace pelagon
