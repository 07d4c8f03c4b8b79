/*
 * Tests the Argos worker on its own thread, and its command log, without a frame. The worker
 * writes command lines into a TArgosControllerLog and report texts through a TPtQuorvanReport.
 * SetState hands it an operation by number, and StopCommand ends a repeating one. When an
 * operation ends, the worker shows a "Done" banner between rows of stars and returns to state 0.
 * The log tests check indenting, that no report line is dropped, and the indicator colours.
 */
#include "transceiver_fixture.h"

#include "telemetry/controller/argos_controller_log.h"
#include "telemetry/controller/argos_worker.h"
#include "telemetry/transceiver/pt_quorvan_report.h"

#include "support/run_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace pelagon {
namespace {

// The worker on its thread, against the software recorder.
class WorkerTest : public TransceiverTest {
protected:
    void SetUp() override
    {
        TransceiverTest::SetUp();
        // The report writes into the log and the recorded status sinks, and it is made before the
        // worker that is given it.
        report = std::make_unique<TPtQuorvanReport>(log, status);
        worker = std::make_unique<TWorker>(*report, log);
        // A started worker shows one banner once it is idle, and SetUp waits for that banner.
        worker->Start();
        ASSERT_TRUE(Idle(1));
    }

    void TearDown() override
    {
        // The worker is released first, before the base fixture tears down.
        worker.reset();
        TransceiverTest::TearDown();
    }

    // Everything shown so far.
    QStringList CommandLog()
    {
        // TakeNewCommandLines returns only the lines added since the previous take, so they are
        // appended to shown to keep the whole log.
        shown << log.TakeNewCommandLines();
        return shown;
    }

    int Banners() { return int(CommandLog().count(QStringLiteral("********Done********"))); }

    // The worker has gone idle count times: each time it shows the banner.
    pelagon::testing::TWaited Idle(int count)
    {
        return pelagon::testing::WaitUntil([this, count] { return Banners() == count; },
                                           std::to_string(count) + " \"********Done********\" banner(s)");
    }

    TArgosControllerLog log;
    RecordingQuorvanSinks status;
    std::unique_ptr<TPtQuorvanReport> report;
    std::unique_ptr<TWorker> worker;
    QStringList shown;
};

TEST_F(WorkerTest, BurnStatusWhileIdleRunsOnce)
{
    worker->SetState(16, 0);
    ASSERT_TRUE(Idle(2));
    // Each banner sits between two rows of stars. The operation logs BurnStatus and its result,
    // True, between the two banners.
    EXPECT_EQ(CommandLog(), (QStringList{"********************", "********Done********", "********************",
                                         "BurnStatus", "True",
                                         "********************", "********Done********", "********************"}));
    EXPECT_EQ(log.TakeNewReportTexts(), QStringList{"BurnStatus = 00:00"});
    EXPECT_EQ(worker->State(), 0);
}

TEST_F(WorkerTest, AnsemRepeatsUntilStop)
{
    recorder->SetArticScenario(sim::TSimArtic::TScenario::Quiet);
    worker->SetState(17, 0);
    // In the Quiet scenario Ansem keeps repeating, and a second AnsemMode shows it has looped.
    ASSERT_TRUE(
        pelagon::testing::WaitUntil([&] { return CommandLog().count("AnsemMode") >= 2; }, "a second AnsemMode"));
    worker->StopCommand();
    ASSERT_TRUE(Idle(2));
    EXPECT_EQ(worker->State(), 0);
}

TEST_F(WorkerTest, AButtonPressedDuringARepeatLoopNeverRunsAfterStop)
{
    recorder->SetArticScenario(sim::TSimArtic::TScenario::Quiet);
    worker->SetState(3, 0);
    ASSERT_TRUE(pelagon::testing::WaitUntil([&] { return CommandLog().contains("  ArticChipPowerOff"); },
                                            "the line \"  ArticChipPowerOff\""));
    // The new state is taken while the loop runs, as State shows, but the stop clears it together
    // with the loop.
    worker->SetState(36, 0);
    EXPECT_EQ(worker->State(), 36);
    worker->StopCommand();
    ASSERT_TRUE(Idle(2));
    // Nothing more comes: ReadINTReg never runs on its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(CommandLog().contains("ReadINTReg"));
    EXPECT_EQ(CommandLog().first(), "********************");
    EXPECT_EQ(worker->State(), 0);
}

TEST_F(WorkerTest, AnOperationThatFailsWithAnErrorSaysSoAndGoesIdle)
{
    worker->SetState(8, 0); // no memory files in the Artic folder
    ASSERT_TRUE(Idle(2));
    const QStringList lines = CommandLog();
    EXPECT_EQ(lines.mid(3, 3), (QStringList{"ProgramArticChip", "  StoreArticProgramInPtQuorvan", "False"}));
    const QStringList texts = log.TakeNewReportTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains("p1.c.x.PMEM"));
    EXPECT_EQ(worker->State(), 0);
    // The simulator received no commands, so nothing was erased before the failure.
    EXPECT_TRUE(recorder->Commands().empty()); // nothing erased
}

