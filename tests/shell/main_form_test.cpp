/*
 * Drives the main window through whole start-ups and user commands. This covers the main block run
 * to its end, the start-up question and splash, and the quit path. It also covers refused starts
 * (unusable home folders, too low a limit on open files), interrupted file replacements restored
 * at the next start, and the menus, panels and child windows of a started window. Every test runs
 * under MainFormTest, which hides the splash through an environment variable and owns the started
 * TMainForm. Tests answer boxes, questions and dialogs through sinks set before the code that
 * asks. Chart services and other runners are swapped for recording doubles and put back
 * afterwards; chart services are put back only after the form is reset. Results are read from the
 * recorded boxes, the event log, the ini files on disk and the widgets' state.
 */
#include "shell/main_form.h"
#include "core/services/event_log.h"
#include "shell/reconversion/select_previous_dat.h"

#include "core/groups/logger_group.h"
#include "core/services/gui_posting.h"
#include "core/services/chart_services.h"
#include "core/services/main_window_services.h"
#include "core/results/data_table.h"
#include "core/util/kelvara_utils.h"
#include "core/util/text_format.h"
#include "core/test_application.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/widgets/message_box_qt.h"
#include "core/widgets/progress_window.h"
#include "link/device/link_object.h"
#include "platform/app_paths.h"
#include "platform/open_file_limit.h"
#include "shell/about_form.h"
#include "shell/groups/rit_group_lookup.h"
#include "shell/main_menu.h"
#include "shell/program_settings.h"
#include "shell/settings_dialogs/units_forms.h"
#include "shell/retrieval/retrieve_options.h"
#include "shell/start_application.h"
#include "shell/text_viewer/table_child.h"
#include "shell/text_viewer/view_commands.h"
#include "shell/update/update_apply.h"
#include "settings_dialogs/dialog_answer.h"
#include "shell_test_support.h"
#include "support/crashed_commit.h"
#include "support/file_handles.h"
#include "support/full_disk.h"
#include "support/run_until.h"
#include "update/apply_in_copy.h"
#include "update/test_zip.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include "core/model/type_tables.h"
#include "shell/recorder_settings/register_files.h"
#include "shell/recorder_commands/recorder_operations.h"
#include "link/connect/connect_sequence.h"
#include "sequences/sequence_state.h"
#include "shell/wizards/convert_directory.h"
#include "shell/wizards/step_wizards.h"
#include "shell/wizards/wizard_handler_form.h"
#include "shell/wizards/wizard_operations.h"
#include "shell/wizards/wizard_pictures.h"

#include <QFile>
#include <QFileInfo>
#include <QDockWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <future>
#include <thread>

using namespace pelagon;
using namespace pelagon::test;

namespace {

// Looks through the top-level widgets, so it finds the main window whether the test owns it or the
// main block does. It returns null once that window has been destroyed.
TMainForm *RunningMainForm()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<TMainForm *>(widget))
            return form;
    return nullptr;
}

class MainFormTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // This is set after the base SetUp, so every start in these tests goes without the splash.
        // The splash tests unset it again before starting.
        qputenv(NoSplashVariable, "1");
    }

    void TearDown() override
    {
        // The form is destroyed first, while the environment and the base fixture it depends on
        // are still in place.
        form.reset();
        qunsetenv(NoSplashVariable);
        ShellTest::TearDown();
    }

    // The main block as the program runs it, ended here when the main window
    // was closed yet the loop went on (the closed window no longer ending the
    // program): such a fault fails the test instead of hanging it.
    int RunMainBlockUntilClosed()
    {
        constexpr int HungExit = 99;
        // seen turns true only once the main window has been shown and visible. Until then the
        // watch does nothing, so a slow start-up is never taken for a hang.
        bool seen = false;
        bool hung = false;
        // closedFor starts on the first tick at which a window seen before is gone or hidden. It
        // is invalidated again whenever the window is visible.
        QElapsedTimer closedFor;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, qApp, [&] {
            const TMainForm *running = RunningMainForm();
            if (running && running->isVisible()) {
                seen = true;
                closedFor.invalidate();
            } else if (seen && !closedFor.isValid()) {
                closedFor.start();
            } else if (seen && closedFor.elapsed() > test::HangDeadlineMs) {
                hung = true;
                QCoreApplication::exit(HungExit);
            }
        });
        // The watch ticks every 50 ms. It lives on this stack frame, so it stops when the method
        // returns.
        watch.start(50);
        // RunMainBlock runs the whole program on the test's application object, its event loop
        // included, and its result is handed back unchanged.
        const int result = RunMainBlock(application.app());
        EXPECT_FALSE(hung) << "the main window was closed, yet the program went on running";
        return result;
    }

    // Starts the program as the main block does, without entering the loop;
    // the start-up question is answered once the queued prompt runs.
    TMainForm &Start()
    {
        // StartApplication builds and shows the form for the edition's allowed types. One pass of
        // processEvents runs what start-up queued before the caller looks at the form.
        form = StartApplication(EditionAllowedTypes(), BuildEdition);
        QCoreApplication::processEvents();
        return *form;
    }

    // Lets a power-on at start-up run to its end, the loop turning meanwhile.
    static void SettlePowerOn(TMainForm &mainForm)
    {
        // RunUntil turns the event loop until the power-on has ended, or reports the given text
        // when it gives up. The last processEvents runs what the power-on's end queued.
        EXPECT_TRUE(pelagon::testing::RunUntil([&mainForm] { return !mainForm.State().PortPowerOnRunning(); },
                                               "the port's power-on to end"));
        QCoreApplication::processEvents();
    }

    ScopedWidgetApplication application;
    std::unique_ptr<TMainForm> form;
};

TEST_F(MainFormTest, StartUpReachesTheLoopAndQuitsThroughTheQuitPath)
{
    // The sink takes the place of the start-up question's dialog. It records the question, leaves
    // remember unticked and queues the exit, so the exit runs only after start-up has returned
    // into the main block's loop.
    SetAskRememberSink([this](const QString &text, bool &remember) {
        questions.append(text);
        remember = false;
        // The user chooses File > Exit next.
        QMetaObject::invokeMethod(
            qApp,
            [] {
                if (TMainForm *mainForm = RunningMainForm())
                    mainForm->MenuAction("FileExit1")->trigger();
            },
            Qt::QueuedConnection);
        // Returning false declines the question, so no wizard starts before the queued exit.
        return false;
    });
    // IDOK agrees to the quit question, so File > Exit closes the main window and the main block
    // returns.
    answerBox = [](const QString &) { return IDOK; };

    // Exit code 0 means the program ended through the quit path, not through the hang watch's 99.
    EXPECT_EQ(RunMainBlockUntilClosed(), 0);

    EXPECT_EQ(questions, QStringList{"Run recorder connection wizard?"});
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].Text, "Quit Pelagon?");
    EXPECT_EQ(boxes[0].Caption, "Exit Pelagon");
    const QString log = EventLogText();
    // Each log line ends in CR LF after a closing bracket, and the start must come before the
    // close.
    EXPECT_TRUE(log.contains("]Started Pelagon\r\n"));
    EXPECT_TRUE(log.contains("]Closed Pelagon\r\n"));
    EXPECT_LT(log.indexOf("Started Pelagon"), log.indexOf("Closed Pelagon"));
    EXPECT_EQ(RunningMainForm(), nullptr);
    // The windows kept for the application's life went with the main block,
    // before the application object.
    EXPECT_EQ(MF(), nullptr);

    // What the program keeps across runs is on disk.
    const IniFile registry(RegistryFileName());
    // The first start wrote the program's own path under the empty section, plus the recorder
    // entries it started with. It also wrote the TD entry of the type's settings file, which the
    // second-start test edits by hand.
    EXPECT_EQ(registry.ReadString("", "Directory", ""), QCoreApplication::applicationFilePath());
    EXPECT_EQ(registry.ReadInteger("Recorder", "Nr", 0), 5);
    EXPECT_EQ(registry.ReadString("Recorder", "Type", ""), "Tessel hulma-T");
    EXPECT_EQ(IniFile(ProgramSettingsFile(TesselHulmaNr)).ReadInteger("Formats", "TD", -1), 2);
}

// A window of its own still shown (an online window after its run, a
// viewer) does not keep the program running once File > Exit closed the
// main window.
TEST_F(MainFormTest, TheProgramEndsWithTheMainWindowWhateverElseIsShown)
{
    // A plain top-level widget with an online window's title. It is shown in the queued call, so
    // it is still up when the exit runs.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Online Measurements "));
    SetAskRememberSink([&other](const QString &, bool &remember) {
        remember = false;
        QMetaObject::invokeMethod(
            qApp,
            [&other] {
                other.show();
                if (TMainForm *mainForm = RunningMainForm())
                    mainForm->MenuAction("FileExit1")->trigger();
            },
            Qt::QueuedConnection);
        return false;
    });
    answerBox = [](const QString &) { return IDOK; };

    EXPECT_EQ(RunMainBlockUntilClosed(), 0);

    // The program's end closed it too.
    EXPECT_FALSE(other.isVisible());
    EXPECT_TRUE(EventLogText().contains("]Closed Pelagon\r\n"));
    EXPECT_EQ(RunningMainForm(), nullptr);
}

// File > Exit ends the online runs before the port closes, and only once the
// user agreed to quit.
TEST_F(MainFormTest, ExitEndsTheOnlineRunsOnlyWhenTheUserQuits)
{
    // Counts the calls that end the online measurements. Everything else falls back to the default
    // chart services.
    class RecordingCharts : public TDefaultChartServices {
    public:
        explicit RecordingCharts(int &ends) : ends_(ends) {}
        void EndOnlineMeasurements() override { ++ends_; }

    private:
        int &ends_;
    };
    int ends = 0;
    // SetChartServices hands back the services it replaced. They are kept here and put back once
    // the form is gone.
    std::unique_ptr<IChartServices> previous = SetChartServices(std::make_unique<RecordingCharts>(ends));
    Start();
    // Cancel on the quit question leaves the window shown and the online runs untouched: ends
    // stays 0.
    answerBox = [](const QString &) { return IDCANCEL; };
    form->MenuAction("FileExit1")->trigger();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(ends, 0);
    answerBox = [](const QString &) { return IDOK; };
    form->MenuAction("FileExit1")->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(ends, 1);
    // There are two boxes, the refused quit and the agreed one, and the online runs were ended
    // exactly once.
    ASSERT_EQ(boxes.size(), 2U);
    EXPECT_EQ(boxes[1].Text, "Quit Pelagon?");
    // The form goes before the recording services are replaced, so it never calls into a destroyed
    // double whose counter lives on this stack.
    form.reset();
    SetChartServices(std::move(previous));
}

