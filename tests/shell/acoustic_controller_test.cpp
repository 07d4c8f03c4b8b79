/*
 * Drives the acoustic transmitter screens end to end through the main window, with a simulated
 * recorder answering behind the fake serial port. The fixture sets the splash variable for the
 * whole test and, on teardown, destroys the form before it unsets that variable and resets
 * telemetry state. The single test depends on its order. It starts the application, forces the
 * recorder type, wires the simulator to the port, opens the port and points the telemetry and
 * measurement paths into a temporary folder. Only then does it open the controller frame, pulse,
 * transmit, stop and close it, and finally retrieve MES data from the Recorder menu.
 */
#include "shell/main_form.h"

#include "core/model/recorder_type_change.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/test_application.h"
#include "recorder-sim/recorder_sim.h"
#include "shell/start_application.h"
#include "shell_test_support.h"
#include "support/run_until.h"
#include "telemetry/program/artic_files.h"
#include "telemetry/widgets/tx_controler_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace pelagon;
using namespace pelagon::test;

namespace {

// The acoustic transmitter as a user reaches it: the main window with the
// type set by hand (no edition offers it), the software recorder on the
// port, "Test Controller", a mode, "Measure and Transmit" and Stop, then
// "Retrieve MES Data". With PELAGON_SCREENSHOTS set, pictures of the window
// go to that folder.
class AcousticControllerTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Set for the whole test and unset again in TearDown, so it cannot leak into tests that
        // run later in the same process.
        qputenv(NoSplashVariable, "1");
    }
    void TearDown() override
    {
        // The form is destroyed before telemetry state is reset and before ShellTest::TearDown
        // runs, while the application object that owns the widgets still exists.
        form.reset();
        qunsetenv(NoSplashVariable);
        ResetTelemetryState();
        ShellTest::TearDown();
    }
    void Shoot(const char *caption)
    {
        // qgetenv gives an empty array both for an unset variable and for an empty one, so either
        // case takes no pictures.
        const QByteArray folder = qgetenv("PELAGON_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        // Pending events are run first so the grab shows the window as it stands after the last
        // click.
        QCoreApplication::processEvents();
        // Files get a running count and the caption, e.g. the first call here writes "1 Pulse.png"
        // and the second "2 Measure and Transmit.png".
        form->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::number(++shots) + " " +
                                                                         QString::fromLatin1(caption) + ".png"));
    }
    // Declared before form, so the application is built first and destroyed last.
    ScopedWidgetApplication application;
    std::unique_ptr<TMainForm> form;
    int shots = 0;
};

TEST_F(AcousticControllerTest, TransmitterControllerAndMesRetrievalAgainstTheSoftwareRecorder)
{
    form = StartApplication(EditionAllowedTypes(), BuildEdition);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form);

    // The type change and Core().CurrentLogger.Model both name TarnelTxNr, the same type the
    // simulator is built with on the next line.
    ChangeRecorderType(TarnelTxNr, false);
    Core().CurrentLogger.Model = TarnelTxNr;
    sim::TRecorderSim recorder(TarnelTxNr, 77);
    // Each byte written to the port is handed to the simulator, and its output bytes and delay
    // come back as the port's reply. The lambda holds the recorder by reference, so the recorder
    // must stay alive while the port is used.
    port->SetFarEnd([&recorder](std::uint8_t byte) {
        const sim::TSimOutput out = recorder.Receive(byte);
        return TFakeRecorderPort::TReply{out.Bytes, out.DelayMs};
    });
    ASSERT_TRUE(port->Open(QString::fromLatin1(pelagon::testing::FakePortPath), 38400));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Both paths lie inside the temporary directory, so the later checks for test.TXD, 1CTX77.Tx,
    // 1CTX77.MES and 1CTX77.DMT look there, and the files go when dir is destroyed.
    Telemetry().WorkFolder = QDir(dir.path()).filePath("Telemetry");
    Link().MeasurementBaseName = dir.filePath(QStringLiteral("1CTX77"));
    Link().MesPackageCount = 500;
    // The RAM image is copied out, its word at 108 is set to the same 500 as MesPackageCount, and
    // the image is written back. The MES file is later expected to hold exactly 500 lines.
    RegisterImage ram = recorder.Ram();
    ram.SetWord(108, 500);
    recorder.SetRam(ram);

    form->MenuAction("TestControler")->trigger();
    auto *frame = form->findChild<TTxControlerFrame *>();
    ASSERT_NE(frame, nullptr);
    // While the controller frame is open the Recorder1 menu is disabled; the test checks that it
    // is enabled again after Close.
    EXPECT_FALSE(form->Menu("Recorder1")->isEnabled());
    auto *memo1 = frame->findChild<QPlainTextEdit *>("Memo1");

    frame->Button("Pulse")->click();
    EXPECT_EQ(memo1->toPlainText(), QStringLiteral("OK"));
    EXPECT_EQ(frame->findChild<QLabel *>("CurrentLbl")->text(), QStringLiteral("Pulse"));
    Shoot("Pulse");

    frame->Button("Measure and Transmit")->click();
    EXPECT_TRUE(frame->Button("Stop")->isEnabled());
    // RunUntil keeps polling until the controller's table has at least three rows, or fails with
    // the given message.
    ASSERT_TRUE(pelagon::testing::RunUntil([frame] { return frame->Controler().Table().RowCount() >= 3; },
                                           "3 rows in the controller's table"));
    Shoot("Measure and Transmit");
    frame->Button("Stop")->click();
    EXPECT_FALSE(frame->Button("Stop")->isEnabled());
    // The transmission log goes to the telemetry work folder, and its first line must start with
    // the tab-separated header.
    QFile txd(QDir(Telemetry().WorkFolder).filePath("test.TXD"));
    ASSERT_TRUE(txd.open(QIODevice::ReadOnly));
    EXPECT_TRUE(txd.readLine().startsWith("#\tDate Time\tData"));

    frame->Button("Close")->click();
    // The frame's removal is awaited with RunUntil rather than checked at once.
    EXPECT_TRUE(pelagon::testing::RunUntil([this] { return form->findChild<TTxControlerFrame *>() == nullptr; },
                                           "the controller frame's close"));
    EXPECT_TRUE(form->Menu("Recorder1")->isEnabled());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("1CTX77.Tx"))));

    // Cleared so that the single message box expected below can only come from the MES retrieval.
    boxes.clear();
    Core().RecorderOnLine = true;
    // The menu's aboutToShow is emitted by hand, as when the user opens it, and the next line
    // checks that RetrieveMESData1 is enabled afterwards with the recorder marked online.
    emit form->Menu("Recorder1")->aboutToShow();
    ASSERT_TRUE(form->MenuAction("RetrieveMESData1")->isEnabled());
    form->MenuAction("RetrieveMESData1")->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Done"));
    QFile mes(dir.filePath(QStringLiteral("1CTX77.MES")));
    ASSERT_TRUE(mes.open(QIODevice::ReadOnly));
    // 500 newlines, one per package, matching the count given at the start.
    EXPECT_EQ(mes.readAll().count('\n'), 500);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("1CTX77.DMT"))));
    Shoot("Retrieve MES Data");
}

} // namespace
