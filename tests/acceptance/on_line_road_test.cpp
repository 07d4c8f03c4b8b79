// What a user meets around a recorder on line, through the menus of the
// running program and the software recorder: Esc in the connect window once
// Cancel is greyed, a clock that could not be read, a stored recorder chosen
// while one is on line, and Connect after the line was pulled.
#include "acceptance_fixture.h"
#include "core/services/event_log.h"

#include "charts/widgets/online_frame.h"
#include "link/widgets/connect_form.h"
#include "shell/on_line_refusal.h"

#include <QDateTime>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace pelagon::test {
namespace {

constexpr std::uint8_t ClockControlCommand = 0x19;
const QByteArray DriftLine = "\tRecorder clock drift [sec]    : ";

class OnLineRoadTest : public AcceptanceTest {
protected:
    // Starts as the zerva on that port, retrieving only when asked.
    TMainForm &StartOn(const QString &port, int commandTimeoutMs = 0)
    {
        if (commandTimeoutMs > 0) {
            EXPECT_TRUE(EnsureFolder(ProgramSettingsFolder()));
            IniFile settings(ProgramSettingsFile(TesselZervaNr));
            settings.WriteString("Communication", "CommandTout", QString::number(commandTimeoutMs));
            EXPECT_TRUE(settings.Save());
        }
        TMainForm &started = Start(TesselZervaNr, port);
        Core().AutoDataRetrieve = 1;
        return started;
    }

    // The last "Connection OK" box, or none.
    const AskedBox *ConnectionBox() const
    {
        for (auto box = boxes.rbegin(); box != boxes.rend(); ++box)
            if (box->Caption == QStringLiteral("Connection OK"))
                return &*box;
        return nullptr;
    }

    // The connection's clock record (.CLK) and its listing (.CCT): control
    // register 2 and the valid byte.
    static void ExpectClockFiles(const QString &base, std::uint8_t control2, std::uint8_t valid)
    {
        const QByteArray clk = Read(base + ".CLK");
        ASSERT_EQ(clk.size(), 24);
        EXPECT_EQ(std::uint8_t(clk[7]), control2);
        EXPECT_EQ(std::uint8_t(clk[9]), valid);
        const QByteArray cct = Read(base + ".CCT");
        EXPECT_TRUE(cct.contains("\r\n\tCLK-Contr2 reg.  : " + QByteArray::number(control2) + "\r\n"))
            << cct.toStdString();
    }

    // A file's bytes and time, to tell that nothing rewrote it.
    struct Snapshot {
        QByteArray Bytes;
        QDateTime Modified;
        bool operator==(const Snapshot &) const = default;
    };
    static Snapshot Take(const QString &path)
    {
        return {Read(path), QFileInfo(path).lastModified()};
    }
};

// Past the wake Cancel is greyed. The user presses Esc and the window's
// close while the connect reads the clock: nothing happens, the clock is read
// whole (control register 2 is 0x20, the record valid) and the connect ends
// as a clean one.
TEST_F(OnLineRoadTest, EscWhileCancelIsGreyedLeavesTheConnectWhole)
{
    sim::TRecorderSim recorder(TesselZervaNr, Serial);
    recorder.UseRealisticMemory(sim::RealisticProfile(20));
    // The recorder holds its answer to the clock's control read until the
    // user has pressed the keys.
    std::mutex lock;
    std::condition_variable keysPressed;
    bool held = false;
    bool pressed = false;
    recorder.SetLogSink([&](const std::string &line, bool) {
        if (line.rfind("0x19", 0) != 0)
            return;
        std::unique_lock guard(lock);
        held = true;
        if (!keysPressed.wait_for(guard, std::chrono::seconds(60), [&] { return pressed; }))
            ADD_FAILURE() << "Esc and the window's close were not pressed within 60 s of the held clock read; the "
                             "recorder answers it now, before them";
    });
    testing::ServedRecorder served(recorder);
    ASSERT_TRUE(served.Opened());
    // The program waits that long for the held answer.
    StartOn(served.Path(), 60000);

    bool shownAfterKeys = false;
    WhenWindow(QStringLiteral("Connecting and Retrieving ID"), [&](QWidget &window) {
        {
            const std::lock_guard guard(lock);
            if (!held)
                return false;
        }
        auto *connect = dynamic_cast<TF10Form *>(&window);
        if (!connect || connect->CancelButton()->isEnabled())
            return false;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&window, &escape);
        // The window's close button and Alt+F4 close it this way.
        window.close();
        shownAfterKeys = window.isVisible();
        {
            const std::lock_guard guard(lock);
            pressed = true;
        }
        keysPressed.notify_all();
        return true;
    });
    ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
    {
        const std::lock_guard guard(lock);
        ASSERT_TRUE(pressed) << "the keys were never pressed during the clock read";
    }
    EXPECT_TRUE(shownAfterKeys);
    EXPECT_FALSE(ComForm().Delay().Stopped());
    ASSERT_TRUE(Core().RecorderOnLine);
    EXPECT_TRUE(ConnectState().ClockValid);
    ExpectClockFiles(ConnectState().RecorderBaseName, 0x20, 0x01);
    const AskedBox *box = ConnectionBox();
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->Text.contains(QString::fromLatin1(ClockNotReadText)));
    EXPECT_EQ(box->Flags & MB_ICONMASK, MB_ICONINFORMATION);
}