// The running program places every dialog, whoever makes it: one made
// without a parent opens over the main window, centred between its menu bar
// and its status bar.
TEST_F(MainFormTest, TheMainWindowOpensEveryDialogOverItself)
{
    Start();
    // The main window gets a known geometry, so the dialog's expected position follows from it.
    form->setGeometry(60, 40, 500, 400);
    QDialog dialog;
    dialog.setFixedSize(160, 90);
    // The dialog is placed at the origin by hand. Being shown is what moves it over the main
    // window.
    dialog.move(0, 0);
    dialog.show();
    const QRect placed = dialog.frameGeometry();
    const int menuBarBottom = form->menuBar()->mapToGlobal(QPoint(0, form->menuBar()->height())).y();
    const int statusBarTop = form->statusBar()->mapToGlobal(QPoint(0, 0)).y();
    // Sideways, the dialog's frame is centred on the main window's frame, within one pixel for
    // rounding.
    EXPECT_LE(std::abs(placed.center().x() - form->frameGeometry().center().x()), 1) << placed.x();
    // Vertically, the gap above (to the menu bar's bottom) equals the gap below (to the status
    // bar's top). The -1 is there because QRect::bottom is the last row inside the rectangle. For
    // example, a menu bar ending at 80 and a status bar starting at 420 put a 90-pixel frame's top
    // at 165.
    EXPECT_LE(std::abs((placed.top() - menuBarBottom) - (statusBarTop - 1 - placed.bottom())), 1)
        << placed.y() << " between " << menuBarBottom << " and " << statusBarTop;
    dialog.close();
}

TEST_F(MainFormTest, ASecondStartReadsWhatTheFirstLeftAndWhatWasEditedByHand)
{
    // OK answers the first run's quit question.
    answerBox = [](const QString &) { return IDOK; };
    Start();
    form->MenuAction("FileExit1")->trigger();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].Text, "Quit Pelagon?");
    // The first run ends here. What it left on disk is all the second start can read.
    form.reset();

    // Between the runs the user edits both files.
    IniFile settings(ProgramSettingsFile(TesselHulmaNr));
    // The first start wrote TD as 2. It becomes 4 here, and a recent-file entry is added by hand.
    ASSERT_EQ(settings.ReadInteger("Formats", "TD", -1), 2);
    settings.WriteInteger("Formats", "TD", 4);
    settings.WriteString("History", "LastRecorder1", "/d/U1234.RID");
    ASSERT_TRUE(settings.Save()) << settings.ErrorString().toStdString();
    IniFile registry(RegistryFileName());
    registry.WriteInteger("Connection Wizard", "Startup", 7);
    ASSERT_TRUE(registry.Save()) << registry.ErrorString().toStdString();

    // After Reset, the values checked below can only come from the edited files, not from the
    // first run's memory.
    Reset();
    TMainForm &mainForm = Start();
    // TD from the settings file is read into the temperature units' decimals. The registry's
    // Startup goes into WizardStartup.
    EXPECT_EQ(Core().TemperatureUnits.Decimals, 4);
    EXPECT_EQ(Shell().RegistryValues.WizardStartup, 7);
    EXPECT_EQ(questions.size(), 1); // only the first start asked
    QAction *recent = mainForm.MenuAction("LF1");
    ASSERT_NE(recent, nullptr);
    EXPECT_TRUE(recent->isVisible());
    // The recent item shows the hand-written path after the &1 accelerator.
    EXPECT_EQ(recent->text(), "&1 /d/U1234.RID");
}

TEST_F(MainFormTest, RegistryAndSettingsFilesThatCannotBeReadAreLoggedAndStartUpGoesOn)
{
    ASSERT_TRUE(EnsureFolder(RegistryFileName()));
    ASSERT_TRUE(EnsureFolder(ProgramSettingsFile(TesselHulmaNr)));
    TMainForm &mainForm = Start();
    EXPECT_TRUE(mainForm.isVisible());
    // No box was shown: a registry or settings file that cannot be read is only logged. The log
    // names each of the two files, and the recorder type is still the default one.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Core().CurrentLogger.GetLoggerType(), TesselHulmaNr);
    const QString log = EventLogText();
    EXPECT_TRUE(log.contains(RegistryFileName())) << log.toStdString();
    EXPECT_TRUE(log.contains(ProgramSettingsFile(TesselHulmaNr))) << log.toStdString();
}

// A box shown while another of the program's windows is in front still
// stands over the main window.
TEST_F(MainFormTest, MessageBoxesStandOverTheMainWindowWhileAnotherWindowIsActive)
{
    TMainForm &mainForm = Start();
    ASSERT_TRUE(mainForm.isVisible());
    // Another top-level window is shown and activated, so it, not the main window, is
    // QApplication's active window.
    QWidget other;
    other.setGeometry(700, 500, 200, 100);
    other.show();
    other.activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &other);
    // MessageBoxParent still gives the main window, so a box opened now stands over it and not
    // over whatever is active.
    EXPECT_EQ(MessageBoxParent(), &mainForm);
}

TEST_F(MainFormTest, AStartUpThatCannotMakeTheDataFolderEndsWithItsReason)
{
    QFile blocker(home_.path() + "/data"); // a file where the data folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // The default folder is offered (the box answered No here), then the
    // reason names the variable that put the folder there.
    EXPECT_EQ(RunMainBlock(application.app()), 1);
    // There are two boxes: the offer of the default folder, answered No, and then the refusal with
    // the same reason.
    ASSERT_EQ(boxes.size(), 2U);
    // The reason names the type's folder below the data folder, then the environment variable the
    // data folder came from. Paragraphs are split by two CRs.
    const QString reason = "Cannot create " + DataFolder() + "/Tessel hulma\r\rThe data folder " + DataFolder() +
                           " is set by the environment variable PELAGON_HOME (" + home_.path() + ").";
    // Only the start is compared, because the offer's text goes on after its last CR with the
    // default folder's name.
    EXPECT_TRUE(boxes[0].Text.startsWith(reason + "\r\rUse the default data folder\r")) << boxes[0].Text.toStdString();
    EXPECT_EQ(boxes[0].Flags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(boxes[1].Text, reason);
    EXPECT_EQ(boxes[1].Caption, ApplicationTitle());
    EXPECT_EQ(RunningMainForm(), nullptr);
    // What start-up made before it was refused went with the main block.
    EXPECT_EQ(MF(), nullptr);
    // The main window's data path is empty again once the refused main block has returned.
    EXPECT_EQ(MainWindow().GetDataPath(), "");
}

// Under a limit on open files too low for a conversion to hold its files and
// still show a box, the program says so and ends before any window opens,
// where before a retrieval waited for ever at "Converting the data".
TEST_F(MainFormTest, AStartUpUnderTooLowALimitOnOpenFilesEndsWithTheLimitAndWhatToDo)
{
    // The limit is one below MinimumOpenFiles. Restore puts the earlier limit back after the run,
    // before the checks.
    ScopedOpenFileLimit limit(MinimumOpenFiles - 1);
    ASSERT_TRUE(limit.Set());
    // A program that starts all the same is ended here, not waited for.
    constexpr int StartedExit = 99;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, qApp, [] {
        if (RunningMainForm())
            QCoreApplication::exit(StartedExit);
    });
    watch.start(50);
    EXPECT_EQ(RunMainBlock(application.app()), 1) << "99: the program started";
    watch.stop();
    limit.Restore();
    // The text carries the limit that was set and the minimum, here 255 and 256: one below the
    // minimum and the minimum itself.
    const QString text = "The system lets this program have only 255 files open at a time; it needs at least 256, as "
                         "a conversion holds each new result file open until the whole set is in place.\rRaise the "
                         "limit on open files (ulimit -n 256 or more in the shell that starts the program) and start "
                         "it again.";
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].Text.toStdString(), text.toStdString());
    EXPECT_EQ(boxes[0].Caption, "Pelagon");
    EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONERROR);
    // LogLineText turns the box's text into its log form, so the log line carries the same text
    // after "Start-up stopped: ".
    EXPECT_TRUE(EventLogText().contains("Start-up stopped: " + LogLineText(text) + "\r\n"))
        << EventLogText().toStdString();
    EXPECT_EQ(RunningMainForm(), nullptr);
}

TEST_F(MainFormTest, ASettingThatCannotBeSavedIsToldWhenItHappensOncePerFile)
{
    TMainForm &mainForm = Start();
    ASSERT_TRUE(boxes.empty());
    // These are the type's program settings file and the recorder's own ini file, the two files
    // the commands below write.
    const QString settings = ProgramSettingsFile(Core().CurrentLogger.GetLoggerType());
    const QString recorder = Core().CurrentLogger.GetIniFileName();
    // Reads a file whole, or gives a marker when it cannot be opened. A file lost by a failed save
    // then compares unequal to its earlier bytes.
    const auto bytesOf = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    const QByteArray before = bytesOf(settings);
    // The upload definition dialog is answered as if OK were pressed without showing it, so the
    // menu command goes on to save.
    SetUplDefRunner([](TUplDefState &) { return true; });
    {
        // Writes stop as on a full disk.
        test::ScopedFileSizeLimit limit(20);
        // The loop runs through both saves twice, yet only two boxes come: one per file, not one
        // per failed write.
        for (int i = 0; i < 2; ++i) {
            mainForm.MenuAction("SettingsUploadDefinition")->trigger(); // Settings > Retrieve Data > OK
            MainWindow().SaveRecorderSettings();
        }
    }
    SetUplDefRunner({});
    ASSERT_EQ(boxes.size(), 2U);
    // The recorder file's error is prefixed with its path before the write error; the settings
    // file's error has no such prefix.
    EXPECT_EQ(boxes[0].Text, "The settings could not be saved:\rCannot write file \"" + settings + "\": File too large");
    EXPECT_EQ(boxes[1].Text, "The settings could not be saved:\r" + recorder + ": Cannot write file \"" + recorder +
                                 "\": File too large");
    for (const AskedBox &box : boxes) {
        EXPECT_EQ(box.Caption, ApplicationTitle());
        EXPECT_EQ(box.Flags, MB_OK | MB_ICONERROR);
    }
    // The failed writes left the settings file's earlier bytes in place rather than a cut-off
    // file.
    EXPECT_EQ(bytesOf(settings), before);
}

