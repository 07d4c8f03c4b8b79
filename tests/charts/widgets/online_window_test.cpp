#include "charts/widgets/online_window.h"

#include "charts/online/online_window_logic.h"
#include "charts/online/online_window_run.h"
#include "conversion/state/conversion_state.h"
#include "core/test_application.h"
#include "core/widgets/message_box_qt.h"
#include "gated_window_recorder.h"
#include "online_file.h"
#include "link/connect/connect_sequence.h"
#include "link/link_fixture.h"
#include "platform/write_fault.h"
#include "support/hang_deadline.h"
#include "support/hang_watch.h"
#include "support/scoped_title.h"
#include "support/told_once.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <chrono>

namespace pelagon {
namespace {

using sim::TRecorderSim;

class OnlineWindowFormTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        ResetConversionState();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        ResetConversionState();
        LinkTest::TearDown();
    }

    // The recorder's folder and measurement file, as a connection leaves them.
    void Recorder(TLoggerType type)
    {
        UseType(type);
        OpenPort();
        Core().DataDirectory = dir.path();
        Core().CurrentLogger.RecorderID = QStringLiteral("TslB57");
        QDir().mkpath(RecorderFolderPath());
        MainWindow().SetDataFileName(RecorderFolderPath() + QStringLiteral("/1TslB57.MID"));
    }

    // What the window's exchange threw is told once, by the worker's guard:
    // a box under the program's title and the log, in the same words.
    static ::testing::AssertionResult ThrowToldOnce(const test::LoggedBoxes &logged)
    {
        return test::ToldOnceAsError(logged, QStringLiteral("register 45 is beyond the image (40 bytes)"),
                                     QStringLiteral("Pelagon 4.00"),
                                     QStringLiteral("Online measurement: register 45 is beyond the image (40 bytes)"));
    }

    // What the window frame's close button sends: the close event to the
    // window, spontaneous; true when the window went.
    static bool CloseByFrame(TOnLMeasForm &form)
    {
        QWindow *window = form.windowHandle();
        if (!window) {
            ADD_FAILURE() << "the window has no frame to close";
            return false;
        }
        QCloseEvent close;
        QApplication::sendEvent(window, &close);
        return close.isAccepted() && !form.isVisible();
    }

    test::ScopedWidgetApplication application;
    QTemporaryDir dir;
};

TEST_F(OnlineWindowFormTest, LayoutAndLabels)
{
    TOnLMeasForm &form = OnlineWindowForm(TOnlineWindowKind::CTD);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Online Measurements "));
    EXPECT_FALSE(form.isModal());
    EXPECT_EQ(form.M()->objectName(), QStringLiteral("M"));
    EXPECT_EQ(form.CancelBtn()->text(), QStringLiteral("Quit"));
    EXPECT_EQ(form.Clbut()->text(), QStringLiteral("Close"));
    EXPECT_NE(form.findChild<QLabel *>(), nullptr);
    Core().PressureUnits.Unit = 1;
    form.UpdateLabels();
    EXPECT_EQ(form.ValueLabels(),
              (QStringList{QStringLiteral("Temp(°C)"), QStringLiteral("Depth(m)"), QStringLiteral("Cond(PSU)")}));
    EXPECT_EQ(OnlineWindowForm(TOnlineWindowKind::ThreeD).windowTitle(), QStringLiteral("OnLMeas3DForm"));
    EXPECT_NE(dynamic_cast<TOnLMeas3DForm *>(&OnlineWindowForm(TOnlineWindowKind::ThreeD)), nullptr);
    EXPECT_NE(dynamic_cast<TVostrelCTDonlineForm *>(&OnlineWindowForm(TOnlineWindowKind::VostrelCTD)), nullptr);
}

