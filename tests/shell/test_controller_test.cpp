#include "shell/main_form.h"

#include "core/model/recorder_type_change.h"
#include "core/state/core_state.h"
#include "core/test_application.h"
#include "recorder-sim/recorder_sim.h"
#include "shell/start_application.h"
#include "shell_test_support.h"
#include "support/run_until.h"
#include "telemetry/program/artic_files.h"
#include "telemetry/widgets/argos_controller_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace pelagon;
using namespace pelagon::test;

namespace {

// The satellite controller as a user reaches it: the main window with the
// recorder type set to the pop-up recorder (no edition offers it), the
// software recorder on the port, "Test Controller" and four buttons. With
// PELAGON_SCREENSHOTS set, a picture of the window after each button goes
// to that folder.
class TestControllerTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        qputenv(NoSplashVariable, "1");
    }

    void TearDown() override
    {
        form.reset();
        qunsetenv(NoSplashVariable);
        ResetTelemetryState();
        ShellTest::TearDown();
    }

    void WriteMemoryFile(const QString &folder, const char *name, int count, int seed)
    {
        QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int at = 0; at < count; at += 16) {
            QByteArray line = QByteArray::number(at, 16).rightJustified(8, '0');
            for (int i = at; i < std::min(count, at + 16); ++i)
                line += QByteArray::number((i * 13 + seed) & 0xFF, 16).rightJustified(2, '0');
            file.write(line + "\r\n");
        }
    }

    // Lets the queued calls come until the worker has gone idle count times:
    // each time Memo1 shows the banner.
    static pelagon::testing::TWaited WaitForDone(TArgosControllerFrame &frame, qsizetype count)
    {
        QPlainTextEdit *memo1 = frame.findChild<QPlainTextEdit *>("Memo1");
        return pelagon::testing::RunUntil(
            [memo1, count] { return memo1->toPlainText().count("********Done********") >= count; },
            std::to_string(count) + " \"********Done********\" banner(s) in Memo1");
    }

    // Presses the button and lets the queued calls come until the worker is idle again.
    pelagon::testing::TWaited Press(TArgosControllerFrame &frame, const char *caption)
    {
        QPlainTextEdit *memo1 = frame.findChild<QPlainTextEdit *>("Memo1");
        const qsizetype before = memo1->toPlainText().count("********Done********");
        frame.Button(QString::fromLatin1(caption))->click();
        pelagon::testing::TWaited idle = WaitForDone(frame, before + 1);
        Shoot(caption);
        return idle;
    }

    void Shoot(const char *caption)
    {
        const QByteArray folder = qgetenv("PELAGON_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QCoreApplication::processEvents();
        form->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::number(++shots) + " " +
                                                                         QString::fromLatin1(caption) + ".png"));
    }

    ScopedWidgetApplication application;
    std::unique_ptr<TMainForm> form;
    int shots = 0;
};

TEST_F(TestControllerTest, EveryPressedOperationRunsAgainstTheSoftwareRecorder)
{
    form = StartApplication(EditionAllowedTypes(), BuildEdition);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form);

    ChangeRecorderType(PTQuorvanNr, false);
    Core().CurrentLogger.Model = PTQuorvanNr;
    SizeRecorderImages(PTQuorvanNr);
    sim::TRecorderSim recorder(PTQuorvanNr, 77);
    recorder.SetArticScenario(sim::TSimArtic::TScenario::Downlink, 0x0D1F0A35, 1, 3);
    port->SetFarEnd([&recorder](std::uint8_t byte) {
        const sim::TSimOutput out = recorder.Receive(byte);
        return TFakeRecorderPort::TReply{out.Bytes, out.DelayMs};
    });
    ASSERT_TRUE(port->Open(QString::fromLatin1(pelagon::testing::FakePortPath), 38400));

    QTemporaryDir artic;
    ASSERT_TRUE(artic.isValid());
    WriteMemoryFile(artic.path(), ProgramMemoryFile, 1000, 1);
    WriteMemoryFile(artic.path(), XMemoryFile, 200, 2);
    WriteMemoryFile(artic.path(), YMemoryFile, 100, 3);
    Telemetry().ArticFolder = artic.path();
    Telemetry().WorkFolder = QDir(artic.path()).filePath("Telemetry");

    QAction *item = form->MenuAction("TestControler");
    ASSERT_NE(item, nullptr);
    item->trigger();
    auto *frame = form->findChild<TArgosControllerFrame *>();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(form->Menu("Recorder1")->isEnabled());
    // The worker says "Done" once when it starts idle; a press counted
    // against that banner would run before the worker is ready for it.
    ASSERT_TRUE(WaitForDone(*frame, 1));

    ASSERT_TRUE(Press(*frame, "Artic Chip Power On"));
    ASSERT_TRUE(Press(*frame, "Burn Status"));
    ASSERT_TRUE(Press(*frame, "Test Nr 5"));
    ASSERT_TRUE(Press(*frame, "Artic program to PtQuorvan"));

    const QString log = frame->findChild<QPlainTextEdit *>("Memo1")->toPlainText();
    EXPECT_TRUE(log.contains("StartArtic\n  ArticChipPowerOn\n  True"));
    EXPECT_TRUE(log.contains("FunctionalTest5\n"));
    EXPECT_TRUE(log.contains("ProgramArticChip\n  StoreArticProgramInPtQuorvan"));
    EXPECT_FALSE(log.contains("\nFalse\n"));
    const QString report = frame->findChild<QPlainTextEdit *>("Memo2")->toPlainText();
    EXPECT_TRUE(report.contains("BurnStatus = 00:00"));
    EXPECT_EQ(recorder.ArticHeader(), (std::vector<std::uint8_t>{0xE8, 0x03, 0xC8, 0x00, 0x64, 0x00}));
    EXPECT_EQ(recorder.ArticProgram().size(), 1536u);

    frame->Button("Close")->click();
    for (int i = 0; i < 200 && form->findChild<TArgosControllerFrame *>(); ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(form->findChild<TArgosControllerFrame *>(), nullptr);
    EXPECT_TRUE(form->Menu("Recorder1")->isEnabled());
}

} // namespace
