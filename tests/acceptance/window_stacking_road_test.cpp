// Where the program's windows lie as a user meets them under a window
// manager (openbox, on a screen of the test's own): whatever the program
// opens while its online window runs (its boxes, the windows of its menus)
// comes above that window with the focus and can be answered; the online
// window stays above the main window while it runs and after; a file the run
// cannot make is told once, over it, and leaves the link up; the about
// window opens centred on the main window wherever the manager put it.
#include "acceptance_fixture.h"

#include "charts/widgets/online_window.h"
#include "core/widgets/progress_window.h"
#include "shell/about_form.h"
#include "shell/main_frame_state.h"
#include "support/full_disk.h"
#include "support/managed_screen.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QWindow>

#include <algorithm>
#include <map>
#include <memory>

namespace pelagon::test {
namespace {

// A window the program opened, as the manager showed it once it made it the
// active window (or as it lay when the wait for that ended).
struct TOpened {
    QString Title;
    QString Text; // a box's text
    TStacking Stacking;
    std::uint32_t Window = 0;
    bool Active = false;
    // The stacking as the failure names it, read while the window was up.
    std::string Seen;
};

// The screen comes first: the road's application shows on it.
struct TScreenFirst {
    TManagedScreen screen;
};

// The window the road's own steps work in, which the user's loop leaves
// alone.
const QString LeftToTheRoad = QStringLiteral("OnLMeasForm");

class ManagedScreenRoadTest : protected TScreenFirst, public AcceptanceTest {
protected:
    void SetUp() override
    {
        AcceptanceTest::SetUp();
        ASSERT_TRUE(screen.Error().isEmpty()) << screen.Error().toStdString();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // The road's own user answers each window the program opens (below).
        application.watch().SetAnswered([](const QWidget &) { return true; });
        answerer.setInterval(20);
        QObject::connect(&answerer, &QTimer::timeout, [this] { AnswerNewWindows(); });
    }
    void TearDown() override
    {
        answerer.stop();
        AcceptanceTest::TearDown();
    }

    static std::uint32_t Window(const QWidget &widget) { return TManagedScreen::WindowOf(widget); }

    // The stacking, with the windows named, for a failure.
    static std::string Seen(const TStacking &stacking) { return TManagedScreen::Describe(stacking).toStdString(); }

    // Waits until the manager lists both windows, lower under upper;
    // fails naming what it saw.
    ::testing::AssertionResult Above(const QWidget &upper, const QWidget &lower)
    {
        TStacking stacking;
        const ::testing::AssertionResult above = RunUntil(
            [&] {
                stacking = TManagedScreen::Stacking();
                const auto up = stacking.Place(Window(upper));
                const auto down = stacking.Place(Window(lower));
                return up && down && *up > *down;
            },
            "the one window above the other");
        if (above)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << '"' << upper.windowTitle().toStdString() << "\" is not above \""
                                             << lower.windowTitle().toStdString()
                                             << "\"; the manager's stacking, bottom to top: " << Seen(stacking);
    }

    // Windows shown now, which the user's loop leaves alone.
    void KnowShownWindows()
    {
        known.clear();
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible())
                known.append(widget);
    }