// Each window opens wide enough that the widest reading line of its memo
// shows whole, without scrolling sideways.
TEST_F(OnlineWindowFormTest, EveryWindowShowsItsWidestReadingWhole)
{
    for (const TOnlineWindowKind kind :
         {TOnlineWindowKind::Temperature, TOnlineWindowKind::Load, TOnlineWindowKind::ThreeD, TOnlineWindowKind::TD,
          TOnlineWindowKind::Light, TOnlineWindowKind::VostrelCTD, TOnlineWindowKind::CTD}) {
        TOnLMeasForm &form = OnlineWindowForm(kind);
        form.show();
        form.AppendLines({WidestOnlineMemoLine(kind)});
        QApplication::processEvents();
        EXPECT_EQ(form.M()->horizontalScrollBar()->maximum(), 0)
            << static_cast<int>(kind) << " " << WidestOnlineMemoLine(kind).toStdString() << " in "
            << form.M()->viewport()->width();
        form.hide();
    }
}

TEST_F(OnlineWindowFormTest, ATemperatureRunUntilQuitTellsItsFile)
{
    TRecorderSim recorder(TesselSarvoFNr, 57);
    ConnectSim(recorder);
    Recorder(TesselSarvoFNr);
    // The main window, which the program's boxes belong to.
    QWidget mainWindow;
    mainWindow.show();
    SetMessageBoxOwner(&mainWindow);
    TOnLMeasForm &form = OnlineWindowForm(TOnlineWindowKind::Temperature);
    bool closeWhileRunning = true;
    const QWindow *ownerWhileRunning = nullptr;
    QTimer quit;
    QObject::connect(&quit, &QTimer::timeout, [&] {
        if (!form.M()->toPlainText().isEmpty() && form.Run()) {
            closeWhileRunning = form.Clbut()->isEnabled();
            ownerWhileRunning = form.windowHandle()->transientParent();
            form.CancelBtn()->click();
        }
    });
    quit.start(5);
    const TOnlineWindowResult result = StartOnlineWindow(TesselSarvoFNr);
    EXPECT_TRUE(result.Started);
    EXPECT_TRUE(result.Succeeded);
    EXPECT_FALSE(result.FileFailed);
    EXPECT_EQ(result.OnlineFile, RecorderFolderPath() + QStringLiteral("/1TslB57.ONL"));
    EXPECT_TRUE(QFile::exists(result.OnlineFile));
    EXPECT_FALSE(closeWhileRunning) << "Close waits for the run's end";
    EXPECT_TRUE(form.Clbut()->isEnabled());
    EXPECT_TRUE(form.isVisible()) << "the window stays open after Quit";
    // One of the main window's while it runs and after: the window system
    // keeps it above the main window, under the boxes opened after it.
    EXPECT_EQ(ownerWhileRunning, mainWindow.windowHandle());
    EXPECT_EQ(form.windowHandle()->transientParent(), mainWindow.windowHandle());
    form.Clbut()->click();
    EXPECT_FALSE(form.isVisible());
    SetMessageBoxOwner(nullptr);
}

// The run's file cannot be made: told once, with its name and the system's
// reason; the window is left as after any run, its Close offered.
TEST_F(OnlineWindowFormTest, AFileThatCannotBeMadeIsToldOnceAndNoLinkFault)
{
    Recorder(TesselSarvoFNr);
    MainWindow().SetDataFileName(dir.filePath(QStringLiteral("gone/1TslB57.MID")));
    const test::ScopedApplicationTitle title(QStringLiteral("Pelagon 4.00"));
    test::LoggedBoxes logged;
    TOnLMeasForm &form = OnlineWindowForm(TOnlineWindowKind::Temperature);
    const TOnlineWindowResult result = form.Execute(std::make_unique<test::GatedWindowRecorder>());
    EXPECT_TRUE(result.Started);
    EXPECT_FALSE(result.Succeeded);
    EXPECT_TRUE(result.FileFailed);
    const QString told = QStringLiteral("Cannot create file \"%1\": No such file or directory")
                             .arg(dir.filePath(QStringLiteral("gone/1TslB57.ONL")));
    EXPECT_TRUE(test::ToldOnceAsError(logged, told, QStringLiteral("Pelagon 4.00"),
                                      QStringLiteral("Pelagon 4.00: ") + told));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Clbut()->isEnabled());
    form.Clbut()->click();
}

