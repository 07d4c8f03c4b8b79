#include "charts/widgets/online_window.h"

#include "charts/online/online_window_logic.h"
#include "charts/online/online_window_run.h"
#include "conversion/state/conversion_state.h"
#include "core/test_application.h"
#include "gated_window_recorder.h"
#include "link/connect/connect_sequence.h"
#include "link/link_fixture.h"
#include "support/hang_deadline.h"
#include "support/hang_watch.h"
#include "support/scoped_title.h"
#include "support/told_once.h"

#include <QApplication>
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

    test::ScopedWidgetApplication application;
    QTemporaryDir dir;
};

TEST_F(OnlineWindowFormTest, LayoutAndLabels)
{
    TOnLMeasForm &form = OnlineWindowForm(TOnlineWindowKind::CTD);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Online Measurements "));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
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
    TOnLMeasForm &form = OnlineWindowForm(TOnlineWindowKind::Temperature);
    bool closeWhileRunning = true;
    bool onTopWhileRunning = false;
    QTimer quit;
    QObject::connect(&quit, &QTimer::timeout, [&] {
        if (!form.M()->toPlainText().isEmpty() && form.Run()) {
            closeWhileRunning = form.Clbut()->isEnabled();
            onTopWhileRunning = form.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            form.CancelBtn()->click();
        }
    });
    quit.start(5);
    const TOnlineWindowResult result = StartOnlineWindow(TesselSarvoFNr);
    EXPECT_TRUE(result.Started);
    EXPECT_TRUE(result.Succeeded);
    EXPECT_EQ(result.OnlineFile, RecorderFolderPath() + QStringLiteral("/1TslB57.ONL"));
    EXPECT_TRUE(QFile::exists(result.OnlineFile));
    EXPECT_FALSE(closeWhileRunning) << "Close waits for the run's end";
    EXPECT_TRUE(form.Clbut()->isEnabled());
    EXPECT_TRUE(form.isVisible()) << "the window stays open after Quit";
    // Above everything while it runs; after Quit the chart of its file,
    // opened next, is not hidden behind it.
    EXPECT_TRUE(onTopWhileRunning);
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    form.Clbut()->click();
    EXPECT_FALSE(form.isVisible());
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
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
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