    // The user's loop: each window shown since KnowShownWindows is looked at
    // once the manager made it the active window, then answered (a box by
    // its default button, a dialog by Cancel, any other closed).
    void AnswerNewWindows()
    {
        if (answering)
            return;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible() || known.contains(widget) || widget->windowType() == Qt::Popup ||
                widget->windowType() == Qt::ToolTip || widget->objectName() == LeftToTheRoad)
                continue;
            const TStacking stacking = TManagedScreen::Stacking();
            const std::uint32_t window = Window(*widget);
            QElapsedTimer &since = firstSeen[widget];
            if (!since.isValid())
                since.start();
            const bool active = stacking.Place(window) && stacking.Active == window;
            if (!active && since.elapsed() < HangDeadlineMs)
                continue;
            TOpened shown{widget->windowTitle(), {}, stacking, window, active, Seen(stacking)};
            // Told now: the waits for the windows after it would together
            // outlast the watch's idle limit before the test could tell it.
            if (!active)
                ADD_FAILURE() << NeverActive(shown);
            if (auto *box = qobject_cast<QMessageBox *>(widget))
                shown.Text = box->text();
            opened.push_back(shown);
            known.append(widget);
            answering = true;
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->defaultButton())
                box->defaultButton()->click();
            else if (auto *dialog = qobject_cast<QDialog *>(widget))
                dialog->reject();
            else
                widget->close();
            answering = false;
            return;
        }
    }

    // The failure of a window the manager did not make the active one
    // within the wait's deadline.
    static std::string NeverActive(const TOpened &shown)
    {
        return '"' + shown.Title.toStdString() + "\" did not become the active window within " +
               std::to_string(HangDeadlineMs / 1000) + " s; the manager's stacking, bottom to top: " + shown.Seen;
    }

    // Fails unless the window lay above every one of below and had the focus
    // when the manager showed it.
    static ::testing::AssertionResult OnTopAndActive(const TOpened &shown, std::initializer_list<const QWidget *> below)
    {
        if (!shown.Active)
            return ::testing::AssertionFailure() << NeverActive(shown);
        const std::size_t place = *shown.Stacking.Place(shown.Window);
        for (const QWidget *window : below) {
            const auto under = shown.Stacking.Place(Window(*window));
            if (!under || *under > place)
                return ::testing::AssertionFailure()
                       << '"' << shown.Title.toStdString() << "\" opened under \""
                       << window->windowTitle().toStdString() << "\"; the manager's stacking, bottom to top: "
                       << shown.Seen;
        }
        return ::testing::AssertionSuccess();
    }

    // The recorder connected through the menus, its boxes answered by the
    // test; from then on the program's boxes reach the screen.
    void ConnectSarvo()
    {
        recorder = std::make_unique<sim::TRecorderSim>(TesselSarvoFNr, Serial);
        served = std::make_unique<testing::ServedRecorder>(*recorder);
        ASSERT_FALSE(served->Path().isEmpty());
        Start(TesselSarvoFNr, served->Path());
        Core().AutoDataRetrieve = 1;
        ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
        ASSERT_TRUE(Core().RecorderOnLine);
        KnowShownWindows();
        SetMessageSink({});
        answerer.start();
    }

    // The online window's readings so far.
    static int Readings(const QWidget &window)
    {
        const QString text = window.findChild<QTextEdit *>(QStringLiteral("M"))->toPlainText();
        return text.isEmpty() ? 0 : static_cast<int>(text.count(u'\n')) + 1;
    }

    QTimer answerer;
    bool answering = false;
    QList<QPointer<QWidget>> known;
    std::map<QWidget *, QElapsedTimer> firstSeen;
    std::vector<TOpened> opened;
    std::unique_ptr<sim::TRecorderSim> recorder;
    std::unique_ptr<testing::ServedRecorder> served;
};

class WindowStackingRoadTest : public ManagedScreenRoadTest {};