TEST_F(MainFormTest, AHomeVariableThatIsNotUtf8IsRefusedBeforeAnythingIsWritten)
{
    // A home path whose last bytes are not UTF-8, built from the fixture's home.
    const QByteArray home = QFile::encodeName(home_.path()) + "/x\xff\xfe";
    qputenv(HomeVariable, home);
    // A start that wrongly goes on is ended, not left running.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, qApp, &QCoreApplication::quit);
    // After ten seconds quit ends the loop, so a start that wrongly went on returns instead of
    // hanging the test.
    deadline.start(10000);
    EXPECT_EQ(RunMainBlock(application.app()), 1);
    // The variable goes back to the fixture's home before any ASSERT, so a failed check leaves no
    // unusable value for the following tests.
    qputenv(HomeVariable, QFile::encodeName(home_.path()));
    ASSERT_EQ(boxes.size(), 1U);
    // The box shows the bad bytes as \xFF and \xFE escapes after the readable part of the path.
    EXPECT_EQ(boxes[0].Text, "The environment variable PELAGON_HOME is not a folder name the program can use: " +
                                 home_.path() + "/x\\xFF\\xFE\rIts bytes are not UTF-8 text, so the program would use "
                                                "another folder. Set it to a folder whose name is UTF-8 text, or unset it.");
    EXPECT_EQ(boxes[0].Caption, "Pelagon");
    EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(RunningMainForm(), nullptr);
    // Neither the folder named nor the one its misreading names was made.
    EXPECT_EQ(QDir(home_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// A relative PELAGON_HOME names a folder below the one the program was
// started in, not below the program's own folder, which start-up moves to.
TEST_F(MainFormTest, ARelativeHomeVariableIsTakenFromTheFolderTheProgramWasStartedIn)
{
    const QString startedIn = QDir(home_.path()).canonicalPath();
    const QString home = startedIn + "/runs/x/home";
    const QString workingBefore = QDir::currentPath();
    // The program is started from the fixture's home, with a home variable relative to that
    // folder.
    ASSERT_TRUE(QDir::setCurrent(startedIn));
    qputenv(HomeVariable, "runs/x/home");

    Start();

    EXPECT_EQ(QDir::currentPath().toStdString(), ProgramFolder().toStdString());
    // The variable is rewritten to the absolute path, so later reads of it no longer depend on the
    // working folder that start-up changed.
    EXPECT_EQ(qgetenv(HomeVariable).toStdString(), QFile::encodeName(home).toStdString());
    // The registry file, the log and the type's data folder are all made below the home taken from
    // the start folder.
    EXPECT_EQ(RegistryFileName().toStdString(), (home + "/config/Pelagon.ini").toStdString());
    EXPECT_TRUE(QFileInfo(RegistryFileName()).isFile());
    EXPECT_TRUE(QFileInfo(home + "/data/log/Pelagon.log").isFile());
    EXPECT_TRUE(QFileInfo(home + "/data/Tessel hulma").isDir());
    EXPECT_FALSE(QFileInfo::exists(ProgramFolder() + "/runs")) << "nothing was written beside the program";
    // The test's working folder is put back for the tests that follow.
    ASSERT_TRUE(QDir::setCurrent(workingBefore));
}

// A relative PELAGON_HOME with no folder the program was started in to take
// it from (the folder was removed, or its name is not UTF-8 text) is refused
// before anything is written: one box, the program's name its title, the
// refusal its text.
TEST_F(MainFormTest, ARelativeHomeVariableWithoutAStartFolderIsRefusedInABoxTitledWithTheProgramsName)
{
    const QString root = QDir(home_.path()).canonicalPath();
    const QByteArray removed = QFile::encodeName(root) + "/removed";
    // A folder whose name ends in a byte that is not UTF-8.
    const QByteArray notUtf8 = QFile::encodeName(root) + "/x\xff";
    const QString relative = "The environment variable PELAGON_HOME is the relative path runs/x, which is taken from "
                             "the folder the program was started in, and ";
    // Fields of each case: what labels the trace, folder is made and entered, remove says whether
    // it is removed once entered, and text is the box's whole expected text.
    struct Case {
        const char *what;
        QByteArray folder;
        bool remove;
        QString text;
    };
    const Case cases[] = {
        {"removed", removed, true,
         relative + "the name of that folder cannot be read: No such file or directory\rSet it to a full path, or "
                    "start the program from another folder."},
        {"a name that is not UTF-8", notUtf8, false,
         relative + "the name of that folder is not UTF-8 text: " + root +
             "/x\\xFF\rSet it to a full path, or start the program from a folder whose name is UTF-8 text."},
    };
    const QString workingBefore = QDir::currentPath();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        // mkdir, chdir and rmdir take the raw bytes, because a name that is not UTF-8 would not
        // survive a round trip through QString.
        ASSERT_EQ(::mkdir(c.folder.constData(), 0700), 0);
        ASSERT_EQ(::chdir(c.folder.constData()), 0);
        // Removed after entering it, the process stands in a folder that no longer has a name to
        // read.
        if (c.remove)
            ASSERT_EQ(::rmdir(c.folder.constData()), 0);
        qputenv(HomeVariable, "runs/x");
        // A start that wrongly goes on is ended, not left running.
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, qApp, &QCoreApplication::quit);
        deadline.start(10000);
        const int exitCode = RunMainBlock(application.app());
        // Both the variable and the working folder go back before the checks, as a failed ASSERT
        // would leave the loop early.
        qputenv(HomeVariable, QFile::encodeName(home_.path()));
        ASSERT_TRUE(QDir::setCurrent(workingBefore));

        EXPECT_EQ(exitCode, 1);
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes[0].Caption.toStdString(), "Pelagon");
        EXPECT_EQ(boxes[0].Text.toStdString(), c.text.toStdString());
        EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONERROR);
        EXPECT_EQ(RunningMainForm(), nullptr);
        // rmdir succeeds only on an empty folder, so it also shows that the refused start wrote
        // nothing there.
        if (!c.remove)
            EXPECT_EQ(::rmdir(c.folder.constData()), 0) << "nothing was written in the folder started in";
    }
}

// A replacement of result files that the program's end interrupted is
// restored at the next start: here the new set, every file of it whole and
// synced when the program ended, is completed. The user is told which set of
// which folder, in a box and in the log.
TEST_F(MainFormTest, AReplacementThatTheProgramsEndInterruptedIsRestoredAtTheNextStart)
{
    const QString folder = DataFolder() + "/Tessel hulma/3M0057";
    const QStringList names{"3M0057.DAT", "3M0057.DAB", "3M0057.CIT"};
    const auto contents = [&](const QString &name) {
        QFile file(folder + '/' + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    // Ended once the .DAT had its new file, the others not yet.
    for (int step = 1;; ++step) {
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        std::vector<std::pair<QString, QByteArray>> set;
        for (const QString &name : names) {
            QFile older(folder + '/' + name);
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            older.write("older " + name.toLatin1());
            set.push_back({folder + '/' + name, "new " + name.toLatin1()});
        }
        // Every round must end with the helper's result 1. The step count is printed if it does
        // not.
        ASSERT_EQ(test::CommitEndedAfterStep(step, set), 1) << step;
        if (contents(names[0]) == "new 3M0057.DAT")
            break;
    }
    // The .DAB still old confirms that the program ended halfway through the replacement.
    ASSERT_EQ(contents(names[1]), "older 3M0057.DAB");

    Start();
    const QString text = "The program ended while it replaced a set of files in " + folder +
                         ".\rThe new set was completed: 3M0057.DAT, 3M0057.DAB, 3M0057.CIT.";
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].Text, text);
    EXPECT_EQ(boxes[0].Caption, "Interrupted replacement of files");
    EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONWARNING);
    // The log line carries the box's text in log form after its caption.
    EXPECT_TRUE(EventLogText().contains("Interrupted replacement of files: " + LogLineText(text)));
    for (const QString &name : names)
        EXPECT_EQ(contents(name), "new " + name.toLatin1());
    // Only the three files are left: no hidden record of the commit and no staged copy.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"3M0057.CIT", "3M0057.DAB", "3M0057.DAT"}));
}

// A restore's box at start-up is answered before the start-up question
// comes: the question never opens on top of it.
TEST_F(MainFormTest, TheStartUpQuestionComesAfterTheRestoresBox)
{
    const QString folder = DataFolder() + "/Tessel hulma/3M0057";
    ASSERT_TRUE(QDir().mkpath(folder));
    // Ending the commit after its first step leaves a record for the next start to restore.
    ASSERT_EQ(test::CommitEndedAfterStep(1, {{folder + "/3M0057.DAT", "new dat"}, {folder + "/3M0057.DAB", "new dab"}}),
              1);
    QStringList seen;
    // Records only the first line of each box, up to its first CR, which is enough to tell the
    // boxes apart.
    answerBox = [&seen](const QString &text) {
        seen.append("box: " + text.section(u'\r', 0, 0));
        // The box's own loop turns until its OK.
        QEventLoop loop;
        // exec returns only once the queued quit has run, so the loop turns at least once while
        // the box is open. That turn is when a queued start-up question could open over it.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        loop.exec();
        seen.append("box closed");
        return IDOK;
    };
    SetAskRememberSink([&seen](const QString &text, bool &remember) {
        seen.append("question: " + text);
        remember = false;
        return false;
    });

    Start();

    // The question is recorded only after "box closed", so it did not open while the restore's box
    // was up.
    EXPECT_EQ(seen.join(" | ").toStdString(),
              ("box: The program ended while it replaced a set of files in " + folder +
               ". | box closed | question: Run recorder connection wizard?")
                  .toStdString());
}

// An update's apply that the program's end interrupted is undone at the
// next start: the older files go back in place and what the apply kept
// aside, staged or recorded goes, before anything else; the user is told
// which files of which folder, in a box and in the log.
TEST_F(MainFormTest, AnUpdateThatTheProgramsEndInterruptedIsUndoneAtTheNextStart)
{
    const QString updates = ProgramUpdatesFolder();
    // The program path handed to the apply. Every step of the apply must end with CrashExitCode,
    // so each round is an apply ended by the program's end.
    const QString exe = home_.path() + "/bin/pelagon";
    const auto contents = [&](const QString &name) {
        QFile file(updates + '/' + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    // Ended once b had its new file, c not yet.
    for (int step = 1;; ++step) {
        QDir(updates).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(updates));
        for (const char *name : {"b.pdf", "c.pdf"}) {
            QFile older(updates + '/' + name);
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            older.write(QByteArray("older ") + name);
        }
        // An update archive with a.pdf, which is new, and b.pdf and c.pdf, which replace the older
        // files.
        test::WriteZip(updates + "/P.4.1.zip", {{"a.pdf", "new a.pdf"}, {"b.pdf", "new b.pdf"}, {"c.pdf", "new c.pdf"}});
        const int status = test::ApplyInCopy(updates, "P.4.1.zip", "pelagon", exe, step);
        ASSERT_EQ(status, CrashExitCode) << step;
        if (contents("b.pdf") == "new b.pdf")
            break;
    }
    // c.pdf still old confirms that the apply was cut off between b and c.
    ASSERT_EQ(contents("c.pdf"), "older c.pdf");

    Start();
    const QString text = "The program ended while an update replaced its files in " + updates +
                         ".\rThe older files were put back: a.pdf, b.pdf, c.pdf.\rThe update was not applied; Help > "
                         "Check for Updates offers it again.";
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].Text, text);
    EXPECT_EQ(boxes[0].Caption, "Interrupted replacement of files");
    EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONWARNING);
    EXPECT_TRUE(EventLogText().contains("Interrupted replacement of files: " + LogLineText(text)));
    // a.pdf, which only the update brought, is gone. Neither the archive nor any record of the
    // apply is left beside the older files.
    EXPECT_EQ(QDir(updates).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"b.pdf", "c.pdf"}));
    EXPECT_EQ(contents("b.pdf"), "older b.pdf");
    EXPECT_EQ(contents("c.pdf"), "older c.pdf");
}

