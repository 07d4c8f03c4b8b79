/*
 * Tests TOnlineWindowRun against a gated test exchange that can hold an exchange open, give a
 * failed start-up answer, or throw on the start-up command or a poll. Make builds and opens the
 * window logic, then hands it and the exchange to a run whose MemoLines and Finished signals are
 * collected into memo and finished. The tests check that polls follow one another and are numbered
 * from 1, that Stop ends a pause at once but waits out a running exchange, and that the CTD kind
 * sends its start-up command before polling. A derived fixture checks that a thrown exception is
 * reported once and ends the run as a failure.
 */
#include "charts/online/online_window_run.h"

#include "conversion/state/conversion_state.h"
#include "core/state/core_state.h"
#include "core/test_application.h"
#include "gated_window_recorder.h"
#include "support/hang_deadline.h"
#include "support/hang_watch.h"
#include "support/run_until.h"
#include "support/recording_services.h"
#include "support/scoped_title.h"
#include "support/told_once.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>

namespace pelagon {
namespace {

// Fixture whose Make must run before run or recorder is used; recorder points into the exchange
// that run owns.
class OnlineWindowRunTest : public ::testing::Test {
protected:
    // The logic's open tells the main window how the data file writes date
    // and time: a recording one of the fixture's own, as the main window an
    // earlier test left (or the default one, which logs the call) is not
    // this test's.
    void SetUp() override
    {
        ResetCoreState();
        ResetConversionState();
        InstallRecordingMainWindow();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        // A held exchange is released first, since Stop never cuts a running exchange and
        // run.reset() would otherwise wait on it; the check also covers a Make that failed before
        // run was set, leaving recorder null.
        if (run)
            recorder->Release();
        // run is reset here because memo and finished are declared after it and would otherwise be
        // destroyed before it, while its connections still point at them.
        run.reset();
        ResetCoreState();
        ResetConversionState();
        InstallRecordingMainWindow();
    }

    // An ASSERT failure in this void function returns early and leaves run null, which TearDown
    // allows for.
    void Make(TOnlineWindowKind kind, TLoggerType type)
    {
        Core().CurrentLogger.Model = type;
        auto logic = std::make_unique<TOnlineWindowLogic>(kind, dir.filePath(QStringLiteral("TslS7.RID")),
                                                          dir.filePath(QStringLiteral("3TslS7.MID")));
        QString error;
        ASSERT_TRUE(logic->Open(Now(), error)) << error.toStdString();
        auto exchange = std::make_unique<test::GatedWindowRecorder>();
        // The raw pointer is taken before ownership moves into the run; it stays valid only as
        // long as run lives.
        recorder = exchange.get();
        run = std::make_unique<TOnlineWindowRun>(std::move(logic), std::move(exchange), [] { return false; });
        run->SetPauseScale(0.01);
        QObject::connect(run.get(), &TOnlineWindowRun::MemoLines, [this](const QStringList &lines) { memo << lines; });
        // Every Finished is recorded, so a test can check that it came exactly once and with which
        // result.
        QObject::connect(run.get(), &TOnlineWindowRun::Finished, [this](bool result) { finished.push_back(result); });
    }

    // The run has ended (its Finished came).
    testing::TWaited RunEnded()
    {
        return testing::RunUntil([this] { return !finished.empty(); }, "the run's end");
    }