// Help > User Manual, Check for Updates, Settings > Options, Edit > New
// Measurement Seq. Def., Help > Submit Ticket and About while the online
// window runs: each comes above it, active, and is answered; the run then
// ends by Quit, by Esc and by the frame's close, and the window kept with its
// readings stays above the main window.
TEST_F(WindowStackingRoadTest, WhatOpensDuringTheOnlineRunComesAboveItAndTheWindowStaysAboveTheMainWindow)
{
    ConnectSarvo();
    TMainForm &mainForm = *form;
    const std::vector<const char *> commands{"UserManual1", "CheckforUpdates1", "Update1",
                                             "SetStartTime1", "ZipSend1",         "AboutItem"};
    std::map<std::string, std::vector<TOpened>> byCommand;
    QPointer<QWidget> online;
    ::testing::AssertionResult readingsWentOn = ::testing::AssertionFailure();
    const auto acted = std::make_shared<bool>(false);
    WhenWindow(LeftToTheRoad, [&, acted](QWidget &window) {
        if (*acted)
            return true;
        if (Readings(window) < 1)
            return false;
        *acted = true;
        online = &window;
        // The user's commands run after this step, as clicks in the menus.
        QTimer::singleShot(0, [&] {
            for (const char *command : commands) {
                KnowShownWindows();
                const std::size_t before = opened.size();
                if (std::string_view(command) == "AboutItem")
                    PelagonAboutForm()->AboutItem->trigger();
                else
                    EXPECT_TRUE(Choose(command));
                EXPECT_TRUE(RunUntil([&] { return opened.size() > before; }, std::string(command) + "'s window"));
                byCommand[command].assign(opened.begin() + static_cast<std::ptrdiff_t>(before), opened.end());
            }
            // The boxes answered, the run went on meanwhile and Quit ends it.
            const int readings = Readings(*online);
            readingsWentOn = RunUntil([&] { return Readings(*online) > readings; }, "a reading after the boxes");
            online->findChild<QPushButton *>(QStringLiteral("CancelBtn"))->click();
        });
        return true;
    });
    ASSERT_TRUE(Choose("MeasOnline"));
    ASSERT_TRUE(online) << "the online window never showed a reading; windows opened: " << opened.size()
                        << (opened.empty() ? std::string() : " " + opened.front().Title.toStdString() + ": " +
                                                                  opened.front().Text.toStdString());

    // What each opened first: its title, and a box's text as it begins.
    const std::map<std::string, std::pair<QString, QString>> expected{
        {"UserManual1", {QString(), QStringLiteral("The help file TslTD.pdf was not found in\n")}},
        {"CheckforUpdates1", {QStringLiteral("Pelagon"), QStringLiteral("No update server is set")}},
        {"Update1", {QStringLiteral("Settings"), QString()}},
        {"SetStartTime1", {QStringLiteral("Interval Definition"), QString()}},
        {"ZipSend1", {QStringLiteral("Submit Ticket"), QString()}},
        {"AboutItem", {QStringLiteral("About"), QString()}},
    };
    for (const char *command : commands) {
        SCOPED_TRACE(command);
        const std::vector<TOpened> &shown = byCommand[command];
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front().Title, expected.at(command).first);
        EXPECT_TRUE(shown.front().Text.startsWith(expected.at(command).second)) << shown.front().Text.toStdString();
        for (const TOpened &window : shown)
            EXPECT_TRUE(OnTopAndActive(window, {&mainForm, online.data()}));
    }
    EXPECT_TRUE(readingsWentOn);
    // After Quit: the readings stay in sight above the main window, where the
    // chart of the run's file opened.
    EXPECT_TRUE(online->isVisible());
    EXPECT_TRUE(online->findChild<QPushButton *>(QStringLiteral("Clbut"))->isEnabled());
    EXPECT_TRUE(Above(*online, mainForm)) << "after Quit";
    EXPECT_TRUE(ChildTitles().filter(QStringLiteral(".ONL")).size() == 1) << ChildTitles().join(u'|').toStdString();

    // Esc ends the next run; the window stays, above the main window.
    const auto escaped = std::make_shared<bool>(false);
    WhenWindow(LeftToTheRoad, [escaped](QWidget &window) {
        if (*escaped || Readings(window) < 1)
            return *escaped;
        *escaped = true;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&window, &press);
        return true;
    });
    KnowShownWindows();
    ASSERT_TRUE(Choose("MeasOnline"));
    EXPECT_TRUE(*escaped);
    EXPECT_TRUE(online->isVisible());
    EXPECT_TRUE(Above(*online, mainForm)) << "after Esc";

    // The frame's close during a run ends it, and the window goes.
    const auto closed = std::make_shared<bool>(false);
    WhenWindow(LeftToTheRoad, [closed](QWidget &window) {
        if (*closed || Readings(window) < 1)
            return *closed;
        *closed = true;
        TManagedScreen::CloseByFrame(window);
        return true;
    });
    KnowShownWindows();
    ASSERT_TRUE(Choose("MeasOnline"));
    EXPECT_TRUE(*closed);
    EXPECT_FALSE(online->isVisible());
    EXPECT_TRUE(Core().RecorderOnLine);
}