TEST_F(WorkerTest, AStopGivenWhileIdleDoesNotEndTheNextOperation)
{
    worker->StopCommand(); // no wait consumes it
    worker->SetState(10, 0);
    ASSERT_TRUE(Idle(2));
    // The result line sits just above the closing banner's three lines.
    EXPECT_EQ(CommandLog().at(CommandLog().size() - 4), "True");
}

TEST_F(WorkerTest, AStateNoButtonSetsGoesIdle)
{
    worker->SetState(37, 0);
    ASSERT_TRUE(Idle(2));
    EXPECT_EQ(worker->State(), 0);
}

TEST(WorkerState, SetStateReplacesOnlyTheExpectedState)
{
    TArgosControllerLog log;
    RecordingQuorvanSinks status;
    TPtQuorvanReport report(log, status);
    TWorker worker(report, log); // not started: the state alone
    // SetState's second argument is the state it expects to replace. The state changes only when
    // the current state equals that argument.
    worker.SetState(0, 0);
    EXPECT_EQ(worker.State(), 0);
    worker.SetState(5, 0);
    EXPECT_EQ(worker.State(), 5);
    worker.SetState(0, 3); // the return to idle of another state
    EXPECT_EQ(worker.State(), 5);
    worker.SetState(0, 5);
    EXPECT_EQ(worker.State(), 0);
    EXPECT_EQ(worker.ReceiveDelay(), 60);
}

TEST(ArgosControllerLog, NestingIndentsTwoBlanksALevel)
{
    TArgosControllerLog log;
    log.BeginCommand("A");
    log.BeginCommand("B");
    log.EndCommand(true);
    log.BeginCommand("C");
    log.ResetIndent(); // an abort left C open
    log.BeginCommand("D");
    log.EndCommand(false);
    // BeginCommand writes at the current indent and then goes one level in. EndCommand writes True
    // or False at that inner level and comes back out. ResetIndent drops to level 0, so D starts
    // unindented.
    EXPECT_EQ(log.TakeNewCommandLines(), (QStringList{"A", "  B", "  True", "  C", "D", "False"}));
    EXPECT_TRUE(log.TakeNewCommandLines().isEmpty());
}

TEST(ArgosControllerLog, KeepsEveryReportLine)
{
    TArgosControllerLog log;
    for (int i = 0; i < 5000; ++i)
        log.AddText(QString::number(i));
    const QStringList texts = log.TakeNewReportTexts();
    ASSERT_EQ(texts.size(), 5000);
    EXPECT_EQ(texts.last(), "4999");
}

TEST(ArgosControllerLog, IndicatorsAreGreenOrMaroonInBgr)
{
    // In BGR order, green's 0x80 is in the middle byte and maroon's red 0x80 is in the low byte.
    EXPECT_EQ(IndicatorBgr(true), 0x008000u);
    EXPECT_EQ(IndicatorBgr(false), 0x000080u);
    EXPECT_EQ(IntRegBitLabels(0).first(), "IDLE");
    EXPECT_EQ(IntRegBitLabels(1)[7], "RX_BUFFER_OVERFLOW");
    EXPECT_EQ(IntRegBitLabels(2)[7], "dsp2mcu_int2");
}

} // namespace
} // namespace pelagon