// The disk fills in the middle of the second reading's row: told once with
// the system's reason, no link fault, and the file ends at the first row.
TEST_F(OnlineWindowFormTest, ARowTheDiskTookInPartIsToldWithItsReasonAndCutOff)
{
    Recorder(TesselSarvoFNr);
    const test::ScopedApplicationTitle title(QStringLiteral("Pelagon 4.00"));
    test::LoggedBoxes logged;
    TOnLMeasForm &form = OnlineWindowForm(TOnlineWindowKind::Temperature);
    TOnlineWindowResult result;
    {
        // The header is the file's first write, each row one more.
        const ScopedWriteFault full({QStringLiteral(".ONL"), 3, 7});
        result = form.Execute(std::make_unique<test::GatedWindowRecorder>());
    }
    EXPECT_TRUE(result.Started);
    EXPECT_FALSE(result.FileFailed) << "its files were made";
    EXPECT_TRUE(result.Succeeded) << "the last exchange was answered: no link fault, the chart of the rows follows";
    const QString online = RecorderFolderPath() + QStringLiteral("/1TslB57.ONL");
    const QString told = QStringLiteral("Cannot write file \"%1\": No space left on device").arg(online);
    EXPECT_TRUE(test::ToldOnceAsError(logged, told, QStringLiteral("Pelagon 4.00"),
                                      QStringLiteral("Pelagon 4.00: ") + told));
    QFile file(online);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().endsWith("\r\n"));
    const QStringList rows = test::OnlineFileRows(online);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("    1\t"))) << rows[0].toStdString();
    EXPECT_TRUE(form.Clbut()->isEnabled());
    form.Clbut()->click();
}

// While the run goes Close is greyed: Esc ends the run as Quit does and
// the window stays with its readings; after the run Esc closes it as Close
// does.
TEST_F(OnlineWindowFormTest, EscWhileTheRunGoesEndsItAsQuitDoes)
{
    TRecorderSim recorder(TesselSarvoFNr, 57);
    ConnectSim(recorder);
    Recorder(TesselSarvoFNr);
    TOnLMeasForm &form = OnlineWindowForm(TOnlineWindowKind::Temperature);
    const auto escape = [&form] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&form, &press);
    };
    bool pressed = false;
    bool shownAfterEsc = false;
    bool cancelledByTest = false;
    QElapsedTimer sincePressed;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!form.Run())
            return;
        if (!pressed && !form.M()->toPlainText().isEmpty()) {
            pressed = true;
            escape();
            shownAfterEsc = form.isVisible();
            sincePressed.start();
        } else if (pressed && !cancelledByTest && sincePressed.elapsed() > test::HangDeadlineMs) {
            // Only a run that Esc did not end gets here: the test ends it,
            // and fails by that.
            cancelledByTest = true;
            form.CancelBtn()->click();
        }
    });
    user.start(5);
    const TOnlineWindowResult result = StartOnlineWindow(TesselSarvoFNr);
    user.stop();
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(shownAfterEsc);
    EXPECT_FALSE(cancelledByTest) << "Esc did not end the run: the test's Cancel did";
    EXPECT_TRUE(result.Succeeded);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Clbut()->isEnabled());
    escape();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(OnlineWindowFormTest, BeforeTheMainWindowKnowsAMeasurementTheConnectionsOneIsUsed)
{
    TRecorderSim recorder(TesselSarvoFNr, 57);
    ConnectSim(recorder);
    Recorder(TesselSarvoFNr);
    MainWindow().SetDataFileName(QString());
    Link().MeasurementBaseName = RecorderFolderPath() + QStringLiteral("/5TslB57");
    TOnLMeasForm &form = OnlineWindowForm(TOnlineWindowKind::Temperature);
    QTimer quit;
    QObject::connect(&quit, &QTimer::timeout, [&] {
        if (form.Run())
            form.CancelBtn()->click();
    });
    quit.start(1);
    const TOnlineWindowResult result = StartOnlineWindow(TesselSarvoFNr);
    EXPECT_TRUE(result.Succeeded) << "quit before the first poll: nothing failed";
    EXPECT_EQ(result.OnlineFile, RecorderFolderPath() + QStringLiteral("/5TslB57.ONL"));
    EXPECT_TRUE(QFile::exists(result.OnlineFile));
}