// A folder that holds files at the name of a record, a commit's in a
// recorder's folder or an update's in the updates folder, is no record of an
// interrupted replacement and not the program's to remove: a start leaves it
// as it is and shows no box (the commit or update it refuses tells it).
TEST_F(MainFormTest, AFolderAtARecordsNameIsLeftAloneAndNotToldAtAStart)
{
    const QStringList records{DataFolder() + "/Tessel hulma/3M0057/.pelagon-commit",
                              ProgramUpdatesFolder() + "/.pelagon-update"};
    for (const QString &record : records) {
        ASSERT_TRUE(QDir().mkpath(record));
        QFile theirs(record + "/theirs.txt");
        ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
        theirs.write("their text");
    }

    Start();

    // The message prints the first box's text when a box did come.
    EXPECT_EQ(boxes.size(), 0U) << (boxes.empty() ? std::string() : boxes[0].Text.toStdString());
    for (const QString &record : records) {
        QFile theirs(record + "/theirs.txt");
        ASSERT_TRUE(theirs.open(QIODevice::ReadOnly)) << record.toStdString();
        // Each foreign file is still there with its own text.
        EXPECT_EQ(theirs.readAll(), "their text");
    }
}

TEST_F(MainFormTest, TitleStatusBarAndServicesOfTheStartedWindow)
{
    TMainForm &mainForm = Start();
    const QString dataPath = DataFolder() + "/Tessel hulma/";
    // The application title carries the file version. The window title adds the recorder type's
    // name and the data path.
    EXPECT_EQ(ApplicationTitle(), "Pelagon " + GetFileVersionText(QString()));
    EXPECT_EQ(mainForm.windowTitle(), ApplicationTitle() + " - Tessel hulma - " + dataPath);
    EXPECT_TRUE(mainForm.isVisible());
    // The work space is painted in a fixed light green.
    EXPECT_EQ(mainForm.MdiArea()->background().color(), QColor(192, 220, 192));

    // Panels 0, 1, 2 and 4 start empty. Panel 3 shows --- while no port is open; later tests see
    // the port's name there.
    for (int panel : {0, 1, 2, 4})
        EXPECT_EQ(mainForm.PanelText(panel), "") << panel;
    EXPECT_EQ(mainForm.PanelText(3), "---");

    EXPECT_EQ(MainWindow().GetDataPath(), dataPath);
    MainWindow().SetDataFileName("/d/3U1234.MID");
    EXPECT_EQ(MainWindow().DataFileName(), "/d/3U1234.MID");
    // SetDataPath adds the trailing slash that GetDataPath returns.
    mainForm.SetDataPath(DataFolder());
    EXPECT_EQ(MainWindow().GetDataPath(), DataFolder() + "/");

    // Once the form is gone the main-window services answer with an empty path.
    form.reset();
    EXPECT_EQ(MainWindow().GetDataPath(), "");
}

TEST_F(MainFormTest, TheStartedWindowRunsTheGroupHook)
{
    Start();
    // The member is added with the same numbers, 3 and 57, that the hook and the RIT lookup below
    // search by.
    TLoggerGroup &group = TLoggerGroup::CreateNewCurrent("Hooked", {}, {}, 3);
    group.AddMember("m", {}, 0, 3, 57, 2);
    int found = 0;
    // found counts the calls, so a member matched twice or not at all fails the count below.
    MainWindow().WithSequenceGroupMember(3, 57, TesselSarvoNr, -1, [&](TLoggerGroup &in, TGroupMember &member) {
        ++found;
        EXPECT_EQ(MainWindow().GetGroupName(in), "Hooked");
        MainWindow().CopyRetrievedDabToGroup(member);
    });
    EXPECT_EQ(found, 1);
    // Copying the retrieved DAB to the group stamps the member's retrieval time.
    EXPECT_GT(group.GetMember(0).RetrievalTime.value, 0);
    // The hook's name does not reach the log.
    EXPECT_FALSE(EventLogText().contains("WithSequenceGroupMember"));
    // The RIT group lookup finds the member by the same numbers and names its group.
    const std::optional<TRitGroupMember> lines = FindRitGroupMember(3, 57, TesselSarvoNr);
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(lines->GroupName, "Hooked");
    // The current group is cleared, so later tests start with none.
    TLoggerGroup::SetCurrent(nullptr);
}

TEST_F(MainFormTest, MenusShowThePartsAndLeaveLaterCommandsDisabled)
{
    TMainForm &mainForm = Start();

    QAction *connect = mainForm.MenuAction("RecorderConnectAndGetID");
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(connect->text(), "&Connect");
    EXPECT_EQ(connect->shortcut(), QKeySequence(Qt::Key_F10));
    EXPECT_TRUE(connect->isEnabled());
    EXPECT_EQ(connect->statusTip(), "Connect and get Recorder ID");
    EXPECT_EQ(mainForm.MenuAction("SimpleWizard1")->shortcut(), QKeySequence(Qt::Key_F11));

    // Each row of the menu table is checked by its command kind. A row's name is turned from UTF-8
    // into the action's object name.
    for (const TMenuRow &row : MainMenuRows()) {
        const QString name = QString::fromUtf8(row.Name.data(), static_cast<qsizetype>(row.Name.size()));
        if (row.Command == TMenuCommand::Later) {
            ASSERT_NE(mainForm.MenuAction(name), nullptr) << row.Name;
            EXPECT_FALSE(mainForm.MenuAction(name)->isEnabled()) << row.Name;
        } else if (row.Command == TMenuCommand::CurrentPrevious) {
            // The data trends open the current measurement's file, the
            // measurement data items show it as text; every "Previous" picks
            // a file of the sequence folder.
            EXPECT_EQ(mainForm.MenuAction(CurrentItemName(row))->isEnabled(),
                      row.Parent == "DataTrend1" || row.Parent == "MeasurementData1")
                << row.Name;
            EXPECT_TRUE(mainForm.MenuAction(PreviousItemName(row))->isEnabled()) << row.Name;
        } else if (row.Command == TMenuCommand::RecentList) {
            // Recent lists start empty: every numbered item from 1 to RecentListLength is hidden.
            for (int i = 1; i <= RecentListLength; ++i)
                EXPECT_FALSE(mainForm.MenuAction(name + QString::number(i))->isVisible()) << row.Name << i;
        }
    }
    EXPECT_TRUE(mainForm.MenuAction("FileExit1")->isEnabled());

    // The production menu and these items stay hidden in this start, while KVtelemetry is shown.
    EXPECT_FALSE(mainForm.MenuAction("ProductionMenu")->isVisible());
    EXPECT_FALSE(mainForm.MenuAction("RecorderF12Test")->isVisible());
    EXPECT_TRUE(mainForm.MenuAction("KVtelemetry")->isVisible());
    EXPECT_FALSE(mainForm.MenuAction("PUCalc1")->isVisible());
    EXPECT_FALSE(mainForm.MenuAction("ViewSonicData")->isVisible());
    EXPECT_FALSE(mainForm.MenuAction("EditRecon2D")->isVisible());
    // A hidden item still carries its text.
    EXPECT_EQ(mainForm.MenuAction("EditRecon2D")->text(), "Compass-U,V");
    EXPECT_EQ(mainForm.MenuAction("BrowseforImport")->text(),
              "Browse for Datafile to Import (*.DAT;*.DAB;*.TSD;*.ROC;*.A90)");

    // About is the last item of the Help menu and can be chosen.
    const QList<QAction *> help = mainForm.Menu("Help1")->actions();
    ASSERT_FALSE(help.isEmpty());
    EXPECT_EQ(help.last()->text(), "About...");
    EXPECT_TRUE(help.last()->isEnabled());
}

TEST_F(MainFormTest, ProductionModeShowsTheProductionItems)
{
    // A registry with this Mode entry starts the program in the mode where the production items
    // show.
    WriteRegistryFile("[Mode]\r\nM=38\r\n");
    TMainForm &mainForm = Start();
    EXPECT_TRUE(mainForm.MenuAction("ProductionMenu")->isVisible());
    EXPECT_TRUE(mainForm.MenuAction("RecorderF8")->isVisible());
    EXPECT_TRUE(mainForm.MenuAction("RecorderF8")->isEnabled());
    const QList<QAction *> logFiles = mainForm.Menu("LogFiles1")->actions();
    ASSERT_FALSE(logFiles.isEmpty());
    // The last item of the log files menu is the F9 log.
    EXPECT_EQ(logFiles.last()->text(), "F9 Log File (LF9)");
    // It opens the type's production log, or says that there is none yet.
    boxes.clear();
    logFiles.last()->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    // With no log written yet, the box ends with its file name and "does not exist".
    EXPECT_TRUE(boxes[0].Text.endsWith(".LF9 does not exist."));
}

TEST_F(MainFormTest, AboutWindowCarriesNameAndVersion)
{
    Start();
    // The about form is made even without the splash, but it stays hidden and its timer is not
    // running.
    TAboutForm *about = PelagonAboutForm();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "About");
    EXPECT_EQ(about->ProductName->text(), "Pelagon");
    EXPECT_EQ(about->Version->text(), "Version " + GetFileVersionText(QString()));
    EXPECT_EQ(about->OKButton->text(), "OK");
    EXPECT_FALSE(about->isVisible());
    EXPECT_FALSE(about->Timer1->isActive());
}

