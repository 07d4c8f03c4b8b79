// The fault soak: each run takes one road of one type through the menus,
// with one or two faults of the software recorder at a point of the road
// picked from the seed, and then checks what the user is left with. A road
// that said it succeeded left complete, correct files; a stopped download
// says so and keeps what came; a failure says so (with the link's error
// text, or the program's own words for bytes that came whole but wrong);
// no earlier file is lost or half-written; an online view skips a failed
// poll silently, and a line lost under it leaves the recorder off line once
// the view is left; and the next command works once the fault is gone.
//
// PELAGON_SOAK_SEED and PELAGON_SOAK_RUNS choose the seed (default 1) and
// the number of runs (default 30), PELAGON_SOAK_ROADS the roads (default
// all); each run is a test of its own (Soak/SoakTest.Run/N), so one run can
// be taken again by itself.
#include "acceptance_fixture.h"
#include "soak_plan.h"

#include "charts/widgets/data_chart.h"
#include "charts/widgets/online_frame.h"
#include "charts/widgets/online_window.h"
#include "core/groups/logger_group.h"
#include "core/model/type_families.h"
#include "core/util/kelvara_utils.h"
#include "link/device/link_errors.h"
#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "recorder-sim/fault_option.h"
#include "recorder-sim/pty_server.h"
#include "sequences/sequence_definition.h"
#include "sequences/start/snms_procedure.h"

#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTextEdit>

#include <atomic>
#include <tuple>
#include <future>
#include <iostream>
#include <map>
#include <mutex>

namespace pelagon::test {
namespace {

using namespace soak;

// Enough for a download of several packets, so that a Stop can land inside it.
constexpr int SoakMeasurements = 600;
// The shortest read timeout the settings allow.
constexpr int CommandTimeoutMs = 1000;
constexpr std::uint8_t ReadMemoryCommand = 0x07;
// Readings an online view is watched for.
constexpr int OnlinePolls = 6;

std::uint64_t SoakSeed()
{
    const QByteArray text = qgetenv("PELAGON_SOAK_SEED");
    bool ok = false;
    const qulonglong seed = text.toULongLong(&ok);
    return ok ? seed : 1;
}

int SoakRuns()
{
    const QByteArray text = qgetenv("PELAGON_SOAK_RUNS");
    bool ok = false;
    const int runs = text.toInt(&ok);
    return ok && runs > 0 ? runs : 30;
}

// The types whose online view is a frame in a chart window.
bool HasOnlineFrame(TLoggerType type)
{
    return HasOnlineMeasurement[type] && OnlineWindowFor(type, false, 3).Kind == TOnlineChoiceKind::Frame;
}

// The types whose online view is a window of its own, run inside the command.
bool HasOnlineWindow(TLoggerType type)
{
    return HasOnlineMeasurement[type] && OnlineWindowFor(type, false, 3).Kind == TOnlineChoiceKind::ModalWindow;
}

// The shown online window of its own (its memo "M", "Quit" and "Close"), or
// null. Known by its name: the main window holds controls of those names too.
QWidget *ShownOnlineWindow()
{
    static const QStringList names{QStringLiteral("OnLMeasForm"),  QStringLiteral("OnLMeas3DForm"),
                                   QStringLiteral("OnlCMeasForm"), QStringLiteral("OnlWMeasForm"),
                                   QStringLiteral("VostrelCTDonlineForm"), QStringLiteral("OnlCTDForm")};
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && names.contains(widget->objectName()) &&
            widget->findChild<QTextEdit *>(QStringLiteral("M")) &&
            widget->findChild<QPushButton *>(QStringLiteral("CancelBtn")) &&
            widget->findChild<QPushButton *>(QStringLiteral("Clbut")))
            return widget;
    return nullptr;
}

// The reading lines and the fault lines of an online window's memo.
std::pair<int, int> OnlineWindowLines(const QWidget &window)
{
    static const QRegularExpression fault(QStringLiteral("^\\d+\tCom\\. Fault\\.$"));
    static const QRegularExpression reading(QStringLiteral("^ *\\d+\t"));
    int readings = 0;
    int faults = 0;
    for (const QString &text : window.findChild<QTextEdit *>(QStringLiteral("M"))->toPlainText().split(u'\n')) {
        if (fault.match(text).hasMatch())
            ++faults;
        else if (reading.match(text).hasMatch())
            ++readings;
    }
    return {readings, faults};
}

// PELAGON_SOAK_ROADS=connect,retrieval,start,f9,online keeps the runs to
// those roads (the plans then differ from those of all roads).
std::vector<TRoad> SoakRoads()
{
    std::vector<TRoad> roads;
    const QStringList names = QString::fromLocal8Bit(qgetenv("PELAGON_SOAK_ROADS")).split(u',', Qt::SkipEmptyParts);
    const std::pair<const char *, TRoad> known[] = {{"connect", TRoad::Connect},
                                                    {"retrieval", TRoad::Retrieval},
                                                    {"start", TRoad::SequenceStart},
                                                    {"f9", TRoad::ProductionTest},
                                                    {"online", TRoad::Online}};
    for (const QString &name : names)
        for (const auto &[text, road] : known)
            if (name.trimmed() == QLatin1String(text))
                roads.push_back(road);
    return roads;
}

std::mutex figuresLock;
TFigures &Figures()
{
    static TFigures figures;
    return figures;
}

// The figures of all runs of this process, printed when it ends.
class FiguresPrinter : public ::testing::Environment {
public:
    void TearDown() override
    {
        const std::lock_guard guard(figuresLock);
        if (Figures().Runs > 0)
            std::cout << Figures().Text(SoakSeed()) << '\n' << Figures().Line() << std::endl;
    }
};
[[maybe_unused]] ::testing::Environment *const figuresPrinter =
    ::testing::AddGlobalTestEnvironment(new FiguresPrinter);

// The recorder on a pseudo-terminal that can be pulled out and plugged in
// again, with a hook that sees the line after each batch of bytes.
class SoakLine {
public:
    explicit SoakLine(sim::TRecorderSim &recorder) : recorder_(recorder) { Plug(); }
    ~SoakLine() { Unplug(); }
    SoakLine(const SoakLine &) = delete;
    SoakLine &operator=(const SoakLine &) = delete;