// The online run's file cannot be made (the recorder's folder is full): one
// box over the online window names the file and the system's reason; no
// link fault is told and the recorder stays on-line.
TEST_F(WindowStackingRoadTest, AFileTheOnlineRunCannotMakeIsOneBoxOverItAndTheRecorderStaysOnLine)
{
    ConnectSarvo();
    TMainForm &mainForm = *form;
    const QString folder = RecorderFolderPath();
    ScopedTmpfs full(folder, 64 * 1024);
    if (!full.Mounted())
        GTEST_SKIP() << full.SkipReason();
    ASSERT_TRUE(full.Fill());

    KnowShownWindows();
    ASSERT_TRUE(Choose("MeasOnline"));
    TOnLMeasForm &online = OnlineWindowForm(TOnlineWindowKind::Temperature);
    ASSERT_TRUE(RunUntil([&] { return !opened.empty(); }, "the box that tells the file"));
    ASSERT_EQ(opened.size(), 1u) << "another box: " << opened.back().Title.toStdString() << ": "
                                 << opened.back().Text.toStdString();
    EXPECT_EQ(opened[0].Title, QStringLiteral("Pelagon 1.00"));
    EXPECT_EQ(opened[0].Text,
              QStringLiteral("Cannot write file \"%1/12B0057.ONL\": No space left on device").arg(folder));
    EXPECT_TRUE(OnTopAndActive(opened[0], {&mainForm, &online}));
    EXPECT_TRUE(EventLogText().contains(
        QStringLiteral("Pelagon 1.00: Cannot write file \"%1/12B0057.ONL\": No space left on device").arg(folder)));

    // The link is as it was: on-line, and the recorder's commands offered.
    EXPECT_TRUE(Core().RecorderOnLine);
    EXPECT_EQ(mainForm.PanelText(PowerPanel), QStringLiteral("On-line"));
    emit mainForm.Menu(QStringLiteral("Recorder1"))->aboutToShow();
    EXPECT_TRUE(mainForm.MenuAction("MeasOnline")->isEnabled());
    EXPECT_TRUE(mainForm.MenuAction("RecorderDisconnect1")->isEnabled());
    // The window as after any run: its Close offered, above the main window.
    EXPECT_TRUE(online.isVisible());
    EXPECT_TRUE(online.Clbut()->isEnabled());
    EXPECT_TRUE(Above(online, mainForm));
}

// The "Please Wait !" window, shown while the program works, stays above the
// main window when a box opens meanwhile, under the box.
TEST_F(WindowStackingRoadTest, TheProgressWindowStaysAboveTheMainWindowUnderABoxOpenedMeanwhile)
{
    TMainForm &mainForm = Start(TesselSarvoFNr, QString());
    SetMessageSink({});
    TMF &progress = *MF();
    progress.ShowConverting();
    ASSERT_TRUE(Above(progress, mainForm)) << "as it shows";
    KnowShownWindows();
    answerer.start();
    ShowKelvaraMessage(QStringLiteral("There are 3 measurements outside calibration range"), QStringLiteral("Pelagon"),
                       MB_OK | MB_ICONINFORMATION);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(OnTopAndActive(opened[0], {&mainForm, &progress}));
    EXPECT_TRUE(progress.isVisible());
    EXPECT_TRUE(Above(progress, mainForm)) << "once the box is answered";
    progress.CloseWindow();
}

// The screen's own reading: the manager's stacking as it changes, a window
// that stays above all, and the active window.
class ManagedScreenTest : public ::testing::Test {
protected:
    TManagedScreen screen;
    ScopedWidgetApplication application;
};