TEST_F(MainFormTest, TheSplashClosesItselfAfterTwoSeconds)
{
    // The splash is on for this start. Its timer, set to 2000 ms, would close it.
    qunsetenv(NoSplashVariable);
    Start();
    TAboutForm *about = PelagonAboutForm();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(about->Timer1->isActive());
    EXPECT_EQ(about->Timer1->interval(), 2000);
    // OK closes the splash at once, before its timer fires.
    about->OKButton->click();
    EXPECT_FALSE(about->isVisible());
}

TEST_F(MainFormTest, StatusPostsFromAWorkerArriveInTheirPanels)
{
    TMainForm &mainForm = Start();
    // The port setting 5 is shown as COM5 in panel 3 once the port is open.
    systemPorts = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3", "/dev/fake0"};
    Link().ComPortNumber = "5";
    ASSERT_TRUE(OpenRecorderPort(TesselHulmaNr));

    // Each GuiUpdate class posts to the panel given as the second argument, here from a thread
    // other than the window's.
    std::thread worker([] {
        TF10GuiUpdate::SetStatusText("Connecting to recorder", 0);
        TNMS_GuiUpdate::SetStatusText("Meas.seq.no: 3", 1);
        TData2PC_GuiUpdate::SetStatusText("PowOn", 2);
        // Panel 3 belongs to the port: this post is dropped, as the COM5 check below shows.
        TF10GuiUpdate::SetStatusText("text that panel 3 ignores", 3);
        TF10GuiUpdate::SetStatusText("Battery Remaining: 80%", 4);
    });
    worker.join();
    // The posts are queued calls: wait until the last one has arrived.
    EXPECT_TRUE(pelagon::testing::RunUntil([&] { return mainForm.PanelText(4) == "Battery Remaining: 80%"; },
                                           "the last post, \"Battery Remaining: 80%\""));

    EXPECT_EQ(mainForm.PanelText(0), "Connecting to recorder");
    EXPECT_EQ(mainForm.PanelText(1), "Meas.seq.no: 3");
    EXPECT_EQ(mainForm.PanelText(2), "PowOn");
    EXPECT_EQ(mainForm.PanelText(3), "COM5");
    EXPECT_EQ(mainForm.PanelText(4), "Battery Remaining: 80%");
}

TEST_F(MainFormTest, AWorkerChangesTheRecorderTypeAndWaitsForIt)
{
    TMainForm &mainForm = Start();
    // A child window, which the type change must close.
    mainForm.MdiArea()->addSubWindow(new QLabel("chart"))->show();

    std::atomic<bool> done = false;
    std::thread worker([&] {
        // SetRecorderType called from the worker hands the change to the window's thread and waits
        // for it, so the type is already set when it returns. The main thread must keep its loop
        // turning meanwhile, which RunUntil does.
        MainWindow().SetRecorderType(TesselZervaNr);
        EXPECT_EQ(Core().CurrentLogger.GetLoggerType(), TesselZervaNr);
        done = true;
    });
    // A worker that never comes back fails here; the join then waits on it.
    EXPECT_TRUE(pelagon::testing::RunUntil([&done] { return done.load(); }, "the worker's return"));
    worker.join();

    // The type change closed every child window.
    EXPECT_TRUE(mainForm.MdiArea()->subWindowList().isEmpty());
    // The title names the new type and its own data folder.
    EXPECT_EQ(mainForm.windowTitle(), ApplicationTitle() + " - Tessel zerva - " + DataFolder() + "/Tessel zerva/");
    // The new type is written to the registry at once.
    EXPECT_EQ(IniFile(RegistryFileName()).ReadInteger("Recorder", "Nr", 0), 6);
}

TEST_F(MainFormTest, ClosingIsRefusedWhileAnOldTypeRecorderIsOnLine)
{
    TMainForm &mainForm = Start();
    answerBox = [](const QString &) { return IDOK; };
    // The model, the on-line flag and the link's old-recorder flag together make close refuse.
    Core().CurrentLogger.Model = VostrelOrviNr;
    Core().RecorderOnLine = true;
    Link().OldRecorderFlag = true;

    EXPECT_FALSE(mainForm.close());
    EXPECT_TRUE(mainForm.isVisible());
    ASSERT_EQ(boxes.size(), 1U);
    // The refusal comes in a box of its own, before any quit question, and nothing is logged as
    // closed.
    EXPECT_EQ(boxes[0].Caption, "Sorry!");
    EXPECT_FALSE(EventLogText().contains("Closed Pelagon"));

    // Once off-line, close asks the quit question and succeeds.
    Core().RecorderOnLine = false;
    EXPECT_TRUE(mainForm.close());
    ASSERT_EQ(boxes.size(), 2U);
    EXPECT_EQ(boxes[1].Text, "Quit Pelagon?");
}

TEST_F(MainFormTest, RememberedNoOpensThePortAndReportsThatItCannot)
{
    TMainForm &mainForm = Start();
    // Start asked the start-up question once and showed no box.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(boxes.empty());

    // The next answer is No with remember ticked.
    yesAnswer = false;
    rememberAnswer = true;
    mainForm.MainWizardPrompt();
    SettlePowerOn(mainForm);
    // A remembered No is stored as Startup 1, both in memory and in the registry.
    EXPECT_EQ(Shell().RegistryValues.WizardStartup, 1);
    EXPECT_EQ(IniFile(RegistryFileName()).ReadInteger("Connection Wizard", "Startup", 0), 1);
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].Caption, "Communication Fault!");
    // With no port set, the box says so and names the settings file and section where a port is
    // set.
    EXPECT_EQ(boxes[0].Text, "Device error\rUnable to access the communication port\rPort disable /Power off!\r"
                             "Port: none set\rSet as Port in [Communication] of " +
                                 ProgramSettingsFile(TesselHulmaNr));
    // Panel 2 shows -Off- and panel 3 still shows --- after the failed open.
    EXPECT_EQ(mainForm.PanelText(2), "-Off-");
    EXPECT_EQ(mainForm.PanelText(3), "---");

    // From now on the port is opened without asking.
    mainForm.MainWizardPrompt();
    SettlePowerOn(mainForm);
    // There are still two questions: the second prompt asked none. The failed open showed its box
    // again, making two.
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(boxes.size(), 2U);
}

TEST_F(MainFormTest, RememberedNoPowersTheRecorderOnThePortOfTheSettings)
{
    WritePortSetting(TesselHulmaNr, FakePortPath);
    yesAnswer = false;
    rememberAnswer = true;
    // The remembered No at the start-up question makes start-up open the port from the settings
    // and power the recorder on.
    TMainForm &mainForm = Start();
    SettlePowerOn(mainForm);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(Shell().RegistryValues.WizardStartup, 1);

    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(port->IsOpen());
    EXPECT_EQ(port->DevicePath(), FakePortPath);
    // The port is opened at 4800 baud with RTS raised, and the link marks it powered.
    EXPECT_EQ(port->BaudRate(), 4800);
    EXPECT_TRUE(port->Rts());
    EXPECT_TRUE(Link().PortPowered);
    EXPECT_EQ(mainForm.PanelText(2), "PowOn");
    // Panel 2 shows PowOn and panel 3 the device's file name.
    EXPECT_EQ(mainForm.PanelText(3), "fake0");

    // Quitting a box type with the port powered asks plainly and closes it.
    answerBox = [](const QString &) { return IDOK; };
    EXPECT_TRUE(mainForm.close());
    ASSERT_EQ(boxes.size(), 1U);
    // With the port powered, the quit text ends with a CR. Agreeing closes the port and clears the
    // powered flag.
    EXPECT_EQ(boxes[0].Text, "Quit Pelagon?\r");
    EXPECT_FALSE(port->IsOpen());
    EXPECT_FALSE(Link().PortPowered);
}

TEST_F(MainFormTest, ClosingWhilePoweringOnCutsThePauseAndThenAsks)
{
    using namespace std::chrono_literals;
    WritePortSetting(TesselHulmaNr, FakePortPath);
    IniFile registry(RegistryFileName());
    // Startup 1 in the registry makes this start power on without asking, as the remembered No did
    // above.
    registry.WriteInteger("Connection Wizard", "Startup", 1);
    ASSERT_TRUE(registry.Save());
    // The pause holds until the window has been asked to close.
    std::promise<void> closeAsked;
    std::shared_future<void> asked = closeAsked.get_future().share();
    std::atomic<bool> pausing = false;
    // The observer runs at each delay wait of the power-on, off the window's thread, and blocks
    // until the close has been asked. The close therefore meets a power-on still running.
    ComForm().Delay().SetWaitObserver([&](int, bool) {
        pausing = true;
        // wait_for is bounded by HangDeadline, so a close that never comes fails the check instead
        // of hanging the power-on.
        EXPECT_EQ(asked.wait_for(test::HangDeadline), std::future_status::ready);
    });
    answerBox = [](const QString &) { return IDOK; };

    TMainForm &mainForm = Start();
    ASSERT_TRUE(mainForm.State().PortPowerOnRunning());
    ASSERT_TRUE(pelagon::testing::RunUntil([&pausing] { return pausing.load(); }, "the power-on's pause"));
    // close is refused while powering on and asks nothing yet. The window closes later on its own.
    EXPECT_FALSE(mainForm.close());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(mainForm.isVisible());
    // Releasing the pause lets the power-on end, and the close that was held back goes on.
    closeAsked.set_value();

    // Once the port is settled the quit question comes and the port closes.
    ASSERT_TRUE(pelagon::testing::RunUntil([&mainForm] { return !mainForm.isVisible(); }, "the main window's close"));
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].Text, "Quit Pelagon?\r");
    EXPECT_FALSE(port->IsOpen());
    // The close ended the online state.
    EXPECT_FALSE(Shell().OnlineRunning);
    // Cutting the pause does not leave the delay marked stopped, so later pauses still wait.
    EXPECT_FALSE(ComForm().Delay().Stopped());
}

TEST_F(MainFormTest, TheStartUpQuestionFollowsTheSplash)
{
    qunsetenv(NoSplashVariable);
    Start();
    TAboutForm *about = PelagonAboutForm();
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(about->isVisible());
    // With the splash up, the question waits however many events run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(questions.isEmpty());

    // As the splash's timer closes it.
    about->Timer1->stop();
    about->close();
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(questions, QStringList{"Run recorder connection wizard?"});
}

