// The program answers its user while the recorder's line misbehaves:
// during connect, retrieval and the sequence start against the software
// recorder's line faults no read or write of the line is made on the GUI
// thread (each one is seen with the thread that makes it), and Cancel ends
// the waiting on a silent recorder as a Cancel.
//
// How long the GUI thread stayed away from its event loop, and how long
// Cancel took to end the waiting, are recorded (test properties, and a
// printed line) for whoever watches them, with no bound: a busy machine
// holds a thread seconds without any fault (up to 3.2 s under the load
// HangDeadline names).
#include "acceptance_fixture.h"

#include "core/groups/logger_group.h"
#include "link/device/link_errors.h"
#include "link/widgets/retrieve_form.h"
#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "recorder-sim/fault_option.h"
#include "shell/program_settings.h"
#include "support/gui_thread_line_watch.h"

#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

#include <algorithm>
#include <iostream>

namespace pelagon::test {
namespace {

// Enough memory for a download of several packets.
constexpr int StallMeasurements = 600;
// The longest read timeout the settings allow: the line's faults keep each
// read as long as a user can be made to wait.
constexpr int StallCommandTimeoutMs = 4000;

// The GUI thread's event loop, watched for the record: a timer due every
// few milliseconds, and the longest gap between two of its ticks.
class GuiStallProbe {
public:
    GuiStallProbe()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }
    void Start()
    {
        longest_ = 0;
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    // The longest stall since Start, in ms.
    qint64 Stop()
    {
        Tick();
        timer_.stop();
        return longest_;
    }

private:
    void Tick()
    {
        const qint64 now = clock_.elapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

enum class TStallRoad { Connect, Retrieval, SequenceStart };

struct StallCase {
    const char *Name;
    TLoggerType Type;
    TStallRoad Road;
    const char *Fault; // in the software recorder's words
};

void PrintTo(const StallCase &c, std::ostream *out)
{
    *out << c.Name;
}

class ResponsivenessTest : public AcceptanceTest {
protected:
    void TearDown() override
    {
        TLoggerGroup::SetCurrent(nullptr);
        AcceptanceTest::TearDown();
    }

    // The program on the recorder's line, with the longest read timeout.
    void StartProgram(TLoggerType type, const QString &port)
    {
        ASSERT_TRUE(EnsureFolder(ProgramSettingsFolder()));
        {
            IniFile settings(ProgramSettingsFile(type));
            settings.WriteString("Communication", "CommandTout", QString::number(StallCommandTimeoutMs));
            ASSERT_TRUE(settings.Save());
        }
        Start(type, port);
        ASSERT_EQ(Core().CurrentLogger.GetLoggerType(), type);
        ASSERT_EQ(Link().CommandTout, StallCommandTimeoutMs);
        Core().AutoDataRetrieve = 1;
        Core().ViewDatAfterConversion = false;
        answerBox = RetrieveWhenOffered;
    }

    static void Inject(sim::TRecorderSim &recorder, const char *text)
    {
        std::string error;
        const std::optional<sim::TFaultOption> option = sim::ParseFaultOption(text, error);
        ASSERT_TRUE(option) << text << ": " << error;
        sim::Inject(recorder, *option);
    }

    // Edit > New Measurement Seq. Def.: one interval of seven minutes, half
    // an hour ahead; the start's own windows answered as a user does.
    void DefineSequence()
    {
        QDateTime start = QDateTime::currentDateTime().addSecs(30 * 60);
        start.setTime(QTime(start.time().hour(), start.time().minute()));
        bool defined = false;
        WhenWindow(QStringLiteral("Interval Definition"), [](QWidget &dialog) {
            dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            return true;
        });
        WhenWindow(QStringLiteral("Set New Measurement Sequence"), [&defined, start](QWidget &dialog) {
            if (!TypeSequenceStart(dialog, start))
                return false;
            defined = true;
            dialog.findChild<QPushButton *>(QStringLiteral("OKBtn2"))->click();
            return true;
        });
        PressWhenEnabled(QStringLiteral("Start New Measurement Sequence"), "StopBtn");
        PressWhenEnabled(QStringLiteral("Erase Total Flash in Sarvo-F "), "Button1");
        WhenWindow(QStringLiteral("New Group"), [](QWidget &dialog) {
            dialog.findChild<QLineEdit *>(QStringLiteral("GroupNameTxt"))->setText(QStringLiteral("Probe"));
            dialog.findChild<QPushButton *>(QStringLiteral("OkBtn"))->click();
            return true;
        });
        WhenWindow(QStringLiteral("Add Sequence To Group"), [](QWidget &dialog) {
            dialog.findChild<QPushButton *>(QStringLiteral("OkBtn"))->click();
            return true;
        });
        ASSERT_TRUE(Choose("SetStartTime1"));
        ASSERT_TRUE(defined) << "the sequence dialog did not open";
    }

    static void Report(const std::string &what, qint64 ms)
    {
        ::testing::Test::RecordProperty(what, static_cast<int>(ms));
        std::cout << "responsiveness: " << what << " " << ms << " ms" << std::endl;
    }
};

class GuiStallTest : public ResponsivenessTest, public ::testing::WithParamInterface<StallCase> {};

TEST_P(GuiStallTest, TheGuiThreadIsNeverHeldByTheLine)
{
    const StallCase &c = GetParam();
    const TGuiThreadLineWatch lineThreads;
    sim::TRecorderSim recorder(c.Type, Serial);
    recorder.UseRealisticMemory(sim::RealisticProfile(StallMeasurements));
    testing::ServedRecorder served(recorder);
    ASSERT_FALSE(served.Path().isEmpty());
    StartProgram(c.Type, served.Path());
    if (HasFatalFailure())
        return;
    if (c.Road != TStallRoad::Connect) {
        ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
        ASSERT_TRUE(Core().RecorderOnLine);
    }
    if (c.Road == TStallRoad::SequenceStart) {
        DefineSequence();
        if (HasFatalFailure())
            return;
    }
    Inject(recorder, c.Fault);
    if (HasFatalFailure())
        return;

    GuiStallProbe probe;
    probe.Start();
    switch (c.Road) {
    case TStallRoad::Connect: ASSERT_TRUE(Choose("RecorderConnectAndGetID")); break;
    case TStallRoad::Retrieval: ASSERT_TRUE(Choose("RecorderRetrieveAndConvertData")); break;
    case TStallRoad::SequenceStart: ASSERT_TRUE(Choose("RecorderStartNewMeasSeq")); break;
    }
    Report(std::string("longest GUI stall, ") + c.Name, probe.Stop());
    // The watch saw the road at work on the line, so its silence about the
    // GUI thread means something.
    EXPECT_GT(lineThreads.Elsewhere(), 0) << "no read or write of the line was seen";
    // A port that went away is not shown as powered.
    if (recorder.LineLost()) {
        EXPECT_NE(form->State().PanelText(PowerPanel), QString::fromLatin1(PowerOnText));
        EXPECT_FALSE(Link().PortPowered);
    }
}

INSTANTIATE_TEST_SUITE_P(
    LineFaults, GuiStallTest,
    ::testing::Values(StallCase{"connect silent", TesselZervaNr, TStallRoad::Connect, "no-answer@0x0C*1000"},
                      StallCase{"connect late", TesselZervaNr, TStallRoad::Connect, "slow@0x06=3000"},
                      StallCase{"connect port lost", TesselZervaNr, TStallRoad::Connect, "port-lost@0x06"},
                      StallCase{"retrieval silent", TesselZervaNr, TStallRoad::Retrieval, "no-answer@p3*1000"},
                      StallCase{"retrieval port lost", TesselZervaNr, TStallRoad::Retrieval, "port-lost@p2"},
                      StallCase{"retrieval corrupt", TesselZervaNr, TStallRoad::Retrieval, "corrupt-byte@p2:5*3"},
                      StallCase{"start silent", TesselZervaNr, TStallRoad::SequenceStart, "no-answer@0x1C*1000"},
                      StallCase{"start port lost", TesselZervaNr, TStallRoad::SequenceStart, "port-lost@0x0D"},
                      StallCase{"start type 24 silent", TesselHulmaRFNr, TStallRoad::SequenceStart,
                                "no-answer@0x1C*1000"},
                      StallCase{"start flash erase silent", TesselSarvoFNr, TStallRoad::SequenceStart,
                                "no-answer@0x0E*1000"}),
    [](const ::testing::TestParamInfo<StallCase> &info) {
        std::string name = info.param.Name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// Cancel pressed while the program waits on a silent recorder ends the
// waiting as a Cancel: the connection stops with the link's "Esc
// activation", the download with "Stopped by user".
TEST_F(ResponsivenessTest, CancelEndsTheWaitingOnASilentRecorder)
{
    struct Case {
        const char *Name;
        bool Retrieval;
        const char *Fault;
    };
    for (const Case &c : {Case{"connect", false, "no-answer@0x0C*1000"},
                          Case{"retrieval", true, "no-answer@p3*1000"}}) {
        SCOPED_TRACE(c.Name);
        sim::TRecorderSim recorder(TesselZervaNr, Serial);
        recorder.UseRealisticMemory(sim::RealisticProfile(StallMeasurements));
        testing::ServedRecorder served(recorder);
        ASSERT_FALSE(served.Path().isEmpty());
        StartProgram(TesselZervaNr, served.Path());
        if (HasFatalFailure())
            return;
        if (c.Retrieval) {
            ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
            ASSERT_TRUE(Core().RecorderOnLine);
        }
        Inject(recorder, c.Fault);
        if (HasFatalFailure())
            return;
        boxes.clear();

        // The user presses Cancel once the recorder has gone quiet: its
        // wake-up check, or a packet after the second, asked for and not
        // answered. (The connection offers Cancel while it wakes the
        // recorder.)
        const QString title = c.Retrieval ? QStringLiteral("Retrieve Data from Recorder")
                                          : QStringLiteral("Connecting and Retrieving ID");
        QElapsedTimer clock;
        qint64 pressed = -1;
        qint64 ended = -1;
        QPointer<QWidget> window;
        QTimer user;
        user.setInterval(5);
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (pressed < 0) {
                QWidget *modal = QApplication::activeModalWidget();
                if (!modal || modal->windowTitle() != title)
                    return;
                const std::vector<std::uint8_t> commands = recorder.Commands();
                const bool quiet = c.Retrieval
                                       ? recorder.SentPackets().size() >= 2 &&
                                             std::count(commands.begin(), commands.end(), std::uint8_t(0x07)) > 0
                                       : std::count(commands.begin(), commands.end(), std::uint8_t(0x0C)) > 0;
                if (!quiet)
                    return;
                QPushButton *cancel = nullptr;
                for (QPushButton *button : modal->findChildren<QPushButton *>())
                    if (button->isEnabled() && button->text().contains(u"Cancel"))
                        cancel = button;
                if (!cancel)
                    return;
                window = modal;
                clock.start();
                pressed = 0;
                cancel->click();
                return;
            }
            if (ended >= 0)
                return;
            // The waiting is over when the download says it was stopped, or
            // the window is gone.
            auto *retrieve = qobject_cast<TRDform *>(window.data());
            if (!window || !window->isVisible() ||
                (retrieve && retrieve->LogText().contains(QStringLiteral("Stopped by user"))))
                ended = clock.elapsed();
        });
        user.start();
        ASSERT_TRUE(Choose(c.Retrieval ? "RecorderRetrieveAndConvertData" : "RecorderConnectAndGetID"));
        // How long the Cancel took to end the waiting is recorded, not
        // judged: only a hang reaches the deadline.
        ASSERT_TRUE(RunUntil([&] { return pressed < 0 || ended >= 0; }, "the end of the waiting after Cancel"));
        user.stop();
        ASSERT_GE(pressed, 0) << "Cancel was never offered while the recorder was quiet";
        ASSERT_GE(ended, 0) << "Cancel did not end the waiting";
        Report(std::string("Cancel to the end of the waiting, ") + c.Name, ended);
        // Ended by the Cancel itself, not by the recorder's silence running
        // out: the link says it was stopped.
        if (c.Retrieval) {
            EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const AskedBox &box) {
                return box.Caption == QStringLiteral("Data retrieval canceled");
            }));
        } else {
            EXPECT_FALSE(Core().RecorderOnLine);
            int faults = 0;
            for (const AskedBox &box : boxes)
                if (box.Caption == QLatin1String(CommFaultCaption.data(), qsizetype(CommFaultCaption.size()))) {
                    ++faults;
                    EXPECT_TRUE(box.Text.startsWith(QStringLiteral("Esc activation\r"))) << box.Text.toStdString();
                }
            EXPECT_EQ(faults, 1) << "the connection's end was not told as the link's stop";
        }
        CloseRecorderPort();
    }
}

} // namespace
} // namespace pelagon::test
