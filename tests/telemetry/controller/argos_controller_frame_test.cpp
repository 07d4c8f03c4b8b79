/*
 * Drives the Argos controller frame in a real main window against the transceiver fixture's
 * software recorder. The frame docks into the window and disables the Recorder menu handed to it.
 * It hands each button's command to its worker. Results come back to fill Memo1 with the command
 * log and Memo2 with report text, and to light lamp labels and write a report file. Because of
 * this, tests click a button and then let events run until the expected text or lamp appears. They
 * count the "Done" banners the worker writes each time it goes idle.
 */
#include "transceiver_fixture.h"

#include "core/test_application.h"
#include "core/services/event_log.h"
#include "platform/write_fault.h"
#include "support/box_recorder.h"
#include "support/run_until.h"
#include "telemetry/widgets/argos_controller_frame.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

class ArgosControllerFrameTest : public TransceiverTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the frame is made and torn down only after the frame
        // and window are gone.
        TransceiverTest::SetUp();
        windowHolder = std::make_unique<QMainWindow>();
        recorderMenu = window().menuBar()->addMenu(QStringLiteral("&Recorder"));
        // The menu given here is the one the frame disables while it is open and enables again on
        // close.
        frame = CreateArgosControllerFrame(&window(), recorderMenu);
        window().show();
        // The worker has gone idle once before any button is pressed.
        ASSERT_TRUE(pelagon::testing::RunUntil([&] { return Memo("Memo1").contains("********Done********"); },
                                           "the first \"********Done********\" banner in Memo1"));
    }

    void TearDown() override
    {
        // The QPointer becomes null once the frame has been destroyed, as Close does, and deleting
        // a null pointer does nothing. This line therefore works whether or not the test closed
        // the frame.
        delete frame.data();
        windowHolder.reset();
        TransceiverTest::TearDown();
    }

    // Lets the queued calls of the worker arrive until it has gone idle
    // count times: each time Memo1 shows the banner.
    pelagon::testing::TWaited Idle(qsizetype count) const
    {
        // Banner counts add up over the test, so a count of 2 means one command has finished after
        // the start-up banner.
        return pelagon::testing::RunUntil(
            [this, count] { return Memo("Memo1").count("********Done********") == count; },
            std::to_string(count) + " \"********Done********\" banner(s) in Memo1");
    }

    // Finds the memo by its object name and returns its whole text.
    QString Memo(const char *name) const { return frame->findChild<QPlainTextEdit *>(name)->toPlainText(); }
    // Lamps report their state through the dynamic "lit" property rather than through their text.
    bool Lit(const QString &name) const { return frame->findChild<QLabel *>(name)->property("lit").toBool(); }

    QMainWindow &window() { return *windowHolder; }

    // Members are destroyed in reverse order, so the application object outlives the window and
    // the frame declared after it.
    test::ScopedWidgetApplication application;
    std::unique_ptr<QMainWindow> windowHolder;
    QMenu *recorderMenu = nullptr;
    QPointer<TArgosControllerFrame> frame;
};

TEST_F(ArgosControllerFrameTest, DocksAtTheLeftWithEveryButtonAndTakesTheRecorderMenu)
{
    EXPECT_EQ(window().dockWidgetArea(frame), Qt::LeftDockWidgetArea);
    // The Recorder menu stays disabled for as long as the frame is open.
    EXPECT_FALSE(recorderMenu->isEnabled());
    for (const char *caption :
         {"Burn ON", "Burn OFF", "Burn Status", "Artic program to PtQuorvan", "Receive Data From Argos",
          "Transmit Data To Argos 2", "Transmit Data To Argos 3", "Work Around", "Artic Chip Power On",
          "Artic Chip Power Off", "Ansem", "Stop", "Close", "Change Receive Delay", "Calc light", "Calc stat",
          "Calc 2min", "Convert data", "Test surface", "Test Nr 4", "Test Nr 5", "Test Nr 4,5",
          "ClearArticInterruptLines", "SetTransparentMode", "ReadRxBuffer", "Sleep", "ReadInterruptLines",
          "Set1MesRx", "ReadINTReg", "ArgosRxMode", "Artic version", "Size of PXY", "SWReset", "PowerOn",
          "Argos3TxMode", "Argos2TxMode", "ReadTxBuffer", "Tx > Artic Tx", "Artic Tx Transmit and Sleep"})
        EXPECT_NE(frame->Button(QString::fromLatin1(caption)), nullptr) << caption;
    EXPECT_EQ(frame->findChild<QLineEdit *>("Edit1")->text(), "0");
    ASSERT_TRUE(pelagon::testing::RunUntil([&] { return Memo("Memo1").contains("********Done********"); },
                                           "the first \"********Done********\" banner in Memo1"));
}