TEST_F(MainFormTest, WindowCommandsCloseTheChildren)
{
    TMainForm &mainForm = Start();
    // Sequence number 4, which closing all the windows shows again in panel 1.
    Core().CurrentLogger.SeqNumber = 4;
    mainForm.MdiArea()->addSubWindow(new QLabel("one"))->show();
    mainForm.MdiArea()->addSubWindow(new QLabel("two"))->show();

    QMenu *window = mainForm.Menu("mmWin");
    // aboutToShow is invoked by name, so the menu sets its Close items from the children present,
    // as it does when opened.
    QMetaObject::invokeMethod(window, "aboutToShow");
    EXPECT_TRUE(mainForm.MenuAction("WindowCloseAll1")->isEnabled());

    mainForm.MenuAction("WindowCloseAll1")->trigger();
    EXPECT_TRUE(mainForm.MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(mainForm.PanelText(1), "Meas.seq.no: 4");
    QMetaObject::invokeMethod(window, "aboutToShow");
    // With no children left, both Close items are disabled.
    EXPECT_FALSE(mainForm.MenuAction("WindowCloseAll1")->isEnabled());
    EXPECT_FALSE(mainForm.MenuAction("WindowClose1")->isEnabled());
}

// The number a start gave the recorder's new sequence stays the program's:
// closing the windows, which shows the number again, shows that one.
TEST_F(MainFormTest, CloseAllAfterAStartShowsTheSequenceTheStartBegan)
{
    TMainForm &mainForm = Start();
    mainForm.SetRecorderType(TesselZervaNr);
    answerBox = [](const QString &) { return IDOK; };
    Core().CurrentLogger.SeqNumber = 12;
    Core().RecorderOnLine = true;
    ConnectState().NothingToRetrieve = true;
    // The runner takes the place of a sequence start and sets the new number to 13. The earlier
    // runner goes back right after the command.
    const TSequenceStartRunner before = SetSequenceStartRunner([](QWidget *, QString &) {
        Sequences().NewSequenceNumber = 13;
        return true;
    });
    mainForm.MenuAction("RecorderStartNewMeasSeq")->trigger();
    SetSequenceStartRunner(before);
    // The start shows the new number, 13, and not the 12 set before.
    EXPECT_EQ(mainForm.PanelText(SequencePanel), "Meas.seq.no: 13");

    mainForm.MdiArea()->addSubWindow(new QLabel("report"))->show();
    mainForm.MenuAction("WindowCloseAll1")->trigger();
    // Closing all still shows 13, not the 12 of the current logger.
    EXPECT_EQ(mainForm.PanelText(SequencePanel), "Meas.seq.no: 13");
    Core().RecorderOnLine = false;
}

TEST_F(MainFormTest, ATextWindowOpensShowingItsLongestLineWithinTheWorkSpace)
{
    TMainForm &mainForm = Start();
    QDir().mkpath(DataFolder());
    // Writes a file of numbered lines, with the given text added to the middle one, lines / 2, and
    // CR LF after each.
    const auto write = [](const QString &name, int lines, const QString &line) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < lines; ++i)
            file.write((QStringLiteral("Line %1").arg(i) + (i == lines / 2 ? line : QString()) + "\r\n").toLatin1());
    };
    const QString report = QDir(DataFolder()).filePath("3C0057.RIT");
    write(report, 30, "\tCalibration range of the pressure sensor :\t\t0.00 - 300.00 dBar  (checked 13.12.26)");
    const QString wide = QDir(DataFolder()).filePath("3C0057.CIT");
    // 400 lines of 400 x's, too big for the work space in either direction.
    write(wide, 400, QString(400, u'x'));

    QMdiArea *area = mainForm.MdiArea();
    for (const QString &name : {report, wide}) {
        SCOPED_TRACE(name.toStdString());
        MainWindow().ShowTextFile(name, false);
        QCoreApplication::processEvents();
        QMdiSubWindow *window = area->subWindowList().back();
        auto *text = qobject_cast<TTableChild *>(window->widget());
        ASSERT_NE(text, nullptr);
        // Each text window lies wholly within the MDI viewport.
        EXPECT_TRUE(area->viewport()->rect().contains(window->geometry()));
        if (name == report) {
            // Every line whole: nothing to scroll to, either way.
            EXPECT_EQ(text->RichEdit1->horizontalScrollBar()->maximum(), 0);
            EXPECT_EQ(text->RichEdit1->verticalScrollBar()->maximum(), 0);
        } else {
            // Too big to show whole, the window fills the work space exactly.
            EXPECT_EQ(window->size(), area->viewport()->size());
        }
    }
}

TEST_F(MainFormTest, TheDockedGroupViewLeavesTheChartInsideWhatIsLeft)
{
    TMainForm &mainForm = Start();
    QMdiArea *area = mainForm.MdiArea();
    // Placed as a chart window is: nine tenths of the work space, centred.
    QMdiSubWindow *chart = area->addSubWindow(new QLabel("chart"));
    const QSize room = area->viewport()->size();
    // With a viewport of 800 by 600 this is at 40,30 and 720 by 540 in size.
    chart->setGeometry(QRect(QPoint(room.width() / 20, room.height() / 20), room * 9 / 10));
    chart->show();
    QMdiSubWindow *report = area->addSubWindow(new QLabel("report"));
    report->setGeometry(10, 10, 200, 100);
    report->show();

    auto *groupView = mainForm.findChild<QDockWidget *>("GroupPnl");
    ASSERT_NE(groupView, nullptr);
    // Showing the dock narrows the work space, which the ASSERT below confirms.
    groupView->show();
    QCoreApplication::processEvents();
    ASSERT_LT(area->viewport()->width(), room.width());
    EXPECT_TRUE(area->viewport()->rect().contains(chart->geometry()));
    // The chart only moved sideways to fit; its top stays at a twentieth of the old height.
    EXPECT_EQ(chart->y(), room.height() / 20);
    // A window inside already stays where it is.
    EXPECT_EQ(report->geometry(), QRect(10, 10, 200, 100));
}

TEST_F(MainFormTest, MessageBarHidesAndShowsTheStatusBar)
{
    TMainForm &mainForm = Start();
    QAction *messageBar = mainForm.MenuAction("SettingsMessageBar");
    // The message bar starts ticked with the status bar shown, and each trigger toggles the status
    // bar.
    EXPECT_TRUE(messageBar->isChecked());
    messageBar->trigger();
    EXPECT_FALSE(mainForm.statusBar()->isVisible());
    messageBar->trigger();
    EXPECT_TRUE(mainForm.statusBar()->isVisible());
}

// Takes the tables a chart would show.
class RecordingCharts : public IChartServices {
public:
    // Keeps each table and its points flag, and returns no window.
    IDataChartWindow *CreateDataChart(std::unique_ptr<TData> data, bool showPoints) override
    {
        tables.push_back(std::move(data));
        points.push_back(showPoints);
        return nullptr;
    }
    // Records each name asked for. It answers true once a table with that output file was taken,
    // so a second request finds the chart already open.
    bool ShowOpenDataChart(const QString &fileName) override
    {
        asked << fileName;
        for (const auto &table : tables)
            if (table->OutputFileName() == fileName)
                return true;
        return false;
    }
    std::vector<std::unique_ptr<TData>> tables;
    std::vector<bool> points;
    QStringList asked;
};

TEST_F(MainFormTest, DataTrendOpensTheMeasurementFileInAChart)
{
    auto owned = std::make_unique<RecordingCharts>();
    RecordingCharts &charts = *owned;
    auto before = SetChartServices(std::move(owned));
    TMainForm &mainForm = Start();
    const QString name = QDir(DataFolder()).filePath(QStringLiteral("12T1234.DAT"));
    QDir().mkpath(QFileInfo(name).path());
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A small DAT file: header lines starting with #, one series line and one data row.
        file.write("#2\tDate & Time:\t1\r\n#6\tDecimal point:\t1\r\n##\tSeries\t0\tT\tclRed\t0\tT\t2\r\n"
                   "1\t10.12.26 00:00:00\t1.50\r\n");
    }
    MainWindow().SetDataFileName(name);
    mainForm.MenuAction(QStringLiteral("ViewDATCurrent"))->trigger();
    ASSERT_EQ(charts.tables.size(), 1u);
    EXPECT_EQ(charts.tables[0]->OutputFileName(), name);
    EXPECT_EQ(charts.tables[0]->RowCount(), 1);
    // The data trend is drawn without points.
    EXPECT_FALSE(charts.points[0]);
    // Asked again, the chart already open comes forward: no second copy.
    mainForm.MenuAction(QStringLiteral("ViewDATCurrent"))->trigger();
    EXPECT_EQ(charts.tables.size(), 1u);
    // Both requests first asked whether a chart for the file was open.
    EXPECT_EQ(charts.asked, QStringList({name, name}));

    // A missing file is named, with what writes it, alone (no loading
    // window behind the box), and opens nothing.
    bool loadingShown = false;
    answerBox = [&loadingShown](const QString &) {
        loadingShown = loadingShown || (MF() && MF()->isVisible());
        return IDOK;
    };
    // With MakeTsdFile on, the TSD box has no "not ticked now" ending like the ROC box has.
    Core().MakeTsdFile = true;
    mainForm.MenuAction(QStringLiteral("ViewROCCurrent"))->trigger();
    mainForm.MenuAction(QStringLiteral("ViewTSDCurrent"))->trigger();
    mainForm.MenuAction(QStringLiteral("ViewDownloadDefinition"))->trigger();
    EXPECT_EQ(charts.tables.size(), 1u);
    ASSERT_GE(boxes.size(), 3u);
    // chopped(4) drops ".DAT", giving the base that each missing file's name is built from.
    const QString base = name.chopped(4);
    EXPECT_EQ(boxes[boxes.size() - 3].Text,
              base + ".ROC does not exist.\rA ROC file is written by File > Reconvert Data while \"Make ROC file "
                     "when converting DAD->DAT\" is ticked in Settings > ROC; it is not ticked now.");
    EXPECT_EQ(boxes[boxes.size() - 2].Text,
              base + ".TSD does not exist.\rA TSD file is written by File > Reconvert Data while \"Make TSD file "
                     "when converting DAD -> DAT\" is ticked in Settings > TSD.");
    EXPECT_EQ(boxes.back().Text,
              base + ".MDT does not exist.\rThe download definition is written when this program starts a "
                     "measurement sequence (Recorder > Start New Measurement Sequence); no start of this sequence "
                     "here wrote one.");
    // No other window was visible while a box was up.
    EXPECT_FALSE(loadingShown);
    form.reset();
    SetChartServices(std::move(before));
}