TEST_F(ManagedScreenTest, TheStackingIsTheManagersBottomToTop)
{
    ASSERT_TRUE(screen.Error().isEmpty()) << screen.Error().toStdString();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QWidget first;
    first.setWindowTitle(QStringLiteral("first"));
    QWidget second;
    second.setWindowTitle(QStringLiteral("second"));
    TStacking stacking;
    const auto order = [&](std::vector<const QWidget *> bottomToTop, const QWidget *active) {
        return ::testing::AssertionResult(testing::RunUntil(
            [&] {
                stacking = TManagedScreen::Stacking();
                std::vector<std::uint32_t> wanted;
                for (const QWidget *window : bottomToTop)
                    wanted.push_back(TManagedScreen::WindowOf(*window));
                return stacking.BottomToTop == wanted && stacking.Active == TManagedScreen::WindowOf(*active);
            },
            "the stacking wanted"));
    };
    first.show();
    EXPECT_TRUE(order({&first}, &first)) << TManagedScreen::Describe(stacking).toStdString();
    second.show();
    EXPECT_TRUE(order({&first, &second}, &second)) << TManagedScreen::Describe(stacking).toStdString();
    first.raise();
    first.activateWindow();
    EXPECT_TRUE(order({&second, &first}, &first)) << TManagedScreen::Describe(stacking).toStdString();
    // A window that stays above all is listed above one raised after it.
    QWidget above;
    above.setWindowTitle(QStringLiteral("above"));
    above.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    above.show();
    EXPECT_TRUE(order({&second, &first, &above}, &above)) << TManagedScreen::Describe(stacking).toStdString();
    first.raise();
    first.activateWindow();
    EXPECT_TRUE(order({&second, &first, &above}, &first)) << TManagedScreen::Describe(stacking).toStdString();
    EXPECT_EQ(TManagedScreen::Describe(stacking), QStringLiteral("\"second\", *\"first\", \"above\""));
    // The frame's close reaches the window through the manager.
    TManagedScreen::CloseByFrame(first);
    EXPECT_TRUE(testing::RunUntil([&] { return !first.isVisible(); }, "the manager's close"));
}

class AboutPlacementRoadTest : public ManagedScreenRoadTest {};

// The splash at start-up and Help > About open centred on the main window
// where the manager placed it, and where the user moved it since.
TEST_F(AboutPlacementRoadTest, TheAboutWindowOpensCentredOnTheMainWindowWhereverItLies)
{
    qunsetenv(NoSplashVariable);
    KnowShownWindows();
    TMainForm &mainForm = Start(TesselSarvoFNr, QString());
    TAboutForm *about = PelagonAboutForm();
    ASSERT_TRUE(about);
    // A window's frame as the window system has it now.
    const auto frameOf = [](const QWidget &window) {
        return window.geometry().marginsAdded(window.windowHandle() ? window.windowHandle()->frameMargins()
                                                                    : QMargins());
    };
    const auto centred = [&] {
        const QPoint main = frameOf(mainForm).center();
        const QPoint window = frameOf(*about).center();
        return std::abs(main.x() - window.x()) <= 1 && std::abs(main.y() - window.y()) <= 1;
    };
    const auto where = [&] {
        const auto text = [](const QRect &r) {
            return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
        };
        return "the about window at " + text(frameOf(*about)) + ", the main window at " + text(frameOf(mainForm));
    };
    // The splash, once the manager placed the main window and framed both.
    // Its own two seconds may be over first on a busy machine: it is held,
    // or shown again, until then.
    about->Timer1->stop();
    if (!about->isVisible())
        about->show();
    ASSERT_TRUE(RunUntil(
        [&] {
            const TStacking stacking = TManagedScreen::Stacking();
            return stacking.Place(Window(mainForm)) && stacking.Place(Window(*about)) && centred();
        },
        "the splash managed and centred"))
        << where();
    EXPECT_TRUE(Above(*about, mainForm));
    about->close();

    // The user moves the main window; Help > About opens centred on it.
    const QPoint movedTo(41, 37);
    mainForm.move(movedTo);
    ASSERT_TRUE(RunUntil([&] { return frameOf(mainForm).topLeft() == movedTo; }, "the manager's move"))
        << where();
    bool centredWhenShown = false;
    std::string shownAt;
    WhenWindow(QStringLiteral("About"), [&](QWidget &window) {
        EXPECT_TRUE(RunUntil([&] { return TManagedScreen::Stacking().Active == Window(window) && centred(); },
                             "Help > About active and centred"))
            << where();
        centredWhenShown = centred();
        shownAt = where();
        static_cast<QDialog &>(window).accept();
        return true;
    });
    PelagonAboutForm()->AboutItem->trigger();
    EXPECT_TRUE(centredWhenShown) << shownAt;
}

} // namespace
} // namespace pelagon::test