    // A new cable: a new pseudo-terminal for the same recorder.
    void Plug()
    {
        Unplug();
        recorder_.RestoreLine();
        // The recorder gives up on a silent PC after 800 ms rather than the
        // line's 250: a busy test machine pauses longer than a real PC.
        server_ = std::make_unique<sim::TPtyRecorderServer>(recorder_, 0, 800);
        server_->SetAfterInput([this] {
            const std::lock_guard guard(hookLock_);
            if (hook_)
                hook_();
        });
        if (server_->Open())
            served_ = std::async(std::launch::async, [this] { return server_->Serve(); });
    }
    void Unplug()
    {
        if (!server_)
            return;
        server_->Stop();
        if (served_.valid())
            served_.get();
        server_.reset();
    }
    QString Path() const { return server_ ? QString::fromStdString(server_->SlavePath()) : QString(); }
    void SetHook(std::function<void()> hook)
    {
        const std::lock_guard guard(hookLock_);
        hook_ = std::move(hook);
    }

private:
    sim::TRecorderSim &recorder_;
    std::unique_ptr<sim::TPtyRecorderServer> server_;
    std::future<bool> served_;
    std::mutex hookLock_;
    std::function<void()> hook_;
};

// Presses the Cancel (or Stop) button of the window the user is waiting in.
void PressStop()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    for (QPushButton *button : modal->findChildren<QPushButton *>())
        if (button->isEnabled() && button->isVisible() &&
            (button->text().contains(u"Cancel") || button->text().contains(u"Stop"))) {
            button->click();
            return;
        }
}

// Every file under the folders, by path.
using TSnapshot = QHash<QString, QByteArray>;

TSnapshot TakeSnapshot(const QStringList &folders)
{
    TSnapshot files;
    const QString logs = QFileInfo(LogFolder()).absoluteFilePath();
    for (const QString &folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QFileInfo(it.next()).absoluteFilePath();
            // Logs only grow, line by line.
            if (path.startsWith(logs) || path.endsWith(u".log", Qt::CaseInsensitive) || path.endsWith(u".LF9"))
                continue;
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                files.insert(path, file.readAll());
        }
    }
    return files;
}

