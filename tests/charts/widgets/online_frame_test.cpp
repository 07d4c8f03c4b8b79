#include "charts/widgets/online_frame.h"

#include "charts/table/data_table_model.h"
#include "charts/widgets/data_chart.h"
#include "core/state/core_state.h"
#include "core/test_application.h"
#include "platform/write_fault.h"
#include "support/hang_deadline.h"
#include "support/hang_watch.h"
#include "support/run_until.h"
#include "support/scoped_title.h"
#include "support/told_once.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>

namespace pelagon {
namespace {

// Answers every poll with the same temperature and pressure words, or,
// once told to, throws as a register read past its image would.
class SteadyRecorder final : public IOnlineExchange {
public:
    bool SetUpCommand() override { return true; }
    TOnlineReply AckRead(std::uint8_t, std::size_t) override
    {
        ++Polls;
        if (Throws)
            throw std::out_of_range("register 9 is beyond the image (8 bytes)");
        return {0xD0, 0x07, 0xB8, 0x0B};
    }
    TOnlineReply ReadStreamed(std::size_t) override { return {}; }
    void WriteByte(std::uint8_t) override {}
    std::atomic<int> Polls = 0;
    std::atomic<bool> Throws = false;
};

// What an exchange threw is told once, by the worker's guard: a box under
// the program's title and the log, in the same words.
::testing::AssertionResult FrameThrowToldOnce(const test::LoggedBoxes &logged)
{
    return test::ToldOnceAsError(logged, QStringLiteral("register 9 is beyond the image (8 bytes)"),
                                 QStringLiteral("Pelagon 4.00"),
                                 QStringLiteral("Online measurement: register 9 is beyond the image (8 bytes)"));
}

class OnlineFrameWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCoreState();
        Core().CurrentLogger.Model = TesselHulmaNr;
        auto logic = std::make_unique<TOnlineFrameLogic>(TOnlineFrameKind::TemperaturePressure, false,
                                                         dir.filePath(QStringLiteral("55.RID")),
                                                         dir.filePath(QStringLiteral("155.DAT")));
        auto exchange = std::make_unique<SteadyRecorder>();
        recorder = exchange.get();
        QString error;
        ASSERT_TRUE(logic->SetUp(*exchange, TesselHulmaNr, error));
        chart = new TDataChart(logic->TakeShownTable(), false);
        frame = new TOnlTarnel2Frame(std::move(logic), std::move(exchange), *chart, [this] { ++ended; });
        chart->DockLeft(frame);
    }
    void TearDown() override
    {
        delete chart;
        ResetCoreState();
    }

    // The test ticks the polls itself: the frame's own timer, were it to
    // tick meanwhile on a slow machine, would add a row the test did not ask
    // for.
    void TickedByTheTest() { frame->Timer()->setInterval(std::chrono::hours(1)); }

    // Lets the worker's reply come back to the GUI thread.
    pelagon::testing::TWaited PollOnce()
    {
        const int rows = chart->Data().RowCount();
        frame->Tick();
        return pelagon::testing::RunUntil([this, rows] { return chart->Data().RowCount() != rows; },
                                          "the worker's reply in the chart");
    }

    test::ScopedWidgetApplication application;
    QTemporaryDir dir;
    SteadyRecorder *recorder = nullptr;
    TDataChart *chart = nullptr;
    TOnlTarnel2Frame *frame = nullptr;
    int ended = 0;
};

TEST_F(OnlineFrameWidgetTest, LayoutAndTimer)
{
    // 123 wide, or wider where the font needs it for the caption to show whole.
    const auto *box = frame->findChild<QGroupBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), QStringLiteral("Online Measurement"));
    EXPECT_EQ(frame->width(), std::max(123, box->minimumSizeHint().width()));
    EXPECT_LE(box->minimumSizeHint().width(), frame->width());
    EXPECT_EQ(frame->PauseButton()->text(), QStringLiteral("Pause"));
    EXPECT_EQ(frame->ExitButton()->text(), QStringLiteral("Exit"));
    EXPECT_EQ(frame->Timer()->interval(), 1000);
    EXPECT_TRUE(frame->Timer()->isActive());
}

// The chart window opens with the frame at its left and the table beside
// it showing every column whole, no horizontal scrolling needed.
TEST_F(OnlineFrameWidgetTest, TheTableBesideTheFrameShowsEveryColumnWhole)
{
    TickedByTheTest();
    ASSERT_TRUE(PollOnce());
    chart->resize(900, 500);
    chart->show();
    // The table takes its full width once the window is shown.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    QTableView *table = chart->Table();
    EXPECT_GE(frame->width(), 123);
    EXPECT_GE(frame->mapTo(chart, QPoint()).x(), 0);
    EXPECT_LT(frame->mapTo(chart, QPoint()).x(), table->mapTo(chart, QPoint()).x());
    EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
    const int columns = chart->Data().ColumnCount() + TDataTableModel::FirstValueColumn;
    ASSERT_EQ(table->model()->columnCount(), columns);
    for (int column = 0; column < columns; ++column) {
        if (table->isColumnHidden(column))
            continue;
        EXPECT_LE(table->columnViewportPosition(column) + table->columnWidth(column), table->viewport()->width())
            << table->model()->headerData(column, Qt::Horizontal).toString().toStdString();
    }
}

