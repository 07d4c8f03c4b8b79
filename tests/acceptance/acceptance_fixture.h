#pragma once

// The running program as a user meets it: the real main window (offscreen),
// its real services, the real chart windows, and a software recorder on a
// pseudo-terminal named by the type's "Port" setting. Only the message boxes
// and the start-up question are answered by the test, and the link's fixed
// pauses run on a virtual clock.
#include "charts/widgets/chart_window_services.h"
#include "core/model/model_table.h"
#include "core/results/data_table.h"
#include "core/services/chart_services.h"
#include "core/services/conversion_services.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/test_application.h"
#include "link/connect/connect_sequence.h"
#include "link/device/link_clock.h"
#include "link/device/link_object.h"
#include "link/download/dad_file.h"
#include "recorder-sim/memory_generator.h"
#include "recorder-sim/recorder_sim.h"
#include "sequences/sequence_services.h"
#include "shell/conversion_services.h"
#include "shell/edition.h"
#include "shell/main_form.h"
#include "shell/main_frame_state.h"
#include "shell/main_menu.h"
#include "shell/recorder_commands/recorder_operations.h"
#include "shell/shell_state.h"
#include "shell/shell_test_support.h"
#include "shell/start_application.h"
#include "support/run_until.h"
#include "support/served_recorder.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pelagon::test {

// The serial number every road's software recorder carries.
inline constexpr int Serial = 57;

// Types a start time and a 7-minute interval into the "Set New Measurement
// Sequence" dialog; false, with nothing typed, when a field is missing.
inline bool TypeSequenceStart(QWidget &dialog, const QDateTime &start)
{
    const auto spin = [&dialog](const char *name) { return dialog.findChild<QSpinBox *>(QLatin1String(name)); };
    auto *date = dialog.findChild<QDateEdit *>(QStringLiteral("StartDatePck"));
    if (!date || !spin("StartTimeHourSpn") || !spin("StartTimeMinSpn") || !spin("HSpin") || !spin("MSpin") ||
        !spin("SSpin"))
        return false;
    date->setDate(start.date());
    spin("StartTimeHourSpn")->setValue(start.time().hour());
    spin("StartTimeMinSpn")->setValue(start.time().minute());
    spin("HSpin")->setValue(0);
    spin("MSpin")->setValue(7);
    spin("SSpin")->setValue(0);
    return true;
}

// Opens a file in a file dialog as a user does: types its whole name into
// the dialog's file name field and presses Open. The field is typed into,
// not set with selectFile(), which leaves a field that has the focus as the
// user left it: once the window was active, nothing was chosen and Open did
// nothing. True when the dialog took the file and closed; a caller that
// acts on each pass of a timer tries again while it is false.
inline bool OpenFileInDialog(QFileDialog &dialog, const QString &file)
{
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!name)
        return false;
    name->setText(file);
    QMetaObject::invokeMethod(&dialog, "accept");
    return !dialog.isVisible();
}

// Lines of a text file, -1 when it cannot be read.
inline int LineCount(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : -1;
}

// The answers of a user who retrieves what the recorder offers and, when
// there is nothing to retrieve, goes on.
inline int RetrieveWhenOffered(const QString &text)
{
    if (text.contains(QStringLiteral("Do you wish to retrieve it now?")))
        return IDYES;
    if (text.contains(QStringLiteral("There are no measurements to retrieve")))
        return IDNO;
    return IDOK;
}

// The real chart windows, with the row count of each table they were
// opened on kept for the test.
class CountingChartServices : public IChartServices {
public:
    explicit CountingChartServices(std::unique_ptr<IChartServices> real) : real_(std::move(real)) {}
    TOnlineWindowResult StartOnlineWindow(TLoggerType type) override { return real_->StartOnlineWindow(type); }
    bool StartOnlineMeasurement(TOnlineCommand command, std::function<void()> ended) override
    {
        return real_->StartOnlineMeasurement(command, std::move(ended));
    }
    IDataChartWindow *CreateDataChart(std::unique_ptr<TData> data, bool showPoints) override
    {
        IDataChartWindow *window = real_->CreateDataChart(std::move(data), showPoints);
        rows.push_back(window ? window->Data().RowCount() : -1);
        windows.push_back(window);
        return window;
    }
    void EndOnlineMeasurements() override { real_->EndOnlineMeasurements(); }
    bool ShowOpenDataChart(const QString &fileName) override { return real_->ShowOpenDataChart(fileName); }
    void TileDataCharts(const std::vector<IDataChartWindow *> &charts, const QStringList &besideTexts) override
    {
        real_->TileDataCharts(charts, besideTexts);
    }
    // Rows of each chart opened, -1 for one that could not be made.
    std::vector<int> rows;
    // Each chart window as it was opened (null where none could be made);
    // valid until the user closes it.
    std::vector<IDataChartWindow *> windows;

private:
    std::unique_ptr<IChartServices> real_;
};

class AcceptanceTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ResetConnectState();
        qputenv(NoSplashVariable, "1");
        answerBox = [](const QString &) { return IDOK; };
        // The real serial port on the pseudo-terminal, pauses on a virtual clock.
        RemoveFakeLink();
        InstallComForm(std::make_unique<TForm2>(TForm2::TParts{{}, {}, {}, std::make_shared<TVirtualClock>()}));
        InstallSequenceServices();
        InstallConversionServices();
        InstallChartServices();
        auto counting = std::make_unique<CountingChartServices>(SetChartServices(nullptr));
        charts = counting.get();
        SetChartServices(std::move(counting));
        // A modal window the user steps are for may wait for them as long
        // as the program's working windows; any other is soon closed and
        // named in the failure (the application's watch).
        application.watch().SetAnswered(
            [this](const QWidget &window) { return answeredTitles.contains(window.windowTitle()); });
    }

    void TearDown() override
    {
        application.watch().SetAnswered({});
        userTimer.stop();
        EndProgram();
        CloseRecorderPort();
        InstallComForm(nullptr);
        SetChartServices(nullptr);
        SetConversionServices(nullptr);
        InstallRecordingSequenceServices();
        SetSleepModeRunner({});
        qunsetenv(NoSplashVariable);
        ResetConnectState();
        ShellTest::TearDown();
    }

    // Starts the program as the given type (the registry's Nr is the type
    // plus one), opening the port at start-up without the wizard.
    TMainForm &Start(TLoggerType type, const QString &port, const QByteArray &extraRegistry = {})
    {
        WriteRegistryFile("[Recorder]\r\nNr=" + QByteArray::number(TypeNumber(type) + 1) +
                          "\r\n[Connection Wizard]\r\nStartup=1\r\n" + extraRegistry);
        if (!port.isEmpty())
            WritePortSetting(type, port);
        return Restart();
    }

    // Starts the program again as the user left it.
    TMainForm &Restart()
    {
        EndProgram();
        form = StartApplication(EditionAllowedTypes(), BuildEdition);
        Settle();
        return *form;
    }

    // Ends the program's run as its main block does once its loop has
    // ended: the main window goes, and every window kept for the
    // application's life with it, so the next run meets none of them.
    void EndProgram() { EndMainBlock(std::move(form)); }

    // Lets queued work run and waits out a port power-on in progress.
    void Settle()
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(RunUntil([this] { return !form || !form->State().PortPowerOnRunning(); },
                             "the port's power-on to end"));
        QCoreApplication::processEvents();
    }

    // Chooses a menu item as the user does: the menu opens (its handlers
    // decide what is offered), and only an enabled item can be chosen.
    ::testing::AssertionResult Choose(const char *name)
    {
        QAction *action = form->MenuAction(QString::fromLatin1(name));
        if (!action)
            return ::testing::AssertionFailure() << name << " is not in the menu";
        // The menus open from the menu bar down.
        QList<QMenu *> menus;
        for (QObject *at = action->parent(); at; at = at->parent())
            if (auto *menu = qobject_cast<QMenu *>(at))
                menus.prepend(menu);
        for (QMenu *menu : menus)
            emit menu->aboutToShow();
        if (!action->isVisible())
            return ::testing::AssertionFailure() << name << " is hidden";
        if (!action->isEnabled())
            return ::testing::AssertionFailure() << name << " is disabled";
        for (QObject *at = action->parent(); at; at = at->parent())
            if (auto *menu = qobject_cast<QMenu *>(at); menu && (!menu->isEnabled() || !menu->menuAction()->isEnabled()))
                return ::testing::AssertionFailure() << name << " is in the disabled menu " << menu->title().toStdString();
        action->trigger();
        Settle();
        return ::testing::AssertionSuccess();
    }

    QStringList ChildTitles() const
    {
        QStringList titles;
        for (QMdiSubWindow *child : form->MdiArea()->subWindowList())
            titles.append(child->windowTitle());
        return titles;
    }

    static QByteArray Read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The .DAD text of the recorder's first n bytes of memory, without the
    // heart-rate recorders' leading bytes, which are not data.
    static QByteArray ExpectedDad(const sim::TRecorderSim &recorder, std::int32_t n)
    {
        const std::vector<std::size_t> leading = sim::LeadingByteOffsets(recorder.Plan(), recorder.MemoryCapacity());
        const std::vector<std::uint8_t> memory = recorder.Memory(0, static_cast<std::size_t>(n));
        QByteArray text;
        for (std::size_t i = 0; i < memory.size(); ++i)
            if (!std::binary_search(leading.begin(), leading.end(), i)) {
                const std::string_view line = DadLine(memory[i]);
                text.append(line.data(), static_cast<qsizetype>(line.size()));
            }
        return text;
    }

    // The user presses the button (by its object name) of the window once it
    // is enabled: a window that works first and then offers its close.
    void PressWhenEnabled(const QString &window, const char *button)
    {
        WhenWindow(window, [name = QString::fromLatin1(button)](QWidget &shown) {
            auto *press = shown.findChild<QPushButton *>(name);
            if (!press || !press->isEnabled())
                return false;
            press->click();
            return true;
        });
    }

    // What the user does in a window the program opens: act runs on each
    // pass of the user's timer while the window is up, until it answers true
    // (done with that showing of the window). A modal window is known by its title and only
    // while it is the active one; any other shown top-level window by its
    // object name.
    void WhenWindow(const QString &name, std::function<bool(QWidget &)> act)
    {
        Answers(name);
        userSteps.push_back({name, std::move(act), {}});
        if (userTimer.isActive())
            return;
        userTimer.setInterval(20);
        QObject::connect(&userTimer, &QTimer::timeout, [this] { RunUserSteps(); });
        userTimer.start();
    }

    // The user answers the modal window of that title, however long it
    // waits for the user's step.
    void Answers(const QString &title)
    {
        if (!answeredTitles.contains(title))
            answeredTitles.append(title);
    }

    // The shared wait, under the name the acceptance tests know it by.
    static testing::TWaited RunUntil(const std::function<bool()> &done, std::string awaited)
    {
        return testing::RunUntil(done, std::move(awaited));
    }

    // The shown top-level window of that object name, or null.
    static QWidget *ShownWindow(const QString &objectName)
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->objectName() == objectName)
                return widget;
        return nullptr;
    }

    ScopedWidgetApplication application;
    std::unique_ptr<TMainForm> form;
    CountingChartServices *charts = nullptr;
    // The titles of the modal windows the test's user answers.
    QStringList answeredTitles;

    // The user steps' own workings.
    // Calls hidden once, when the watched window is hidden.
    class THideWatch : public QObject {
    public:
        THideWatch(QWidget *window, std::function<void()> hidden) : QObject(window), hidden_(std::move(hidden))
        {
            window->installEventFilter(this);
        }
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Hide && hidden_) {
                watched->removeEventFilter(this);
                std::exchange(hidden_, {})();
                deleteLater();
            }
            return false;
        }

    private:
        std::function<void()> hidden_;
    };

    struct TUserStep {
        QString Name;
        std::function<bool(QWidget &)> Act;
        QList<QPointer<QWidget>> Done;
    };

    void RunUserSteps()
    {
        // A step may open windows of its own and wait for them.
        if (userBusy)
            return;
        QWidget *modal = QApplication::activeModalWidget();
        for (std::size_t index = 0; index < userSteps.size(); ++index) {
            TUserStep &step = userSteps[index];
            QWidget *target = modal && modal->windowTitle() == step.Name ? modal : nullptr;
            if (!target)
                if (QWidget *shown = ShownWindow(step.Name); shown && !shown->isModal())
                    target = shown;
            if (!target || step.Done.contains(target))
                continue;
            const QPointer<QWidget> guarded(target);
            userBusy = true;
            const bool done = step.Act(*target);
            userBusy = false;
            if (done && guarded) {
                userSteps[index].Done.append(guarded);
                // A window shown again (the program keeps some for its life)
                // is a new showing for the user.
                // The window may outlive this test: the timer tells.
                new THideWatch(guarded, [this, index, guarded, alive = QPointer<QTimer>(&userTimer)] {
                    if (alive)
                        userSteps[index].Done.removeAll(guarded);
                });
            }
            return;
        }
    }

    std::vector<TUserStep> userSteps;
    QTimer userTimer;
    bool userBusy = false;
};