// The run's exchange throws: the run ends as after a failed exchange, Close
// is offered and the window's close is honoured.
TEST_F(OnlineWindowFormTest, AnExchangeThatThrowsEndsTheRunAndTheWindowCloses)
{
    Recorder(TesselSarvoFNr);
    const test::ScopedApplicationTitle title(QStringLiteral("Pelagon 4.00"));
    test::LoggedBoxes logged;
    auto exchange = std::make_unique<test::GatedWindowRecorder>();
    exchange->PollThrows = true;
    TOnLMeasForm &form = OnlineWindowForm(TOnlineWindowKind::Temperature);
    TOnlineWindowResult result;
    {
        const test::THangWatch watch(test::HangDeadline, "the window's run went on after its exchange threw");
        result = form.Execute(std::move(exchange));
    }
    EXPECT_TRUE(result.Started);
    EXPECT_FALSE(result.Succeeded);
    EXPECT_FALSE(result.EndedByExit);
    EXPECT_EQ(form.M()->toPlainText(), QStringLiteral("1\tCom. Fault."));
    EXPECT_TRUE(ThrowToldOnce(logged));
    EXPECT_TRUE(form.Clbut()->isEnabled());
    EXPECT_TRUE(form.isVisible()) << "a run that ended by itself leaves the window open";
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
}

// A window never run, or whose run is over, goes at the first close by its
// frame.
TEST_F(OnlineWindowFormTest, ACloseByTheFrameWithNoRunGoesAtOnce)
{
    Recorder(TesselSarvoFNr);
    TOnLMeasForm &form = OnlineWindowForm(TOnlineWindowKind::Temperature);
    form.show();
    EXPECT_TRUE(CloseByFrame(form));
    EXPECT_FALSE(form.isVisible());
}

// Closing the window by its frame while it runs ends the run as Quit does,
// and the window goes with the run's end: the user closes once. An exchange
// under way is let finish first and its reading kept.
TEST_F(OnlineWindowFormTest, ACloseByTheFrameDuringTheRunEndsTheRunAndThenTheWindow)
{
    struct Case {
        const char *name;
        // The close comes while the recorder holds a poll open; else between
        // polls, once the first reading is shown.
        bool duringExchange;
        bool pollThrows;
        QString memo;
        // The readings' rows in the .ONL.
        int rows;
        bool succeeded;
    };
    const Case cases[] = {
        {"between polls", false, false, QStringLiteral("1\t\t  41,12"), 1, true},
        {"during an exchange", true, false, QStringLiteral("1\t\t  41,12"), 1, true},
        {"during an exchange that throws", true, true, QStringLiteral("1\tCom. Fault."), 0, false},
    };
    const test::ScopedApplicationTitle title(QStringLiteral("Pelagon 4.00"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recorder(TesselSarvoFNr);
        // 100 counts a degree: each poll's word 0x1010 reads 41.12 °C.
        Core().Calibration.Temperature = {};
        Core().Calibration.Temperature[1] = 0.01L;
        Core().TemperatureUnits = {0, 2};
        test::LoggedBoxes logged;
        auto exchange = std::make_unique<test::GatedWindowRecorder>();
        test::GatedWindowRecorder *recorder = exchange.get();
        recorder->PollThrows = c.pollThrows;
        if (c.duringExchange)
            recorder->Hold();
        TOnLMeasForm &form = OnlineWindowForm(TOnlineWindowKind::Temperature);
        int closes = 0;
        bool closedAtOnce = true;
        bool shownAfterClose = false;
        bool runningAfterClose = false;
        const auto closeOnce = [&] {
            if (closes > 0 || !form.Run())
                return;
            ++closes;
            closedAtOnce = CloseByFrame(form);
            shownAfterClose = form.isVisible();
            runningAfterClose = form.Run() && form.Run()->Running();
            recorder->Release();
        };
        // The memo's first line is shown as its reply is taken in; the run
        // waits for its next poll once that is done.
        const QMetaObject::Connection shown = QObject::connect(form.M(), &QTextEdit::textChanged, form.M(), [&] {
            if (!c.duringExchange && !form.M()->toPlainText().isEmpty())
                QTimer::singleShot(0, form.M(), closeOnce);
        });
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (c.duringExchange && recorder->InExchange)
                closeOnce();
        });
        user.start(1);
        TOnlineWindowResult result;
        {
            const test::THangWatch watch(test::HangDeadline, "the window's run went on after its close by the frame");
            result = form.Execute(std::move(exchange));
        }
        user.stop();
        QObject::disconnect(shown);
        ASSERT_EQ(closes, 1);
        EXPECT_FALSE(closedAtOnce) << "the window waits for the run's end";
        EXPECT_TRUE(shownAfterClose);
        EXPECT_EQ(runningAfterClose, c.duringExchange) << "an exchange under way is never cut";
        EXPECT_TRUE(result.Started);
        EXPECT_FALSE(result.EndedByExit);
        EXPECT_EQ(result.Succeeded, c.succeeded);
        // The run's recorder went with it: one reading, no later poll.
        EXPECT_EQ(form.M()->toPlainText(), c.memo);
        EXPECT_EQ(test::OnlineFileRows(result.OnlineFile).size(), c.rows);
        if (c.pollThrows)
            EXPECT_TRUE(ThrowToldOnce(logged));
        else
            EXPECT_TRUE(logged.Boxes().empty());
        EXPECT_FALSE(form.isVisible()) << "the window is still shown after the run its close ended";
        EXPECT_TRUE(form.Clbut()->isEnabled());
    }
}