TEST_F(MainFormTest, OnlineFilesAreOfferedForTypesThatMeasureOnlineAndTheCurrentOneIsNamed)
{
    auto owned = std::make_unique<RecordingCharts>();
    auto before = SetChartServices(std::move(owned));
    TMainForm &mainForm = Start();
    QAction *online = mainForm.MenuAction(QStringLiteral("ViewOnline"));
    ASSERT_NE(online, nullptr);
    const struct {
        TLoggerType Type;
        bool Shown;
    } types[] = {{TesselSarvoFNr, true}, {TesselZervaNr, true}, {TesselHulmaRFNr, false}, {TesselHeartNr, false}};
    for (const auto &type : types) {
        Core().CurrentLogger.Model = type.Type;
        emit mainForm.Menu(QStringLiteral("View1"))->aboutToShow();
        EXPECT_EQ(online->isVisible(), type.Shown) << int(type.Type);
        EXPECT_EQ(online->isEnabled(), type.Shown) << int(type.Type);
    }

    // Before the main window knows a measurement, the connection's one is
    // the current measurement, as for the online window that writes it.
    answerBox = [](const QString &) { return IDOK; };
    Core().CurrentLogger.Model = TesselSarvoFNr;
    MainWindow().SetDataFileName(QString());
    const QString base = QDir(DataFolder()).filePath(QStringLiteral("5TslB57"));
    // With no data file name set, the connection's base name names the ONL file.
    Link().MeasurementBaseName = base;
    mainForm.MenuAction(QStringLiteral("ViewONLCurrent"))->trigger();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().Text, base + QStringLiteral(".ONL does not exist."));
    // With no measurement at all, the box says so instead of naming ".ONL".
    Link().MeasurementBaseName.clear();
    mainForm.MenuAction(QStringLiteral("ViewONLCurrent"))->trigger();
    EXPECT_EQ(boxes.back().Text, QStringLiteral("No measurement is current, so there is no .ONL file to show: "
                                                "connect a recorder or select a measurement (File > Select "
                                                "Measurement) first."));
    form.reset();
    SetChartServices(std::move(before));
}

TEST_F(MainFormTest, PreviousItemsOfferTheSequenceFoldersFiles)
{
    TMainForm &mainForm = Start();
    // Folder 12 below the data folder, matching the 12 at the start of the measurement's file
    // name.
    const QString folder = QDir(DataFolder()).filePath(QStringLiteral("12"));
    QDir().mkpath(folder);
    QFile copy(folder + QStringLiteral("/1-12T1234.CIT"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.close();
    MainWindow().SetDataPath(DataFolder());
    MainWindow().SetDataFileName(QDir(DataFolder()).filePath(QStringLiteral("12T1234.MID")));
    QStringList offered;
    // The sink takes the offered files and declines, so nothing is opened. It is cleared right
    // after the command.
    SetSelectPreviousSink([&offered](const TSelectPreviousDatState &state, QString &) {
        offered = state.Files;
        return false;
    });
    mainForm.MenuAction(QStringLiteral("MeasCITPrevious"))->trigger();
    SetSelectPreviousSink({});
    EXPECT_EQ(offered, QStringList{QStringLiteral("1-12T1234.CIT")});
    form.reset();
}

// Keeps the online run open until the test ends it.
class OnlineCharts : public IChartServices {
public:
    IDataChartWindow *CreateDataChart(std::unique_ptr<TData>, bool) override { return nullptr; }
    // Keeps the command and its end callback. The run stays open until the test calls end.
    bool StartOnlineMeasurement(TOnlineCommand command, std::function<void()> ended) override
    {
        commands.push_back(command);
        end = std::move(ended);
        return true;
    }
    std::vector<TOnlineCommand> commands;
    std::function<void()> end;
};

TEST_F(MainFormTest, OnlineCommandsHoldTheLinkAndTheRecorderMenuUntilTheRunEnds)
{
    auto owned = std::make_unique<OnlineCharts>();
    OnlineCharts &charts = *owned;
    auto before = SetChartServices(std::move(owned));
    TMainForm &mainForm = Start();
    // MeasOnline starts a measurement run, which holds the link and disables the Recorder menu.
    mainForm.MenuAction(QStringLiteral("MeasOnline"))->trigger();
    ASSERT_EQ(charts.commands, std::vector<TOnlineCommand>{TOnlineCommand::Measurement});
    EXPECT_TRUE(Shell().OnlineRunning);
    EXPECT_FALSE(mainForm.Menu(QStringLiteral("Recorder1"))->isEnabled());
    mainForm.MenuAction(QStringLiteral("Command11"))->trigger();
    EXPECT_EQ(charts.commands.size(), 1u) << "refused while a run holds the link";

    // Every command elsewhere that talks to the recorder waits too: a wizard
    // asked for by its shortcut before the menu was opened does nothing, and
    // the opened Wizards menu shows them disabled.
    int connects = 0;
    // Counts connects. None may come while the run holds the link.
    WizardOperations().ConnectRecorder = [&connects](int) {
        ++connects;
        return false;
    };
    mainForm.MenuAction(QStringLiteral("Wizard_QuickRetrieveandRestartRecorder"))->trigger();
    mainForm.MenuAction(QStringLiteral("Wizard_StartRecorder"))->trigger();
    EXPECT_EQ(connects, 0) << "a wizard connected while a run held the link";
    QMenu *wizards = mainForm.Menu(QStringLiteral("Wizards1"));
    emit wizards->aboutToShow();
    // WizardLinkItems names the wizard items that talk to the recorder.
    for (const std::string_view name : WizardLinkItems)
        EXPECT_FALSE(mainForm.MenuAction(QString::fromLatin1(name.data(), qsizetype(name.size())))->isEnabled())
            << name;
    emit wizards->aboutToHide();

    // Calling the end callback frees the link and the Recorder menu.
    charts.end();
    EXPECT_FALSE(Shell().OnlineRunning);
    EXPECT_TRUE(mainForm.Menu(QStringLiteral("Recorder1"))->isEnabled());
    emit wizards->aboutToShow();
    // Each shown for the type answers again (a hidden item is disabled too).
    for (const std::string_view name : WizardLinkItems) {
        const QAction *item = mainForm.MenuAction(QString::fromLatin1(name.data(), qsizetype(name.size())));
        EXPECT_EQ(item->isEnabled(), item->isVisible()) << name;
    }
    EXPECT_TRUE(mainForm.MenuAction(QStringLiteral("Wizard_StartRecorder"))->isEnabled());
    emit wizards->aboutToHide();
    mainForm.MenuAction(QStringLiteral("Wizard_QuickRetrieveandRestartRecorder"))->trigger();
    // The same shortcut now connects once.
    EXPECT_EQ(connects, 1) << "the wizard runs again once the link is free";
    mainForm.MenuAction(QStringLiteral("Command21"))->trigger();
    ASSERT_EQ(charts.commands.size(), 2u);
    // A second command starts once the first run has ended.
    EXPECT_EQ(charts.commands.back(), TOnlineCommand::Command2);
    charts.end();
    form.reset();
    SetChartServices(std::move(before));
}

TEST_F(MainFormTest, LineErrorsDuringAnOnlineRunAreShown)
{
    auto owned = std::make_unique<OnlineCharts>();
    OnlineCharts &charts = *owned;
    auto before = SetChartServices(std::move(owned));
    Start();
    Link().ComPortNumber = QString::fromLatin1(FakePortPath);
    // The counts start from zero. Each read below raises the overrun count by one.
    port->SetLineErrorCounts(SerialLineErrorCounts{0, 0});
    ASSERT_TRUE(OpenRecorderPort(Core().CurrentLogger.GetLoggerType()));
    // The driver counts an overrun while the run reads from the recorder.
    const auto readWithAnOverrun = [this] {
        const SerialLineErrorCounts counts = *port->LineErrorCounts();
        port->SetLineErrorCounts(SerialLineErrorCounts{counts.Overrun + 1, counts.BufferOverrun});
        port->QueueInbound({0x55});
        std::uint8_t byte = 0;
        // A one-byte read through the link. The box, if any, comes from this read.
        ComForm().ReadBytes(std::span(&byte, 1));
    };
    boxes.clear();
    form->MenuAction(QStringLiteral("Command11"))->trigger();
    ASSERT_EQ(charts.commands.size(), 1u);
    readWithAnOverrun();
    ASSERT_EQ(boxes.size(), 1u);
    // While the run holds the link, the overrun is shown in its own box.
    EXPECT_EQ(boxes[0].Text, QStringLiteral("An overrun has occured"));
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Communication device error"));

    charts.end();
    boxes.clear();
    readWithAnOverrun();
    EXPECT_TRUE(boxes.empty()) << "reported only while the run holds the link";
    // The port closes before the form goes.
    CloseRecorderPort();
    form.reset();
    SetChartServices(std::move(before));
}

} // namespace

namespace {

TEST_F(MainFormTest, WizardsMenuRunsItsWizardsAndSetsItsItemsWhenItOpens)
{
    TMainForm &mainForm = Start();
    for (const char *name : {"SimpleWizard1", "Wizard_StartRecorder", "Wizard_RetrieveandViewData",
                             "Wizard_QuickRetrieveandRestartRecorder", "Wizard_ComBoxConnection", "WizardTelemetry"})
        EXPECT_TRUE(mainForm.MenuAction(name)->isEnabled()) << name;
    ASSERT_NE(mainForm.findChild<QWidget *>("WizardPnl"), nullptr);
    EXPECT_EQ(WizardHandlerForm(), mainForm.findChild<TWizardHandlerForm *>());
    EXPECT_FALSE(WizardPicture(QStringLiteral("start.png")).isNull());

    Core().RecorderOnLine = true;
    // Wizards1Click relabels the items for an on-line recorder and hides the directory conversion.
    mainForm.Wizards1Click();
    EXPECT_EQ(mainForm.MenuAction("SimpleWizard1")->text(), "Recorder Wizard");
    EXPECT_EQ(mainForm.MenuAction("Wizard_ComBoxConnection")->text(), "ComBox Connection");
    EXPECT_FALSE(mainForm.MenuAction("Wizard_ConvertAllFilesInDirectory")->isVisible());
    Core().RecorderOnLine = false;
    mainForm.Wizards1Click();
    EXPECT_EQ(mainForm.MenuAction("SimpleWizard1")->text(), "Connection Wizard");

    // A wizard run from its item shows its steps in the panel and connects
    // in the wizards' mode; a failed connect ends it at its step.
    answerBox = [](const QString &) { return IDOK; };
    // The type choice is answered with 1 and the connect is made to fail, so the wizard stops at
    // its connect step.
    WizardOperations().SelectNewRecorderType = [](int) -> std::uint8_t { return 1; };
    ASSERT_TRUE(WizardOperations().ConnectRecorder);
    int connectMode = 0;
    WizardOperations().ConnectRecorder = [&connectMode](int mode) {
        connectMode = mode;
        return false;
    };
    mainForm.MenuAction("Wizard_StartRecorder")->trigger();
    auto *panel = mainForm.findChild<TWizardHandlerForm *>();
    // The panel lists the wizard's six steps under its title.
    ASSERT_EQ(panel->StepLabels().size(), 6);
    EXPECT_EQ(panel->TitleLbl->text(), "Start Recorder");
    // The connect got WizardMode.
    EXPECT_EQ(connectMode, WizardMode);
}

} // namespace

namespace {

// Both wizards of their own hang on their items, insert and connect as the
// other wizards do, and the battery wizard writes through the sleep command.
TEST_F(MainFormTest, ConstantsAndBatteryWizardsRunFromTheirItems)
{
    answerBox = [](const QString &) { return IDOK; };
    TMainForm &mainForm = Start();
    const TStepWizards &wizards = StepWizards();
    ASSERT_TRUE(wizards.NewConstants);
    ASSERT_TRUE(wizards.BatteryLife);
    const TWizardHandler &constants = *wizards.NewConstants;
    const TWizardHandler &battery = *wizards.BatteryLife;
    EXPECT_EQ(constants.MenuItem(), mainForm.MenuAction("InsertNewConstants"));
    EXPECT_EQ(battery.MenuItem(), mainForm.MenuAction("Wizard_ChangeBatteryLife"));
    EXPECT_TRUE(battery.MenuItem()->isEnabled());
    EXPECT_EQ(constants.Title(), "Insert New Calibration Constants");
    EXPECT_EQ(battery.Title(), "Change Battery Life");
    QStringList captions;
    for (int i = 0; i < constants.GetStepCount(); ++i)
        captions.append(constants.GetStepCaption(i));
    EXPECT_EQ(captions, (QStringList{"Vostrel orvi Type", "Cable Connection", "Connection", "RID + NTC -> RBN",
                                     "RBN -> Recorder"}));
    captions.clear();
    for (int i = 0; i < battery.GetStepCount(); ++i)
        captions.append(battery.GetStepCaption(i));
    EXPECT_EQ(captions, (QStringList{"Recorder Type", "Insert Recorder", "Connection", "Set New Battery Life",
                                     "Write Battery Life To Recorder", "Repeat Wizard"}));

    std::vector<int> connectModes;
    WizardOperations().ConnectRecorder = [&connectModes](int mode) {
        connectModes.push_back(mode);
        return true;
    };
    Core().RecorderOnLine = true;
    // Steps 1 and 2 of each wizard return 1, and each connects once in WizardMode.
    for (const TWizardHandler *wizard : {&constants, &battery}) {
        EXPECT_EQ(wizard->Step(1)(nullptr, WizardMode), 1);
        EXPECT_EQ(wizard->Step(2)(nullptr, WizardMode), 1);
    }
    EXPECT_EQ(connectModes, (std::vector<int>{WizardMode, WizardMode}));

    std::vector<TSleepModeRequest> requests;
    // Only the first sleep-mode request succeeds, so step 4 returns 1 and then 0.
    TSleepModeRunner before = SetSleepModeRunner([&requests](QWidget *, const TSleepModeRequest &request) {
        requests.push_back(request);
        return requests.size() == 1;
    });
    EXPECT_EQ(battery.Step(4)(nullptr, WizardMode), 1);
    EXPECT_EQ(battery.Step(4)(nullptr, WizardMode), 0);
    SetSleepModeRunner(std::move(before));
    // The first request as step 4 built it: no clock test, sequence registers kept, state value 1
    // and a battery update.
    TSleepModeRequest expected;
    expected.ClockTest = false;
    expected.KeepSequenceRegisters = true;
    expected.StateValue = 1;
    expected.UpdateBattery = true;
    // The fourth step chose nothing in this run.
    expected.BatteryFraction = 0;
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0], expected);
}