    test::ScopedCoreApplication application;
    QTemporaryDir dir;
    std::unique_ptr<TOnlineWindowRun> run;
    test::GatedWindowRecorder *recorder = nullptr;
    QStringList memo;
    std::vector<bool> finished;
};

TEST_F(OnlineWindowRunTest, PollsOneAfterAnotherUntilQuit)
{
    Make(TOnlineWindowKind::Temperature, TesselSarvoFNr);
    run->Start();
    ASSERT_TRUE(testing::RunUntil([this] { return memo.size() >= 3; }, "3 memo lines"));
    // Zero start-ups shows that only the CTD kind sends command 9.
    EXPECT_EQ(recorder->StartUps, 0) << "the temperature window sends no command 9";
    run->Stop();
    ASSERT_TRUE(RunEnded());
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_TRUE(memo[0].startsWith(QStringLiteral("1\t\t")));
    // Consecutive polls give consecutive numbers: the third memo line carries 3.
    EXPECT_TRUE(memo[2].startsWith(QStringLiteral("3\t\t")));
}

TEST_F(OnlineWindowRunTest, QuitEndsTheWaitAtOnce)
{
    Make(TOnlineWindowKind::Temperature, TesselSarvoFNr);
    // A scale of 100 stretches each pause, so the Stop below lands in a pause rather than in an
    // exchange.
    run->SetPauseScale(100);
    run->Start();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    run->Stop();
    // finished is checked with no waiting, which shows that Stop during a pause delivers Finished
    // before it returns.
    EXPECT_EQ(finished, std::vector<bool>{true}) << "no exchange failed";
    EXPECT_FALSE(run->Running());
    // No poll was made, so the run was still in the pause before its first poll when it was
    // stopped.
    EXPECT_EQ(recorder->Polls, 0);
}

TEST_F(OnlineWindowRunTest, QuitNeverCutsARunningExchange)
{
    Make(TOnlineWindowKind::Temperature, TesselSarvoFNr);
    // Hold blocks the next exchange inside the recorder until Release, so Stop arrives while
    // InExchange is set.
    recorder->Hold();
    run->Start();
    ASSERT_TRUE(testing::RunUntil([this] { return recorder->InExchange.load(); }, "an exchange under way"));
    run->Stop();
    // Straight after Stop the run is still going: it waits for the held exchange to come back.
    EXPECT_TRUE(finished.empty());
    EXPECT_TRUE(run->Running());
    recorder->Release();
    ASSERT_TRUE(RunEnded());
    EXPECT_EQ(finished, std::vector<bool>{true});
    // The exchange that finished after Stop still yields its memo line, and no further poll
    // follows.
    EXPECT_EQ(memo.size(), 1) << "the completed exchange is taken in";
    EXPECT_EQ(recorder->Polls, 1);
}

TEST_F(OnlineWindowRunTest, AFailedStartUpCommandEndsTheRun)
{
    Make(TOnlineWindowKind::CTD, TesselCTDNr);
    // A false start-up answer ends the run with false and the RAM error text, before any poll.
    recorder->StartUpAnswer = false;
    run->Start();
    ASSERT_TRUE(RunEnded());
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_EQ(memo, QStringList{QStringLiteral("Error clearing RAM in recorder")});
    EXPECT_EQ(recorder->Polls, 0);
}

TEST_F(OnlineWindowRunTest, TheCtdWindowSendsCommandNineFirst)
{
    Make(TOnlineWindowKind::CTD, TesselCTDNr);
    run->Start();
    ASSERT_TRUE(testing::RunUntil([this] { return recorder->Polls >= 1; }, "the first poll"));
    // By the first poll exactly one start-up command has gone out, so command 9 comes first and
    // only once.
    EXPECT_EQ(recorder->StartUps, 1);
}

// An exchange that throws: told once, by the worker's guard, in a box and the
// log in the same words; the run then ends as after a failed exchange.
class OnlineWindowRunThrowTest : public OnlineWindowRunTest {
protected:
    // The box shows the exception's text under the program's title, and the log line carries the
    // "Online measurement: " prefix.
    void ExpectToldOnce()
    {
        EXPECT_TRUE(test::ToldOnceAsError(logged, QStringLiteral("register 45 is beyond the image (40 bytes)"),
                                          QStringLiteral("Pelagon 4.00"),
                                          QStringLiteral("Online measurement: register 45 is beyond the image (40 bytes)")));
    }
    // The run is over: a later Quit or close changes nothing, and the run
    // goes at once, as the program's end needs.
    void ExpectOver()
    {
        EXPECT_FALSE(run->Running());
        run->Stop();
        // The later Stop adds no second Finished.
        EXPECT_EQ(finished.size(), 1u);
        // The watch fails the test if destroying the run blocks past the hang deadline.
        const test::THangWatch watch(test::HangDeadline, "the run's end waited after an exchange threw");
        run.reset();
    }

    // Sets the title under which the error box is expected.
    test::ScopedApplicationTitle title{QStringLiteral("Pelagon 4.00")};
    test::LoggedBoxes logged;
};

TEST_F(OnlineWindowRunThrowTest, AStartUpCommandThatThrowsFailsAsAnUnansweredOne)
{
    Make(TOnlineWindowKind::CTD, TesselCTDNr);
    recorder->StartUpThrows = true;
    run->Start();
    ASSERT_TRUE(RunEnded());
    EXPECT_EQ(finished, std::vector<bool>{false});
    // Result agrees with the false that Finished delivered.
    EXPECT_FALSE(run->Result());
    EXPECT_EQ(memo, QStringList{QStringLiteral("Error clearing RAM in recorder")});
    EXPECT_EQ(recorder->Polls, 0);
    ExpectToldOnce();
    ExpectOver();
}

TEST_F(OnlineWindowRunThrowTest, APollThatThrowsIsAFailedOneAndEndsTheRun)
{
    Make(TOnlineWindowKind::Temperature, TesselSarvoFNr);
    recorder->PollThrows = true;
    run->Start();
    ASSERT_TRUE(RunEnded());
    EXPECT_EQ(finished, std::vector<bool>{false});
    // The poll that threw is numbered 1 and shown as a communication fault.
    EXPECT_EQ(memo, QStringList{QStringLiteral("1\tCom. Fault.")});
    EXPECT_EQ(recorder->Polls, 1) << "no poll after the one that threw";
    ExpectToldOnce();
    ExpectOver();
}

// Quit, or the window's close, while the exchange that then throws runs:
// the run ends with it.
TEST_F(OnlineWindowRunThrowTest, QuitDuringAPollThatThrowsEndsTheRunWithIt)
{
    Make(TOnlineWindowKind::Temperature, TesselSarvoFNr);
    recorder->PollThrows = true;
    recorder->Hold();
    run->Start();
    ASSERT_TRUE(testing::RunUntil([this] { return recorder->InExchange.load(); }, "an exchange under way"));
    run->Stop();
    // Even an exchange that is going to throw is not cut by Stop.
    EXPECT_TRUE(run->Running()) << "the exchange is never cut";
    recorder->Release();
    ASSERT_TRUE(RunEnded());
    // The run ends with false once the released exchange throws, as if it had failed without a
    // Stop.
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_EQ(memo, QStringList{QStringLiteral("1\tCom. Fault.")});
    ExpectToldOnce();
    ExpectOver();
}

} // namespace
} // namespace pelagon