// A clock read that failed keeps its record, not valid, but no drift is
// worked out from it, and the connect's closing message says so. The same
// measuring recorder read whole prints the drift.
TEST_F(OnLineRoadTest, AClockThatCouldNotBeReadGivesNoDrift)
{
    sim::TRecorderSim recorder(TesselZervaNr, Serial);
    recorder.UseRealisticMemory(sim::RealisticProfile(20));
    // Its run counter counts seconds: a drift can be worked out.
    RegisterImage ram = recorder.Ram();
    ram[46] = 1;
    recorder.SetRam(ram);
    recorder.InjectFault(sim::TSimFault::WrongEcho, ClockControlCommand, 0, 10);
    testing::ServedRecorder served(recorder);
    ASSERT_TRUE(served.Opened());
    StartOn(served.Path());

    ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
    ASSERT_TRUE(Core().RecorderOnLine);
    EXPECT_FALSE(ConnectState().ClockValid);
    const QString base = ConnectState().RecorderBaseName;
    ExpectClockFiles(base, 0, 0);
    const QByteArray ccd = Read(base + ".CCD");
    EXPECT_TRUE(ccd.contains("\tCurrent connection time and recorder CLK data\r\n")) << ccd.toStdString();
    EXPECT_FALSE(ccd.contains("Drift calculations")) << ccd.toStdString();
    EXPECT_FALSE(ccd.contains(DriftLine));
    const AskedBox *box = ConnectionBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Text, QStringLiteral("The recorder is on-line!\rThe recorder was in measurement mode\r"
                                        "Number of measurements taken: 20\r\r"
                                        "The recorder clock could not be read!\rNo clock drift was calculated"));
    EXPECT_EQ(box->Flags & MB_ICONMASK, MB_ICONWARNING);

    // The connect put the recorder to sleep unretrieved; measuring again, it
    // is connected anew ("Want to retrieve RID again?" OK) with its clock
    // read whole.
    recorder.ClearFaults();
    recorder.SetRidRegister(45, 0);
    boxes.clear();
    ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
    ASSERT_TRUE(Core().RecorderOnLine);
    EXPECT_TRUE(ConnectState().ClockValid);
    EXPECT_TRUE(Read(base + ".CCD").contains(DriftLine)) << Read(base + ".CCD").toStdString();
    box = ConnectionBox();
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->Text.contains(QString::fromLatin1(ClockNotReadText)));
}