class SoakTest : public AcceptanceTest, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override
    {
        // The group stays the program's current one; the next run starts without.
        TLoggerGroup::SetCurrent(nullptr);
        windowTimer.stop();
        if (line)
            line->SetHook({});
        AcceptanceTest::TearDown();
        // The recorder stops serving before the members it logs into go.
        line.reset();
    }

    void Problem(const std::string &text) { problems.push_back(text); }

    // The files of the recorder's folder, for a failure's message.
    std::string FolderText() const
    {
        std::string text;
        QDirIterator it(QFileInfo(Link().MeasurementBaseName).path(), QDir::Files);
        while (it.hasNext()) {
            const QFileInfo file(it.next());
            text += ' ' + file.fileName().toStdString() + '(' + std::to_string(file.size()) + ')';
        }
        return text;
    }

    std::string BoxesText() const
    {
        std::string text;
        for (const AskedBox &box : boxes)
            text += " [" + box.Caption.toStdString() + ": " + QString(box.Text).replace(u'\r', u'|').toStdString() + ']';
        return text;
    }

    bool SawBox(const QString &caption) const
    {
        return std::any_of(boxes.begin(), boxes.end(), [&](const AskedBox &box) { return box.Caption == caption; });
    }

    // The "Communication Fault!" box names one of the link's errors.
    bool SawLinkErrorText() const
    {
        for (const AskedBox &box : boxes) {
            if (box.Caption != QLatin1String(CommFaultCaption.data(), qsizetype(CommFaultCaption.size())))
                continue;
            for (std::size_t code = 1; code < CommErrorText.size(); ++code)
                if (box.Text.startsWith(QLatin1String(CommErrorText[code].data(), qsizetype(CommErrorText[code].size())) +
                                        u'\r'))
                    return true;
        }
        return false;
    }

    // The road ended with a box that says something went wrong.
    bool SawErrorBox() const
    {
        return std::any_of(boxes.begin(), boxes.end(),
                           [](const AskedBox &box) { return (box.Flags & 0xF0) == MB_ICONERROR; });
    }

    bool SawCommFault() const { return SawBox(QString::fromLatin1(CommFaultCaption.data(), qsizetype(CommFaultCaption.size()))); }

    // Starts the program on the line, with the shortest read timeout.
    void StartProgram(TLoggerType type)
    {
        ASSERT_TRUE(EnsureFolder(ProgramSettingsFolder()));
        {
            IniFile settings(ProgramSettingsFile(type));
            settings.WriteString("Communication", "CommandTout", QString::number(CommandTimeoutMs));
            ASSERT_TRUE(settings.Save());
        }
        Start(type, line->Path(), productionMode ? QByteArray("[Mode]\r\nM=38\r\n") : QByteArray());
        ASSERT_EQ(Core().CurrentLogger.GetLoggerType(), type);
        ASSERT_EQ(Core().DebugMode, productionMode);
        Core().AutoDataRetrieve = 1;
        Core().ViewDatAfterConversion = false;
    }

    // Recorder > Connect; true when the recorder is on line and nothing went wrong.
    bool Connect()
    {
        boxes.clear();
        const ::testing::AssertionResult chosen = Choose("RecorderConnectAndGetID");
        if (!chosen) {
            Problem(std::string("Connect could not be chosen: ") + chosen.message());
            return false;
        }
        return Core().RecorderOnLine && !SawCommFault();
    }

    bool Retrieve()
    {
        boxes.clear();
        const ::testing::AssertionResult chosen = Choose("RecorderRetrieveAndConvertData");
        if (!chosen) {
            Problem(std::string("Retrieve Data could not be chosen: ") + chosen.message());
            return false;
        }
        return !SawCommFault() && !SawBox(QStringLiteral("Data retrieval canceled")) &&
               !SawBox(QStringLiteral("Partial Data Retrieved"));
    }

    // What the user does in a modal window the program opens, known by its
    // title: act runs on each pass of the user's timer while the window is
    // the active one.
    void AtWindow(const QString &title, std::function<void(QWidget &)> act)
    {
        Answers(title);
        windowSteps.push_back({title, std::move(act)});
        if (windowTimer.isActive())
            return;
        windowTimer.setInterval(20);
        QObject::connect(&windowTimer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || windowBusy)
                return;
            for (const auto &[title, act] : windowSteps)
                if (modal->windowTitle() == title) {
                    windowBusy = true;
                    act(*modal);
                    windowBusy = false;
                    return;
                }
        });
        windowTimer.start();
    }

    // Edit > New Measurement Seq. Def.: one interval of seven minutes, the
    // start half an hour ahead.
    bool DefineSequence()
    {
        QDateTime start = QDateTime::currentDateTime().addSecs(30 * 60);
        start.setTime(QTime(start.time().hour(), start.time().minute()));
        bool defined = false;
        AtWindow(QStringLiteral("Interval Definition"), [](QWidget &dialog) {
            if (auto *buttons = dialog.findChild<QDialogButtonBox *>())
                buttons->button(QDialogButtonBox::Ok)->click();
        });
        AtWindow(QStringLiteral("Set New Measurement Sequence"), [&defined, start](QWidget &dialog) {
            auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("OKBtn2"));
            if (!ok || !TypeSequenceStart(dialog, start)) {
                dialog.close();
                return;
            }
            defined = true;
            ok->click();
        });
        const ::testing::AssertionResult chosen = Choose("SetStartTime1");
        if (!chosen)
            Problem(std::string("New Measurement Seq. Def. could not be chosen: ") + chosen.message());
        return chosen && defined;
    }

    // Recorder > Start New Measurement Sequence, the summary confirmed; a
    // start that failed waits for Close, which the user presses.
    bool StartSequence()
    {
        boxes.clear();
        startLog.clear();
        startWaitedForClose = false;
        const std::size_t commandsBefore = recorder->Commands().size();
        const ::testing::AssertionResult chosen = Choose("RecorderStartNewMeasSeq");
        if (!chosen) {
            Problem(std::string("Start New Measurement Sequence could not be chosen: ") + chosen.message());
            return false;
        }
        const std::vector<std::uint8_t> commands = recorder->Commands();
        const bool initiated = std::find(commands.begin() + std::ptrdiff_t(commandsBefore), commands.end(),
                                         std::uint8_t(0x1C)) != commands.end();
        return initiated && !startWaitedForClose && !SawCommFault();
    }

    // Recorder > Production Test (F9); its verdict is the line it logs.
    bool ProductionTest()
    {
        boxes.clear();
        const ::testing::AssertionResult chosen = Choose("RecorderF12Test");
        if (!chosen) {
            Problem(std::string("Production Test could not be chosen: ") + chosen.message());
            return false;
        }
        const QStringList lines = QString::fromLatin1(Read(ProductionTestLogFile())).split(QStringLiteral("\r\n"));
        lastF9Line.clear();
        for (const QString &text : lines)
            if (text.startsWith(u'\t') && text.contains(QStringLiteral("       ")) && !text.contains(u"Recorder       Date"))
                lastF9Line = text;
        return lastF9Line.contains(QStringLiteral("       OK"));
    }

    // Recorder > Online Measurements: the frame polls until the recorder
    // was asked for OnlinePolls readings, or a lost line took it off line,
    // then the user presses Exit. True
    // when the view opened and closed again with the link free; the rows,
    // echo lines and polls asked are kept.
    bool Online()
    {
        boxes.clear();
        onlineRows = onlineEchoLines = onlineAsked = 0;
        onlineWindowFaults = 0;
        if (HasOnlineWindow(plan_->Type))
            return OnlineWindow();
        const std::size_t commandsBefore = recorder->Commands().size();
        const ::testing::AssertionResult chosen = Choose("MeasOnline");
        if (!chosen) {
            Problem(std::string("Online Measurements could not be chosen: ") + chosen.message());
            return false;
        }
        TDataChart *chart = nullptr;
        TOnlTarnel2Frame *found = nullptr;
        for (QMdiSubWindow *child : form->MdiArea()->subWindowList())
            if (auto *frame = child->widget() ? child->widget()->findChild<TOnlTarnel2Frame *>() : nullptr) {
                found = frame;
                chart = dynamic_cast<TDataChart *>(child->widget());
            }
        if (!found || !chart)
            return false;
        QPointer<TOnlTarnel2Frame> frame(found);
        const auto asked = [&] {
            const std::vector<std::uint8_t> commands = recorder->Commands();
            return int(std::count(commands.begin() + std::ptrdiff_t(commandsBefore), commands.end(), pollCommand));
        };
        frame->Timer()->setInterval(20);
        if (pollCommand == 0) {
            // The fault-free view shows which command polls: the one asked most.
            EXPECT_TRUE(RunUntil([&] { return chart->Data().RowCount() >= OnlinePolls; },
                                 std::to_string(OnlinePolls) + " rows in the fault-free view"));
            const std::vector<std::uint8_t> all = recorder->Commands();
            std::map<std::uint8_t, int> counts;
            for (auto it = all.begin() + std::ptrdiff_t(commandsBefore); it != all.end(); ++it)
                ++counts[*it];
            for (const auto &[command, count] : counts)
                if (pollCommand == 0 || count > counts[pollCommand])
                    pollCommand = command;
        }
        // A lost line ends the asking: the program takes the recorder off
        // line, and the view's polls fail silently from then on.
        EXPECT_TRUE(RunUntil([&] { return !frame || asked() >= OnlinePolls || !Core().RecorderOnLine; },
                             "the recorder asked for " + std::to_string(OnlinePolls) +
                                 " readings, or taken off line"));
        const bool lostLine = frame && !Core().RecorderOnLine;
        if (lostLine && !recorder->LineLost())
            Problem("the online view took the recorder off line with its line still there");
        if (frame) {
            frame->Timer()->stop();
            // The poll on its way comes back, answered or not; its answer
            // was handed to the window before the poll ended.
            EXPECT_TRUE(RunUntil([&] { return !frame || !frame->Polling(); }, "the end of the poll on its way"));
            QCoreApplication::processEvents();
        }
        if (!frame) {
            Problem("the online view ended by itself");
            return false;
        }
        onlineRows = chart->Data().RowCount();
        onlineAsked = asked();
        const QString echo = frame->Logic().EchoFileName();
        frame->ExitButton()->click();
        const ::testing::AssertionResult closed =
            RunUntil([&] { return !frame && !Shell().OnlineRunning; }, "the online view's close on Exit");
        // The echo file is whole once the view has closed it.
        onlineEchoLines = LineCount(echo);
        onlineEchoText = QString::fromLatin1(Read(echo)).replace(u'\n', u' ').toStdString() + " (" + echo.toStdString() + ")";
        if (!closed) {
            Problem(std::string(closed.message()) + " (frame " + (frame ? "still there" : "gone") +
                    ", link " + (Shell().OnlineRunning ? "still held" : "free") + ")");
            return false;
        }
        if (lostLine) {
            // Once the view is left, the status bar no longer says "On-line":
            // the port is gone, and nothing is powered.
            Settle();
            if (const QString panel = form->PanelText(PowerPanel); !panel.isEmpty())
                Problem("the line was lost in the online view, and after Exit the status bar says \"" +
                        panel.toStdString() + '"');
        }
        return true;
    }

    // Recorder > Online Measurements for a type whose view is a window of
    // its own: the command runs the window until the user presses "Quit",
    // which the user does once OnlinePolls exchanges are in its memo; then
    // "Close". The memo's reading and fault lines and the chart opened on
    // the window's file are kept. True when the window ran and its run
    // ended well (a failed last exchange ends it with the link's error).
    bool OnlineWindow()
    {
        const std::size_t chartsBefore = charts->windows.size();
        bool quit = false;
        bool tooLong = false;
        QElapsedTimer shown;
        QTimer user;
        user.setInterval(20);
        QObject::connect(&user, &QTimer::timeout, [&] {
            QWidget *window = ShownOnlineWindow();
            if (!window || quit)
                return;
            if (!shown.isValid())
                shown.start();
            auto *quitButton = window->findChild<QPushButton *>(QStringLiteral("CancelBtn"));
            const auto [readings, faults] = OnlineWindowLines(*window);
            // Only a hang keeps the window from its few exchanges this long:
            // under the load HangDeadline names they took at most 9.3 s.
            tooLong = shown.elapsed() > 2 * HangDeadlineMs;
            if (quitButton->isEnabled() && (readings + faults >= OnlinePolls || tooLong)) {
                quit = true;
                quitButton->click();
            }
        });
        user.start();
        const ::testing::AssertionResult chosen = Choose("MeasOnline");
        user.stop();
        if (!chosen) {
            Problem(std::string("Online Measurements could not be chosen: ") + chosen.message());
            return false;
        }
        QWidget *window = ShownOnlineWindow();
        if (!window) {
            Problem("the online window did not open");
            return false;
        }
        auto *close = window->findChild<QPushButton *>(QStringLiteral("Clbut"));
        if (!close->isEnabled()) {
            Problem("the online window is still running after its command ended");
            return false;
        }
        std::tie(onlineRows, onlineWindowFaults) = OnlineWindowLines(*window);
        onlineAsked = onlineRows + onlineWindowFaults;
        onlineEchoText =
            window->findChild<QTextEdit *>(QStringLiteral("M"))->toPlainText().replace(u'\n', u'|').toStdString();
        // A run that ended well opens its file in a chart: a row for each reading.
        const bool charted = charts->windows.size() == chartsBefore + 1;
        if (charted && charts->rows.back() != onlineRows)
            Problem("the online window's file has " + std::to_string(charts->rows.back()) + " rows for " +
                    std::to_string(onlineRows) + " readings: " + onlineEchoText);
        close->click();
        if (window->isVisible())
            Problem("the online window did not close on Close");
        if (Shell().OnlineRunning) {
            Problem("the link is still held after the online window");
            return false;
        }
        if (!quit && !SawCommFault())
            Problem("the online window ended by itself without a fault: " + onlineEchoText);
        if (tooLong)
            Problem("the online window made only " + std::to_string(onlineAsked) + " exchanges in two minutes");
        return charted && !SawCommFault();
    }

    // The road as the user takes it; its outcome by what the program said.
    TOutcome TakeRoad(TRoad road)
    {
        switch (road) {
        case TRoad::Connect: return Connect() ? TOutcome::Succeeded : TOutcome::Failed;
        case TRoad::Retrieval:
            if (Retrieve())
                return TOutcome::Succeeded;
            return SawBox(QStringLiteral("Data retrieval canceled")) && !SawCommFault() ? TOutcome::Stopped
                                                                                          : TOutcome::Failed;
        case TRoad::SequenceStart: return StartSequence() ? TOutcome::Succeeded : TOutcome::Failed;
        case TRoad::ProductionTest: return ProductionTest() ? TOutcome::Succeeded : TOutcome::Failed;
        case TRoad::Online:
            // A skipped poll is no failure of the view; it is counted as one
            // so that the figures show it.
            return Online() && onlineRows == onlineAsked ? TOutcome::Succeeded : TOutcome::Failed;
        }
        return TOutcome::Failed;
    }

    // What a successful road leaves behind, against the recorder.
    void CheckSucceeded(TRoad road, const char *when)
    {
        const std::string prefix = std::string(when) + ": ";
        const TCurrentLogger &logger = Core().CurrentLogger;
        if (road == TRoad::Connect) {
            if (logger.Serial != Serial)
                Problem(prefix + "serial " + std::to_string(logger.Serial) + " read");
            RegisterImage fileImage;
            int count = 0;
            const QString rid = ConnectState().RecorderBaseName + QStringLiteral(".RID");
            if (!TKVFile::ReadBytes(rid, fileImage, count)) {
                Problem(prefix + "no .RID written");
                return;
            }
            const RegisterImage image = recorder->Rid();
            for (int r = 1; r <= count && r < int(image.size()) && r < int(fileImage.size()); ++r)
                if (fileImage[RegisterImage::Register(r)] != image[RegisterImage::Register(r)]) {
                    Problem(prefix + ".RID register " + std::to_string(r) + " differs from the recorder's");
                    break;
                }
            if (!QFileInfo::exists(ConnectState().RecorderBaseName + QStringLiteral(".RIT")))
                Problem(prefix + "no .RIT written");
            return;
        }
        if (road == TRoad::SequenceStart) {
            // The settings block as the recorder took it is the one the
            // program built, bar the registers the recorder keeps itself.
            const RegisterImage after = recorder->Rid();
            const RegisterImage &sent = Core().NewSettingsImage;
            const int blockEnd = 16 + recorder->TypeRow().WriteLength - 1;
            if (int(sent.size()) < blockEnd) {
                Problem(prefix + "no settings image built");
                return;
            }
            for (int r = 16; r <= blockEnd; ++r)
                if ((r < 45 || r > 51) && after[RegisterImage::Register(r)] != sent[RegisterImage::Register(r)]) {
                    Problem(prefix + "the recorder's register " + std::to_string(r) + " is not what was started");
                    break;
                }
            if (plan_->Type == TesselSarvoFNr && recorder->ErasedSectors().empty())
                Problem(prefix + "no flash erase inside the start");
            return;
        }
        if (road == TRoad::Online) {
            if (onlineRows != onlineAsked || onlineRows < 1)
                Problem(prefix + std::to_string(onlineRows) + " rows for " + std::to_string(onlineAsked) +
                        " readings asked");
            // A window of its own keeps its readings in its file (checked
            // against the chart) and no echo.
            if (!HasOnlineWindow(plan_->Type))
                CheckOnlineEcho(prefix);
            return;
        }
        if (road == TRoad::ProductionTest) {
            // The closing byte of the last write is not answered: the program
            // may be done before the recorder has taken it.
            EXPECT_TRUE(RunUntil([&] { return recorder->Rid()[45] == 1; }, "the recorder's state: tested"));
            const RegisterImage rid = recorder->Rid();
            if (rid[45] != 1 || rid[43] != 0 || rid[44] != 0)
                Problem(prefix + "the recorder is not left tested with its sequence number cleared (registers 43-45: " +
                        std::to_string(rid[43]) + ' ' + std::to_string(rid[44]) + ' ' + std::to_string(rid[45]) +
                        "; logged: " + lastF9Line.toStdString() + ")");
            return;
        }
        if (road == TRoad::Retrieval) {
            const QString base = Link().MeasurementBaseName;
            const QByteArray dad = Read(base + QStringLiteral(".DAD"));
            if (dad != expectedDad)
                Problem(prefix + ".DAD is not the recorder's memory (" + std::to_string(dad.size()) + " of " +
                        std::to_string(expectedDad.size()) + " characters); boxes:" + BoxesText() + "; files:" +
                        FolderText());
            for (const char *ext : {".DAT", ".MIT", ".CIT"})
                if (!QFileInfo::exists(base + QLatin1String(ext)))
                    Problem(prefix + "no " + ext + " written");
        }
    }

    // A temperature-only view echoes its readings in pairs, three lines a
    // pair, the first reading at once with an empty partner; the others
    // three lines a reading.
    void CheckOnlineEcho(const std::string &prefix)
    {
        const auto expected = [this](int rows) { return pairedEcho ? 3 * ((rows + 1) / 2) : 3 * rows; };
        if (!echoKnown && onlineRows > 0) {
            echoKnown = true;
            pairedEcho = onlineEchoLines != 3 * onlineRows;
        }
        if (onlineEchoLines != expected(onlineRows))
            Problem(prefix + std::to_string(onlineEchoLines) + " echo lines for " + std::to_string(onlineRows) +
                    " rows: " + onlineEchoText);
    }

    // Whatever came of a download that did not end well is a correct start
    // of the recorder's memory.
    void CheckKeptWhatCame(const char *when)
    {
        const QByteArray dad = Read(Link().MeasurementBaseName + QStringLiteral(".DAD"));
        if (!expectedDad.startsWith(dad))
            Problem(std::string(when) + ": the .DAD kept is not the start of the recorder's memory");
    }

    // Every file there was before the road is still there, byte for byte, or
    // under the numbered name an earlier download or online set is kept
    // under; none was cut short.
    void CheckEarlierFiles(const TSnapshot &before, TOutcome outcome, TRoad road)
    {
        const TSnapshot after = TakeSnapshot(snapshotFolders);
        // The earlier download of this measurement, kept byte for byte under some name.
        const QByteArray earlierDad = before.value(QFileInfo(Link().MeasurementBaseName + QStringLiteral(".DAD")).absoluteFilePath());
        bool earlierDownloadKept = false;
        for (auto it = after.begin(); it != after.end() && !earlierDad.isEmpty(); ++it)
            earlierDownloadKept = earlierDownloadKept || (it.key().endsWith(u".DAD") && it.value() == earlierDad);
        for (auto it = before.begin(); it != before.end(); ++it) {
            const QString &path = it.key();
            const QByteArray &bytes = it.value();
            const auto now = after.find(path);
            const QFileInfo info(path);
            if (now != after.end() && now.value() == bytes)
                continue;
            bool moved = false;
            // A download is kept as "k#" + its name, an online view's set as "k-" + its name.
            for (int k = 1; k <= 100 && !moved; ++k)
                for (const char16_t mark : {u'#', u'-'}) {
                    const auto kept = after.find(info.path() + u'/' + QString::number(k) + QChar(mark) + info.fileName());
                    moved = moved || (kept != after.end() && kept.value() == bytes);
                }
            if (moved)
                continue;
            if (now == after.end()) {
                Problem("the earlier file " + path.toStdString() + " is gone");
                continue;
            }
            const QString ext = info.suffix().toUpper();
            if (ext == u"DAD") {
                Problem("the earlier download " + path.toStdString() + " was overwritten");
            } else if (road == TRoad::Retrieval && outcome != TOutcome::Succeeded && results.contains(ext) &&
                       earlierDownloadKept) {
                // A partial download is converted, as a whole download is:
                // its results replace the earlier ones, whose download is
                // kept under its number and can be converted again.
                ++resultsReplaced;
            } else if (!reports.contains(ext) && (now.value().isEmpty() || bytes.startsWith(now.value()))) {
                Problem("the earlier file " + path.toStdString() + " was cut short (" +
                        std::to_string(now.value().size()) + " of " + std::to_string(bytes.size()) + " bytes)");
            } else if (outcome != TOutcome::Succeeded && changedAllowedOnFailure.indexOf(ext) < 0) {
                changed.append(info.fileName());
            }
        }
    }

    // The faults, put into the recorder or, for Stop, armed on the line.
    void Inject(const TRunPlan &plan)
    {
        for (const TPlannedFault &fault : plan.Faults) {
            {
                const std::lock_guard guard(figuresLock);
                ++Figures().Injected[static_cast<std::size_t>(fault.Kind)];
            }
            if (fault.Kind == TFaultKind::StopPressed) {
                const TFaultPoint at = fault.At;
                const std::size_t commandsBefore = recorder->Commands().size();
                auto pressed = std::make_shared<std::atomic<bool>>(false);
                line->SetHook([this, at, commandsBefore, pressed] {
                    if (*pressed)
                        return;
                    bool due;
                    const std::vector<std::uint8_t> commands = recorder->Commands();
                    if (at.Packet) {
                        // Packets of this road's download, not of the one before.
                        const bool downloading = std::find(commands.begin() + std::ptrdiff_t(commandsBefore),
                                                           commands.end(), ReadMemoryCommand) != commands.end();
                        due = downloading && int(recorder->SentPackets().size()) >= at.PacketNumber;
                    } else {
                        int seen = 0;
                        due = false;
                        for (std::size_t i = commandsBefore; i < commands.size() && !due; ++i)
                            if (commands[i] == at.Command && seen++ == at.Skip)
                                due = true;
                    }
                    if (due) {
                        *pressed = true;
                        // The recorder holds its next answer until the user's
                        // Stop is in, so that it lands at this point and not
                        // after a download that a fast line has already ended.
                        auto done = std::make_shared<std::atomic<bool>>(false);
                        QMetaObject::invokeMethod(
                            qApp,
                            [done] {
                                PressStop();
                                *done = true;
                            },
                            Qt::QueuedConnection);
                        EXPECT_TRUE(testing::WaitUntil([done] { return done->load(); }, "the user's Stop"));
                    }
                });
                continue;
            }
            std::string error;
            const std::optional<sim::TFaultOption> option = sim::ParseFaultOption(fault.Text(), error);
            ASSERT_TRUE(option) << fault.Text() << ": " << error;
            sim::Inject(*recorder, *option);
        }
    }

    void RunPlan(TRunPlan &plan);

    struct TWindowStep {
        QString Title;
        std::function<void(QWidget &)> Act;
    };
    std::vector<TWindowStep> windowSteps;
    QTimer windowTimer;
    bool windowBusy = false;
    QString startLog;
    bool startWaitedForClose = false;
    QString lastF9Line;
    std::uint8_t pollCommand = 0;
    int onlineRows = 0;
    int onlineEchoLines = 0;
    int onlineAsked = 0;
    int onlineWindowFaults = 0; // the fault lines of a window of its own
    std::mutex simLogLock;
    std::vector<std::string> simLog; // what the recorder saw and did, for a failure's message
    bool echoKnown = false;
    bool pairedEcho = false;
    std::string onlineEchoText;
    bool productionMode = false;
    const TRunPlan *plan_ = nullptr;

    std::unique_ptr<sim::TRecorderSim> recorder;
    std::unique_ptr<SoakLine> line;
    QByteArray expectedDad;
    QStringList snapshotFolders;
    std::vector<std::string> problems;
    QStringList changed;
    // Reports, written again as a whole at each connection: a shorter one
    // (no earlier connection to compare with) is a whole report, not a cut one.
    QStringList reports = {QStringLiteral("RIT"), QStringLiteral("RCI"), QStringLiteral("CAT"), QStringLiteral("CCD"),
                           QStringLiteral("CCT"), QStringLiteral("CLK"), QStringLiteral("RDT"), QStringLiteral("MDT")};
    // The result files of a conversion.
    QStringList results = {QStringLiteral("DAT"), QStringLiteral("DAB"), QStringLiteral("DAC"), QStringLiteral("OOR"),
                           QStringLiteral("CIT"), QStringLiteral("HAT"), QStringLiteral("HAS"), QStringLiteral("BPD"),
                           QStringLiteral("BCD"), QStringLiteral("A90"), QStringLiteral("BTD"), QStringLiteral("MIT")};
    int resultsReplaced = 0;
    // Reports and images a road writes again as it goes, also when it fails later.
    QStringList changedAllowedOnFailure = {QStringLiteral("RIT"), QStringLiteral("RCI"), QStringLiteral("CAT"),
                                           QStringLiteral("RID"), QStringLiteral("RAM"), QStringLiteral("INI"),
                                           QStringLiteral("RDT"), QStringLiteral("GRP"), QStringLiteral("CCD"),
                                           QStringLiteral("CCT"), QStringLiteral("CLK")};
};