TEST_F(OnlineFrameWidgetTest, PollsAppendToTheShownTableAndPauseKeepsIt)
{
    TickedByTheTest();
    ASSERT_TRUE(PollOnce());
    ASSERT_TRUE(PollOnce());
    EXPECT_EQ(chart->Data().RowCount(), 2);
    frame->PauseButton()->click();
    EXPECT_FALSE(frame->Timer()->isActive());
    EXPECT_EQ(frame->PauseButton()->text(), QStringLiteral("Continue"));
    frame->PauseButton()->click();
    EXPECT_EQ(frame->PauseButton()->text(), QStringLiteral("Pause"));
    ASSERT_TRUE(PollOnce());
    EXPECT_EQ(chart->Data().GetRecordNumber(2), 3U);
}

TEST_F(OnlineFrameWidgetTest, ExitEndsTheRunAndTheChartStays)
{
    TickedByTheTest();
    ASSERT_TRUE(PollOnce());
    frame->ExitButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("055.ONL"))));
    EXPECT_EQ(chart->Data().RowCount(), 1);
}

TEST_F(OnlineFrameWidgetTest, ClosingTheChartEndsTheFrameFirst)
{
    TickedByTheTest();
    ASSERT_TRUE(PollOnce());
    delete chart;
    chart = nullptr;
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("055.ONB"))));
}

// A poll that throws is a failed one: no row; the polls pause after it, so
// that its box comes once, and Exit ends the run as ever.
TEST_F(OnlineFrameWidgetTest, APollThatThrowsIsToldOnceAndPausesThePolls)
{
    const test::ScopedApplicationTitle title(QStringLiteral("Pelagon 4.00"));
    test::LoggedBoxes logged;
    TickedByTheTest();
    recorder->Throws = true;
    frame->Tick();
    ASSERT_TRUE(pelagon::testing::RunUntil([this] { return !frame->Timer()->isActive(); },
                                           "the hand-back of the poll that threw, pausing the polls"))
        << "the button says " << frame->PauseButton()->text().toStdString();
    EXPECT_EQ(frame->PauseButton()->text(), QStringLiteral("Continue"));
    EXPECT_FALSE(frame->Polling());
    EXPECT_EQ(chart->Data().RowCount(), 0);
    EXPECT_TRUE(FrameThrowToldOnce(logged));
    frame->ExitButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ended, 1);
}

// The disk fills in the middle of the second poll's echo lines: told once
// with the system's reason, the polls pause, and the echo file keeps the
// first poll's lines whole.
TEST_F(OnlineFrameWidgetTest, AnEchoTheDiskTookInPartIsToldOnceAndPausesThePolls)
{
    const test::ScopedApplicationTitle title(QStringLiteral("Pelagon 4.00"));
    test::LoggedBoxes logged;
    TickedByTheTest();
    ASSERT_TRUE(PollOnce());
    {
        const ScopedWriteFault full({QStringLiteral(".DAD"), 1, 2});
        ASSERT_TRUE(PollOnce());
    }
    const QString echo = dir.filePath(QStringLiteral("055.DAD"));
    const QString told = QStringLiteral("Cannot write file \"%1\": No space left on device").arg(echo);
    EXPECT_TRUE(test::ToldOnceAsError(logged, told, QStringLiteral("Pelagon 4.00"),
                                      QStringLiteral("Pelagon 4.00: ") + told));
    EXPECT_FALSE(frame->Timer()->isActive());
    EXPECT_EQ(frame->PauseButton()->text(), QStringLiteral("Continue"));
    QFile file(echo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("208\n184\n183\n"));
}

class OnlineFrameStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCoreState();
        ASSERT_TRUE(dir.isValid());
        Core().DataDirectory = dir.path();
    }
    void TearDown() override { ResetCoreState(); }

    test::ScopedWidgetApplication application;
    QTemporaryDir dir;
};

// The recorder's part of the set-up throws (the command frame's activation):
// told once, no frame, no files, and the start returns.
TEST_F(OnlineFrameStartTest, ASetUpThatThrowsIsToldOnceAndStartsNoFrame)
{
    Core().CurrentLogger.Model = TarnelRxNr;
    Core().CurrentLogger.RecorderID = QStringLiteral("TarR0034");
    const test::ScopedApplicationTitle title(QStringLiteral("Pelagon 4.00"));
    test::LoggedBoxes logged;
    auto exchange = std::make_unique<SteadyRecorder>();
    exchange->Throws = true;
    int ended = 0;
    bool started = true;
    {
        const test::THangWatch watch(test::HangDeadline, "the frame's start waited for a set-up that threw");
        started = StartOnlineFrame(TOnlineCommand::Command1, false, [&ended] { ++ended; }, std::move(exchange));
    }
    EXPECT_FALSE(started);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(FrameThrowToldOnce(logged));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

} // namespace
} // namespace pelagon