// Each of the clock's three reads failing alone, the time, the control
// registers or the trim register, leaves a clock that could not be read: the
// connect's closing box says so with the warning icon, the event log has its
// line, and the clock record is kept not valid. The recorder is connected
// anew for each ("Want to retrieve RID again?" OK), measuring again.
TEST_F(OnLineRoadTest, EachClockReadThatFailsAloneIsToldInTheBoxAndTheLog)
{
    sim::TRecorderSim recorder(TesselZervaNr, Serial);
    recorder.UseRealisticMemory(sim::RealisticProfile(20));
    testing::ServedRecorder served(recorder);
    ASSERT_TRUE(served.Opened());
    StartOn(served.Path());
    struct Case {
        const char *Read;
        std::uint8_t Command;
    };
    const Case cases[] = {{"time", 0x17}, {"control registers", ClockControlCommand}, {"trim register", 0x1B}};
    const QString logLine =
        QStringLiteral("Connect: ") + LogLineText(QString::fromLatin1(ClockNotReadText));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Read);
        recorder.ClearFaults();
        recorder.SetRidRegister(45, 0);
        recorder.InjectFault(sim::TSimFault::WrongEcho, c.Command, 0, 10);
        boxes.clear();
        const qsizetype logBefore = EventLogText().size();
        ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
        ASSERT_TRUE(Core().RecorderOnLine);
        EXPECT_FALSE(ConnectState().ClockValid);
        const QByteArray clk = Read(ConnectState().RecorderBaseName + ".CLK");
        ASSERT_EQ(clk.size(), 24);
        EXPECT_EQ(std::uint8_t(clk[9]), 0) << "the record is taken for valid";
        const AskedBox *box = ConnectionBox();
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->Text.endsWith(QStringLiteral("\r\r") + QString::fromLatin1(ClockNotReadText)))
            << box->Text.toStdString();
        EXPECT_EQ(box->Flags & MB_ICONMASK, MB_ICONWARNING);
        EXPECT_TRUE(EventLogText().mid(logBefore).contains(logLine)) << EventLogText().mid(logBefore).toStdString();
    }
}

// File > Select Recorder while a recorder is on line, also during an online
// run: refused with the box that says why; the connected recorder's files,
// measurement and status bar stay as they were.
TEST_F(OnLineRoadTest, AStoredRecorderIsRefusedWhileOneIsOnLine)
{
    sim::TRecorderSim recorder(TesselZervaNr, Serial);
    recorder.UseRealisticMemory(sim::RealisticProfile(20));
    testing::ServedRecorder served(recorder);
    ASSERT_TRUE(served.Opened());
    TMainForm &mainForm = StartOn(served.Path());
    ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
    ASSERT_TRUE(Core().RecorderOnLine);
    const QString base = ConnectState().RecorderBaseName;
    const QString id = Core().CurrentLogger.RecorderID;
    const QString measurement = MainWindow().DataFileName();
    const QString sequencePanel = mainForm.PanelText(SequencePanel);
    ASSERT_TRUE(sequencePanel.startsWith(QStringLiteral("Meas.seq.no: ")));
    std::vector<Snapshot> files;
    for (const char *ext : {".RID", ".RCI", ".CAT", ".CCT", ".CLK"})
        files.push_back(Take(base + QLatin1String(ext)));
    const QStringList children = ChildTitles();

    // Stops the test at the first command not refused, naming what it did.
    const auto refused = [&](const char *command) {
        SCOPED_TRACE(command);
        boxes.clear();
        questions.clear();
        const qsizetype closedBefore = application.watch().Closed().size();
        ASSERT_TRUE(Choose(command));
        ASSERT_EQ(application.watch().Closed().size(), closedBefore)
            << "the command opened " << application.watch().Closed().mid(closedBefore).join(u'|').toStdString()
            << " instead of being refused";
        QStringList shown;
        for (const AskedBox &box : boxes)
            shown.append(box.Caption + u':' + QString(box.Text).replace(u'\r', u' '));
        ASSERT_EQ(boxes.size(), 1u) << "boxes: " << shown.join(u'|').toStdString();
        EXPECT_EQ(boxes[0].Text, QString::fromLatin1(RecorderOnLineRefusal));
        EXPECT_EQ(boxes[0].Caption, QString());
        EXPECT_EQ(boxes[0].Flags & MB_ICONMASK, MB_ICONWARNING);
        EXPECT_TRUE(questions.isEmpty()) << questions.join(u'|').toStdString();
        EXPECT_EQ(Core().CurrentLogger.RecorderID, id);
        EXPECT_EQ(MainWindow().DataFileName(), measurement);
        EXPECT_EQ(mainForm.PanelText(SequencePanel), sequencePanel);
        EXPECT_EQ(mainForm.PanelText(PowerPanel), QStringLiteral("On-line"));
        std::size_t i = 0;
        for (const char *ext : {".RID", ".RCI", ".CAT", ".CCT", ".CLK"})
            EXPECT_EQ(Take(base + QLatin1String(ext)), files[i++]) << ext;
    };
    ASSERT_TRUE(mainForm.MenuAction(QStringLiteral("LF1"))->isVisible());
    // The other File command that changes the recorder is not offered.
    EXPECT_FALSE(Choose("FileNewRecorderType"));
    ASSERT_NO_FATAL_FAILURE(refused("LF1"));
    ASSERT_NO_FATAL_FAILURE(refused("BrowseforrecorderinformationfileRID1"));
    EXPECT_EQ(ChildTitles().join(u'|').toStdString(), children.join(u'|').toStdString());

    // During an online run.
    ASSERT_TRUE(Choose("MeasOnline"));
    ASSERT_TRUE(Shell().OnlineRunning);
    ASSERT_NO_FATAL_FAILURE(refused("LF1"));
    EXPECT_FALSE(Choose("FileNewRecorderType"));
    QPointer<TOnlTarnel2Frame> frame;
    for (QMdiSubWindow *child : form->MdiArea()->subWindowList())
        if (auto *found = child->widget() ? child->widget()->findChild<TOnlTarnel2Frame *>() : nullptr)
            frame = found;
    ASSERT_TRUE(frame);
    frame->ExitButton()->click();
    ASSERT_TRUE(RunUntil([] { return !Shell().OnlineRunning; }, "the online run's end on Exit"));
    Settle();

    // Off line the stored recorder opens again; it offers its measurements
    // to choose from, which the user leaves.
    WhenWindow(QStringLiteral("Select a measurement file (*.MID)"), [](QWidget &window) {
        if (auto *dialog = qobject_cast<QDialog *>(&window))
            dialog->reject();
        return true;
    });
    ASSERT_TRUE(Choose("RecorderDisconnect1"));
    ASSERT_FALSE(Core().RecorderOnLine);
    boxes.clear();
    ASSERT_TRUE(Choose("LF1"));
    for (const AskedBox &box : boxes)
        EXPECT_NE(box.Text, QString::fromLatin1(RecorderOnLineRefusal));
    EXPECT_EQ(Core().CurrentLogger.RecorderID, id);
}