void SoakTest::RunPlan(TRunPlan &plan)
{
    recorder = std::make_unique<sim::TRecorderSim>(plan.Type, Serial);
    recorder->LateAnswerDelayMs = LateAnswerMs;
    recorder->SetLogSink([this](const std::string &text, bool) {
        const std::lock_guard guard(simLogLock);
        simLog.push_back(text);
    });
    const sim::TSimRecording recording = recorder->UseRealisticMemory(sim::RealisticProfile(SoakMeasurements));
    const auto used = static_cast<std::int32_t>(recording.Memory.size());
    expectedDad = ExpectedDad(*recorder, used);
    line = std::make_unique<SoakLine>(*recorder);
    ASSERT_FALSE(line->Path().isEmpty());
    plan_ = &plan;
    productionMode = plan.Road == TRoad::ProductionTest;
    answerBox = RetrieveWhenOffered;
    // The radio recorders start in a group: a new one, named by the user.
    AtWindow(QStringLiteral("New Group"), [](QWidget &dialog) {
        if (auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("GroupNameTxt")))
            name->setText(QStringLiteral("Soak"));
        if (auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("OkBtn")))
            ok->click();
    });
    AtWindow(QStringLiteral("Add Sequence To Group"), [](QWidget &dialog) {
        if (auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("OkBtn")))
            ok->click();
    });
    AtWindow(QStringLiteral("Start New Measurement Sequence"), [this](QWidget &window) {
        auto *close = window.findChild<QPushButton *>(QStringLiteral("StopBtn"));
        if (!close || !close->isEnabled())
            return;
        if (auto *log = window.findChild<QTextEdit *>(QStringLiteral("NMSW")))
            startLog = log->toPlainText();
        startWaitedForClose = true;
        close->click();
    });
    // The flash recorder's erase inside its start: after a failure the
    // window waits for Close.
    AtWindow(QStringLiteral("Erase Total Flash in Sarvo-F "), [](QWidget &window) {
        if (auto *close = window.findChild<QPushButton *>(QStringLiteral("Button1")); close && close->isEnabled())
            close->click();
    });
    StartProgram(plan.Type);
    if (HasFatalFailure())
        return;
    snapshotFolders = {ConfigFolder(), DataFolder()};
    if (!Core().DataDirectory.isEmpty() && !QFileInfo(Core().DataDirectory).absoluteFilePath().startsWith(DataFolder()))
        snapshotFolders.append(Core().DataDirectory);

    // The road once without faults: the files the faulted road must keep,
    // and the exchanges its faults are placed among.
    if (plan.Road != TRoad::Connect && plan.Road != TRoad::ProductionTest && !Connect()) {
        Problem("the fault-free connect failed:" + BoxesText());
        return;
    }
    if (plan.Road == TRoad::SequenceStart) {
        if (!DefineSequence()) {
            Problem("the sequence could not be defined");
            return;
        }
        if (!Retrieve()) {
            Problem("the fault-free retrieval before the start failed:" + BoxesText());
            return;
        }
    }
    std::size_t commandsBefore = recorder->Commands().size();
    if (TakeRoad(plan.Road) != TOutcome::Succeeded) {
        Problem("the fault-free road failed:" + BoxesText() + " " + startLog.toStdString() + lastF9Line.toStdString());
        return;
    }
    const std::vector<std::uint8_t> all = recorder->Commands();
    const std::vector<std::uint8_t> commands(all.begin() + std::ptrdiff_t(commandsBefore), all.end());
    CheckSucceeded(plan.Road, "fault-free road");
    // A started recorder is off line, and the next start wants it connected.
    if (plan.Road == TRoad::SequenceStart && !Connect()) {
        Problem("the connect after the fault-free start failed:" + BoxesText());
        return;
    }

    int packets = 0;
    for (const int packet : recorder->SentPackets())
        packets = std::max(packets, packet);
    PlaceFaults(plan, commands, packets, [this](int packet) { return recorder->Plan().Length(packet); });
    std::cout << "soak " << plan.Describe() << std::endl;

    // The road with the faults.
    const TSnapshot before = TakeSnapshot(snapshotFolders);
    Inject(plan);
    if (HasFatalFailure())
        return;
    const TOutcome outcome = TakeRoad(plan.Road);
    line->SetHook({});
    const std::string said = BoxesText();
    switch (outcome) {
    case TOutcome::Succeeded:
        CheckSucceeded(plan.Road, "the faulted road said it succeeded");
        break;
    case TOutcome::Stopped:
        if (std::none_of(plan.Faults.begin(), plan.Faults.end(),
                         [](const TPlannedFault &fault) { return fault.Kind == TFaultKind::StopPressed; }))
            Problem("the road says it was stopped, but no one pressed Stop");
        CheckKeptWhatCame("stopped");
        break;
    case TOutcome::Failed:
        if (plan.Road == TRoad::Online && HasOnlineWindow(plan.Type) && onlineAsked > 0 && !SawCommFault()) {
            // The window's run ended well: a failed exchange is a fault line
            // in its memo, with no row and no box.
            if (!boxes.empty())
                Problem("the online window said something about a failed exchange:" + said);
            if (onlineWindowFaults < 1)
                Problem("the online window's run failed with no fault line: " + onlineEchoText);
            break;
        }
        if (plan.Road == TRoad::Online && !HasOnlineWindow(plan.Type) && onlineAsked > 0) {
            // The view ran: a failed poll is skipped silently, with no row
            // and no echo for it.
            if (!boxes.empty())
                Problem("the online view said something about a failed poll:" + said);
            if (onlineRows > onlineAsked)
                Problem("more rows than readings asked");
            CheckOnlineEcho("the faulted online view: ");
            int spoiled = 0;
            for (const TPlannedFault &fault : plan.Faults)
                if (!fault.At.Packet && fault.At.Command == pollCommand && fault.At.Skip < onlineAsked &&
                    fault.Kind != TFaultKind::CorruptByte)
                    ++spoiled;
            if (onlineRows > onlineAsked - std::min(spoiled, 1))
                Problem("a spoiled poll wrote a row");
            break;
        }
        if (plan.Road == TRoad::ProductionTest) {
            if (!lastF9Line.contains(QStringLiteral("Error")))
                Problem("the production test failed without logging an error: " + lastF9Line.toStdString());
        } else if (SawLinkErrorText()) {
            const std::lock_guard guard(figuresLock);
            ++Figures().FailedWithLinkText;
        } else if (!SawErrorBox()) {
            // Bytes that came whole but wrong are the program's to explain in
            // its own words; silence is not allowed.
            Problem("the road failed without saying why:" + said + " " + startLog.toStdString());
        }
        if (plan.Road == TRoad::Retrieval)
            CheckKeptWhatCame("failed");
        break;
    }
    CheckEarlierFiles(before, outcome, plan.Road);
    {
        const std::lock_guard guard(figuresLock);
        TFigures &figures = Figures();
        if (resultsReplaced > 0)
            ++figures.ResultsReplacedByPartial;
        ++figures.Runs;
        ++figures.RunsByRoad[std::string(RoadNames[static_cast<std::size_t>(plan.Road)])];
        if (outcome == TOutcome::Succeeded)
            ++figures.FirstTimeSucceeded;
        else if (outcome == TOutcome::Stopped)
            ++figures.FirstTimeStopped;
        else
            ++figures.FirstTimeFailed;
    }

    // The faults gone (a lost port plugged in again), the program answers
    // the next command, and the road goes through.
    recorder->ClearFaults();
    if (recorder->LineLost()) {
        line->Plug();
        Link().ComPortNumber = line->Path();
    }
    bool retried = Connect();
    if (!retried)
        Problem("Connect after the faults failed:" + BoxesText());
    if (retried && plan.Road == TRoad::SequenceStart && !ConnectState().NothingToRetrieve && !Retrieve())
        Problem("the retrieval before the start again failed:" + BoxesText());
    if (retried && plan.Road != TRoad::Connect) {
        retried = TakeRoad(plan.Road) == TOutcome::Succeeded;
        if (!retried)
            Problem("the road after the faults failed:" + BoxesText());
    }
    if (retried)
        CheckSucceeded(plan.Road, "the road after the faults");
    if (retried && outcome != TOutcome::Succeeded) {
        const std::lock_guard guard(figuresLock);
        ++Figures().RetrySucceeded;
    }
    if (!changed.isEmpty())
        std::cout << "soak: the failed road rewrote " << changed.join(u' ').toStdString() << std::endl;
    if (qEnvironmentVariableIsSet("PELAGON_SOAK_VERBOSE"))
        std::cout << "soak: first outcome " << int(outcome) << ", said:" << said << std::endl;
    (void)recording;
}

TEST_P(SoakTest, Run)
{
    TRunPlan plan = PickRun(SoakSeed(), GetParam(), HasOnlineFrame, SoakRoads(), HasOnlineWindow);
    RunPlan(plan);
    if (!problems.empty() || HasFailure()) {
        std::string text;
        for (const std::string &problem : problems)
            text += "\n  " + problem;
        {
            const std::lock_guard guard(figuresLock);
            ++Figures().Failures;
            Figures().FailedRuns.push_back(plan.Describe());
        }
        {
            const std::lock_guard guard(simLogLock);
            text += "\n  the recorder's last lines:";
            for (std::size_t i = simLog.size() > 30 ? simLog.size() - 30 : 0; i < simLog.size(); ++i)
                text += "\n    " + simLog[i];
        }
        ADD_FAILURE() << plan.Describe() << text << "\n  to run it again: PELAGON_SOAK_SEED=" << SoakSeed()
                      << " acceptance_tests --gtest_filter=Soak/SoakTest.Run/" << GetParam();
    }
}

INSTANTIATE_TEST_SUITE_P(Soak, SoakTest, ::testing::Range(0, SoakRuns()));

} // namespace
} // namespace pelagon::test