// A road on the software recorder's Zerva with a realistic memory, served on
// a pseudo-terminal and connected through the menus as the user does; its
// data retrieved as offered, no result file opened after a conversion.
class ConnectedZervaTest : public AcceptanceTest {
protected:
    // The deadline of a wait for a held folder that ends there; the others
    // wait until only a hang would keep the holder's let-go or the user's
    // Cancel from them (the user's step came at most 1.7 s into a wait
    // under the load HangDeadline names); which of them ended a wait is
    // seen in its refusal, not in its length.
    static constexpr std::chrono::milliseconds RoadDeadline{2000};
    static constexpr std::chrono::milliseconds PatientDeadline = HangDeadline;
    // The recorder's state register, and its value once retrieved.
    static constexpr int StateRegister = 45;
    static constexpr int Retrieved = 2;

    void ConnectZerva(int measurements)
    {
        recorder = std::make_unique<sim::TRecorderSim>(TesselZervaNr, Serial);
        recording = recorder->UseRealisticMemory(sim::RealisticProfile(measurements));
        served = std::make_unique<testing::ServedRecorder>(*recorder);
        ASSERT_FALSE(served->Path().isEmpty());
        Start(TesselZervaNr, served->Path());
        Core().AutoDataRetrieve = 1;
        Core().ViewDatAfterConversion = false;
        Core().ViewDatAfterReconversion = false;
        ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
        ASSERT_TRUE(Core().RecorderOnLine);
    }

    void TearDown() override
    {
        served.reset();
        AcceptanceTest::TearDown();
    }

    std::unique_ptr<sim::TRecorderSim> recorder;
    sim::TSimRecording recording;
    std::unique_ptr<testing::ServedRecorder> served;
};

} // namespace pelagon::test