// The line pulled while the recorder was on line (the software recorder
// ended; the program has not used the line since) and plugged in again under
// the same name: Connect reaches the recorder through the port of the
// settings, without the port wizard and without taking the old recorder for
// still on line.
TEST_F(OnLineRoadTest, AfterTheLineWasPulledConnectGoesThroughThePortOfTheSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The name the settings give the line, as /dev/serial/by-id gives one.
    const QString line = dir.filePath(QStringLiteral("recorder-line"));
    auto first = std::make_unique<sim::TRecorderSim>(TesselZervaNr, Serial);
    auto firstServed = std::make_unique<testing::ServedRecorder>(*first);
    ASSERT_TRUE(firstServed->Opened());
    ASSERT_TRUE(QFile::link(firstServed->Path(), line));
    TMainForm &mainForm = StartOn(line);
    ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
    ASSERT_TRUE(Core().RecorderOnLine);

    firstServed.reset();
    sim::TRecorderSim second(TesselZervaNr, Serial);
    testing::ServedRecorder served(second);
    ASSERT_TRUE(served.Opened());
    ASSERT_TRUE(QFile::remove(line));
    ASSERT_TRUE(QFile::link(served.Path(), line));

    // Were the wizard to come, the user would not take the port it offers.
    answerBox = [](const QString &text) {
        return text.endsWith(QStringLiteral("Did the yellow PC-com light turn on?")) ? IDCANCEL : IDOK;
    };
    boxes.clear();
    ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
    for (const AskedBox &box : boxes) {
        EXPECT_NE(box.Caption, QStringLiteral("Com Port Wizard")) << box.Text.toStdString();
        EXPECT_FALSE(box.Text.startsWith(QStringLiteral("The recorder is already on-line!"))) << box.Text.toStdString();
    }
    ASSERT_TRUE(Core().RecorderOnLine);
    EXPECT_EQ(Link().ComPortNumber, line);
    EXPECT_EQ(mainForm.PanelText(PowerPanel), QStringLiteral("On-line"));
    EXPECT_FALSE(second.Commands().empty());
}

} // namespace
} // namespace pelagon::test