// A close by the frame during one run is not carried to the next: that run,
// ended by Quit, leaves the window open.
TEST_F(OnlineWindowFormTest, ACloseByTheFrameHoldsForItsOwnRunOnly)
{
    Recorder(TesselSarvoFNr);
    TOnLMeasForm &form = OnlineWindowForm(TOnlineWindowKind::Temperature);
    for (const bool byFrame : {true, false}) {
        SCOPED_TRACE(byFrame ? "closed by the frame" : "ended by Quit");
        bool asked = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (asked || !form.Run())
                return;
            asked = true;
            if (byFrame)
                CloseByFrame(form);
            else
                form.CancelBtn()->click();
        });
        user.start(1);
        TOnlineWindowResult result;
        {
            const test::THangWatch watch(test::HangDeadline, "the window's run went on after its end was asked");
            result = form.Execute(std::make_unique<test::GatedWindowRecorder>());
        }
        ASSERT_TRUE(asked);
        EXPECT_TRUE(result.Succeeded);
        EXPECT_EQ(form.isVisible(), !byFrame);
    }
    form.hide();
}

// The program ends while the exchange that then throws runs: the end waits
// for that exchange only.
TEST_F(OnlineWindowFormTest, TheProgramsEndWaitsOnlyForTheExchangeThatThrows)
{
    Recorder(TesselSarvoFNr);
    const test::ScopedApplicationTitle title(QStringLiteral("Pelagon 4.00"));
    test::LoggedBoxes logged;
    auto exchange = std::make_unique<test::GatedWindowRecorder>();
    test::GatedWindowRecorder *recorder = exchange.get();
    recorder->PollThrows = true;
    recorder->Hold();
    TOnLMeasForm &form = OnlineWindowForm(TOnlineWindowKind::Temperature);
    bool ended = false;
    QTimer programEnd;
    QObject::connect(&programEnd, &QTimer::timeout, [&] {
        if (ended || !recorder->InExchange)
            return;
        ended = true;
        recorder->Release();
        EndOnlineWindows();
    });
    programEnd.start(1);
    TOnlineWindowResult result;
    {
        const test::THangWatch watch(test::HangDeadline,
                                     "the program's end waited on after the window's exchange threw");
        result = form.Execute(std::move(exchange));
    }
    programEnd.stop();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(result.EndedByExit);
    EXPECT_FALSE(result.Succeeded);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(ThrowToldOnce(logged));
}

TEST_F(OnlineWindowFormTest, ATypeWithAFrameHasNoWindow)
{
    EXPECT_FALSE(StartOnlineWindow(TesselHulmaNr).Started);
}

} // namespace
} // namespace pelagon