// The directory conversion opens each recorder and its latest measurement
// through the main window's own routines, quietly and without trend charts.
TEST_F(MainFormTest, TheDirectoryConversionOpensRecordersThroughTheMainWindow)
{
    answerBox = [](const QString &) { return IDOK; };
    TMainForm &mainForm = Start();
    // The files below carry this type's letters.
    const TLoggerType type = TesselHulmaNr;
    mainForm.SetRecorderType(type);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&dir](const QString &name, QByteArray bytes) {
        QFile file(dir.path() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // Recorder U0123 of the started type, with measurement 3 downloaded.
    QByteArray image(RegisterFileLengths(type).Current, '\0');
    image[1] = char(EpIdTypeCodes[0][type]);
    image[3] = char(123);
    // Registers 18-20 and 24-26: the dates of the sequence, 1 January 2026.
    for (const int r : {18, 19, 24, 25})
        image[r - 1] = 1;
    // Register r is at image[r - 1], so registers 20 and 26 are image[19] and image[25].
    image[19] = 26;
    image[25] = 26;
    write("U0123.RID", image);
    write("3U0123.MID", image);
    write("3U0123.DAD", QByteArray(64, '\0'));
    write("3U0123.DAB", QByteArray());
    // A recorder file that cannot be read stops there with its messages.
    write("U0124.RID", QByteArray());
    write("3U0124.MID", image);
    write("3U0124.DAD", QByteArray(64, '\0'));

    std::vector<std::pair<QString, int>> charts;
    const auto viewed = WizardOperations().ViewDataFile;
    // Records each chart asked for by its file name and kind.
    WizardOperations().ViewDataFile = [&charts](const QString &name, int kind) {
        charts.emplace_back(QFileInfo(name).fileName(), kind);
    };
    // The option that shows a data chart after a measurement is selected is on. The conversion
    // must not act on it and must leave it on.
    Core().ViewDatAfterSequenceSelection = true;
    boxes.clear();
    ConvertDirectoryOptions() = {dir.path(), true, false, true};
    EXPECT_EQ(ConvertFilesStep(nullptr, WizardMode), 1);
    WizardOperations().ViewDataFile = viewed;

    // These operations ran quietly: their names do not reach the event log.
    for (const char *operation : {"OpenRecorderFile", "SelectMeasurement", "FileReconvertDataExecute"})
        EXPECT_FALSE(EventLogText().contains(QLatin1String(operation))) << operation;
    // The readable recorder and its measurement are current after the run.
    EXPECT_EQ(Core().CurrentLogger.RecorderID, "U0123");
    EXPECT_EQ(MainWindow().DataFileName(), dir.path() + "/3U0123.MID");
    // Only the chart the step itself asks for; the option is back afterwards.
    ASSERT_EQ(charts.size(), 1U);
    EXPECT_EQ(charts[0], std::make_pair(QStringLiteral("3U0123.DAB"), 4));
    EXPECT_TRUE(Core().ViewDatAfterSequenceSelection);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].Text, "Unable to read from the RID file");
}

} // namespace

namespace {

TEST_F(MainFormTest, SettingsCommandsOfTheMainWindow)
{
    answerBox = [](const QString &) { return IDOK; };
    TMainForm &mainForm = Start();

    // Serial Ports while on-line only refuses.
    Core().RecorderOnLine = true;
    boxes.clear();
    mainForm.MenuAction("SettingsCommPortDefinition")->trigger();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].Text, "The recorder is on-line!\rBefore changing com ports the recorder must be off-line");

    // Directories waits for the recorder to go off-line; the USB types keep
    // their port settings to production mode.
    emit mainForm.Menu("Settings1")->aboutToShow();
    // Directories is disabled while on-line and enabled once off-line.
    EXPECT_FALSE(mainForm.MenuAction("SettingsDirectories")->isEnabled());
    Core().RecorderOnLine = false;
    // A type whose Communication item stays hidden outside production mode.
    Core().CurrentLogger.Model = VostrelCTDnr;
    emit mainForm.Menu("Settings1")->aboutToShow();
    EXPECT_TRUE(mainForm.MenuAction("SettingsDirectories")->isEnabled());
    EXPECT_FALSE(mainForm.MenuAction("Communication1")->isVisible());

    // A sonic data file of another kind joins the list, then is refused.
    boxes.clear();
    // The file joins the recent sonic list before its extension is checked, and the check then
    // refuses it.
    ViewSonicSoundDataFile(mainForm, "/data/3S1234.SSC");
    EXPECT_EQ(Shell().RecentSonicFiles.value(0), "/data/3S1234.SSC");
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].Text, "----------------------- Please try again --------------------");
    EXPECT_EQ(boxes[0].Caption, "Wrong file extension: .SSC");
}

} // namespace

namespace {

TEST_F(MainFormTest, UnitsOkSavesTheProgramSettingsAndCancelDoesNot)
{
    answerBox = [](const QString &) { return IDOK; };
    TMainForm &mainForm = Start();
    const QString file = ProgramSettingsFile(Core().CurrentLogger.GetLoggerType());

    // With false the dialog is left without OK, so its change to 4 is not saved.
    AnswerNextDialog<TUnitsDialog>([](TUnitsDialog &dialog) { dialog.ND->setValue(4); }, false);
    mainForm.MenuAction("SettingsPreferencesTemperatureFormat")->trigger();
    EXPECT_NE(IniFile(file).ReadInteger("Formats", "TD", -1), 4);

    AnswerNextDialog<TUnitsDialog>([](TUnitsDialog &dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Temperature Units");
        dialog.ND->setValue(4);
    });
    mainForm.MenuAction("SettingsPreferencesTemperatureFormat")->trigger();
    // With OK the new TD is saved to the type's settings file.
    EXPECT_EQ(IniFile(file).ReadInteger("Formats", "TD", -1), 4);
}

} // namespace

namespace {

TEST_F(MainFormTest, AClosedLinkOffersConnectAndTheRecorderTypeAgain)
{
    TMainForm &mainForm = Start();
    const QStringList names{"RecorderConnectAndGetID", "FileNewRecorderType", "SelectRecorder1"};
    // Turns the three items off, so the enabling done by LinkClosed can be seen.
    const auto disable = [&] {
        for (const QString &name : names)
            mainForm.MenuAction(name)->setEnabled(false);
    };

    disable();
    // Called on the window's thread, LinkClosed changes the items at once.
    TLogger::LinkClosed();
    for (const QString &name : names)
        EXPECT_TRUE(mainForm.MenuAction(name)->isEnabled()) << name.toStdString();

    // From a worker the items change once the window's loop turns.
    disable();
    std::thread([] { TLogger::LinkClosed(); }).join();
    QCoreApplication::processEvents();
    for (const QString &name : names)
        EXPECT_TRUE(mainForm.MenuAction(name)->isEnabled()) << name.toStdString();

    // Building the data file format settings logs nothing "not available".
    BuildDataFileFormatSettings();
    EXPECT_FALSE(EventLogText().contains("not available")) << EventLogText().toStdString();
}

} // namespace