TEST_F(ArgosControllerFrameTest, BurnStatusShowsInBothLogsAndTheReportFile)
{
    frame->Button("Burn Status")->click();
    ASSERT_TRUE(pelagon::testing::RunUntil([&] { return Memo("Memo2").contains("BurnStatus = 00:00"); },
                                           "\"BurnStatus = 00:00\" in Memo2"));
    // Two banners: the one from start-up and the one after Burn Status.
    ASSERT_TRUE(Idle(2));
    EXPECT_TRUE(Memo("Memo1").contains("BurnStatus\nTrue\n"));
    QFile file(TelemetryWorkFile("Test buffer.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The report file in the telemetry work folder holds only this one report line.
    EXPECT_EQ(file.readAll(), "BurnStatus = 00:00\n");
}

// A report the file does not take whole (a write cut short by a full disk)
// is told once in a box naming the file and the reason, and logged; the
// window still shows it.
TEST_F(ArgosControllerFrameTest, AReportTheFileCannotTakeIsToldOnceAndLogged)
{
    const test::BoxRecorder boxes;
    const QString file = TelemetryWorkFile("Test buffer.txt");
    const ScopedWriteFault fault({QStringLiteral("Test buffer.txt"), 1, 3});
    // Clicking twice shows that the error box appears only once, while Memo2 still gains one
    // report line per run.
    for (int run = 1; run <= 2; ++run) {
        frame->Button("Burn Status")->click();
        ASSERT_TRUE(Idle(run + 1));
        ASSERT_TRUE(pelagon::testing::RunUntil([&] { return Memo("Memo2").count("BurnStatus = 00:00") == run; },
                                               std::to_string(run) + " \"BurnStatus = 00:00\" in Memo2"));
    }
    // The box names the file with the platform's native path separators.
    const QString told = QStringLiteral("Cannot write file \"") + QDir::toNativeSeparators(file) +
                         QStringLiteral("\": No space left on device");
    const std::vector<test::BoxRecorder::Box> shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, told);
    EXPECT_EQ(shown[0].Caption, QStringLiteral("File Error"));
    // Only the icon bits of the flags are compared, so other flag bits do not affect the check.
    EXPECT_EQ(shown[0].Flags & MB_ICONMASK, MB_ICONERROR);
    QFile log(EventLog::LogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The event log holds the box caption and text joined by ": ".
    EXPECT_TRUE(QString::fromLatin1(log.readAll()).contains(QStringLiteral("File Error: ") + told));
}

TEST_F(ArgosControllerFrameTest, TheIntRegisterLightsItsSetBitsOnly)
{
    // The three bytes hold 24 bits. 0x01 sets bit 0 of byte 0, and 0x80 sets bit 7 of byte 2,
    // which is bit 16 + 7 = 23. Only lamps 00 and 23 should light.
    recorder->SetArticIntReg({0x01, 0x00, 0x80});
    frame->Button("ReadINTReg")->click();
    ASSERT_TRUE(pelagon::testing::RunUntil([&] { return Lit("RegInt_23"); }, "the lamp RegInt_23 lit"));
    for (int n = 0; n < 24; ++n)
        EXPECT_EQ(Lit(QStringLiteral("RegInt_%1").arg(n, 2, 10, QLatin1Char('0'))), n == 0 || n == 23) << n;
}

TEST_F(ArgosControllerFrameTest, ChipStartShowsLinesStatusAndFilterMode)
{
    frame->Button("Artic Chip Power On")->click();
    ASSERT_TRUE(Idle(2));
    // The lamps come in calls of their own, which the log's "Done" may
    // overtake: both lines are set in one call, status byte 0 (0) in another.
    EXPECT_TRUE(pelagon::testing::RunUntil([&] { return Lit("InterruptLine1") && Lit("Register1"); },
                                           "the lamps InterruptLine1 and Register1 lit"));
    EXPECT_FALSE(Lit("InterruptLine2"));
    frame->Button("SetTransparentMode")->click();
    frame->Button("Size of PXY")->click(); // replaces the state before it ran, or runs after it
    // At least three banners, not an exact count, since the second click may or may not run as an
    // operation of its own.
    ASSERT_TRUE(pelagon::testing::RunUntil([&] { return Memo("Memo1").count("********Done********") >= 3; },
                                           "3 \"********Done********\" banners in Memo1"));
}

TEST_F(ArgosControllerFrameTest, TheReceiveDelayComesFromTheSpinEdit)
{
    // 60 is the worker's starting delay, which the worker test also checks without a frame.
    EXPECT_EQ(frame->Worker().ReceiveDelay(), 60);
    frame->findChild<QSpinBox *>("SpinEdit1")->setValue(10);
    // Changing the spin edit does not change the worker's delay.
    EXPECT_EQ(frame->Worker().ReceiveDelay(), 60); // only the button takes it
    frame->Button("Change Receive Delay")->click();
    EXPECT_EQ(frame->Worker().ReceiveDelay(), 10);
}

TEST_F(ArgosControllerFrameTest, CloseGivesTheRecorderMenuBack)
{
    // Close destroys the frame, which nulls the QPointer, and the Recorder menu is enabled again.
    frame->Button("Close")->click();
    ASSERT_TRUE(pelagon::testing::RunUntil([&] { return frame.isNull(); }, "the frame's close"));
    EXPECT_TRUE(recorderMenu->isEnabled());
}

TEST_F(ArgosControllerFrameTest, StopSaysWhatHappensAndLeavesTheFrameOpen)
{
    frame->Button("Ansem")->click();
    // Stop is called directly while Ansem is repeating. The test waits for the worker to reach
    // state 0 before reading the box.
    frame->StopClicked();
    ASSERT_TRUE(pelagon::testing::RunUntil([&] { return frame->Worker().State() == 0; }, "the worker idle"));
    ASSERT_FALSE(Boxes().empty());
    // The lines of the box text are separated by carriage returns.
    EXPECT_EQ(Boxes().back().Text,
              "You pressed Stop\rPlease wait for the last command to finish\rThis window will not close itself");
    EXPECT_TRUE(frame->isVisible());
}

} // namespace
} // namespace pelagon
