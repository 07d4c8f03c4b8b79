#include "charts/widgets/online_window.h"

#include "charts/online/online_window_logic.h"
#include "charts/online/online_window_run.h"
#include "conversion/state/conversion_state.h"
#include "core/test_application.h"
#include "link/connect/connect_sequence.h"
#include "link/link_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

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
        FreeOnlineWindowForms();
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

// Escape, or the window's close button, while the run goes ends the run as
// "Quit" does: the window never hides with the run going on unseen.
TEST_F(OnlineWindowFormTest, EscapeOrClosingWhileItRunsEndsTheRunAsQuitDoes)
{
    TRecorderSim recorder(TesselSarvoFNr, 57);
    ConnectSim(recorder);
    Recorder(TesselSarvoFNr);
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "close");
        TOnLMeasForm &form = OnlineWindowForm(TOnlineWindowKind::Temperature);
        bool asked = false;
        bool quitByTest = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (asked || form.M()->toPlainText().isEmpty() || !form.Run())
                return;
            asked = true;
            if (escape) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&form, &press);
            } else {
                form.close();
            }
        });
        user.start(5);
        // Only a run that went on regardless reaches this: it is quit here
        // so the test ends, and fails.
        QTimer hang;
        hang.setSingleShot(true);
        QObject::connect(&hang, &QTimer::timeout, [&] {
            quitByTest = true;
            form.CancelBtn()->click();
        });
        hang.start(60000);
        const TOnlineWindowResult result = StartOnlineWindow(TesselSarvoFNr);
        EXPECT_TRUE(asked);
        EXPECT_FALSE(quitByTest) << "the run went on after the window was told to go";
        EXPECT_TRUE(result.Succeeded);
        EXPECT_TRUE(QFile::exists(result.OnlineFile));
        form.Clbut()->click();
    }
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

TEST_F(OnlineWindowFormTest, ATypeWithAFrameHasNoWindow)
{
    EXPECT_FALSE(StartOnlineWindow(TesselHulmaNr).Started);
}

} // namespace
} // namespace pelagon
