#pragma once

// The states a user meets the main window's commands in, and the fixture that
// brings the program into one of them on the software recorder: the tables
// of commands (every_command_test.cpp) and the guard's walk
// (thrown_error_walk_test.cpp) share them.
#include "acceptance_fixture.h"

#include "core/services/chart_services.h"
#include "core/util/kelvara_utils.h"
#include "support/modal_watch.h"
#include "support/offscreen_screen.h"

#include <QDialog>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QRect>
#include <QRegularExpression>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pelagon::test {

// Online: connected, with an online measurement running.
enum class TMenuState { FirstStart, Connected, ConnectedHeartRate, Online, AfterRetrieval, AfterCloseAll };

struct TStateCase {
    std::string Name;
    TMenuState State;
    TLoggerType Type;
    bool ProductionMode = false;
};

// The case by its name, in test names and messages.
inline void PrintTo(const TStateCase &state, std::ostream *out)
{
    *out << state.Name;
}

// The states on the type the program starts as; then every type of the
// edition after a retrieval in production mode: a command only some types
// offer is tried with a current measurement of such a type.
inline std::vector<TStateCase> StateCases()
{
    std::vector<TStateCase> cases{
        {"FirstStart", TMenuState::FirstStart, TesselZervaNr},
        {"Connected", TMenuState::Connected, TesselZervaNr},
        {"ConnectedHeartRate", TMenuState::ConnectedHeartRate, TesselHeartNr},
        {"AfterRetrieval", TMenuState::AfterRetrieval, TesselZervaNr},
        {"AfterCloseAll", TMenuState::AfterCloseAll, TesselZervaNr},
    };
    for (const TLoggerType type : Edition3AllowedTypes)
        cases.push_back({"ProductionAfterRetrievalType" + std::to_string(TypeNumber(type)), TMenuState::AfterRetrieval,
                         type, true});
    return cases;
}

// A window as it came up: its title (else its class) and, for a top-level
// window, its frame once the program had placed it.
struct TShownWindow {
    QString Name;
    bool Dialog = false;
    std::optional<QRect> Frame;
};

// Records every window shown while it lives, and cancels each dialog that a
// user would have to answer as soon as it shows.
class TWindowWatch : public QObject {
public:
    explicit TWindowWatch(QWidget &mainWindow) : mainWindow_(mainWindow) { qApp->installEventFilter(this); }
    ~TWindowWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const bool child = qobject_cast<QMdiSubWindow *>(widget) != nullptr;
        if (widget == &mainWindow_ || (!child && !widget->isWindow()) || qobject_cast<QMenu *>(widget) ||
            widget->windowType() == Qt::ToolTip || widget->windowType() == Qt::Popup)
            return false;
        const QString name = widget->windowTitle().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                             : widget->windowTitle();
        const bool dialog = widget->windowType() == Qt::Dialog || qobject_cast<QDialog *>(widget);
        shown.append({name, dialog && !child, std::nullopt});
        if (child)
            return false;
        windows.append(widget);
        // Measured once shown and placed, then cancelled.
        QTimer::singleShot(0, widget, [watch = QPointer<TWindowWatch>(this), index = shown.size() - 1,
                                       window = QPointer<QWidget>(widget)] {
            if (!window || !window->isVisible())
                return;
            if (watch)
                watch->shown[index].Frame = window->frameGeometry();
            if (testing::ProgramWorkingWindow(*window))
                return;
            if (auto *dialog = qobject_cast<QDialog *>(window.data()))
                dialog->reject();
            else
                window->close();
        });
        return false;
    }

    // Closes what is still open of the windows shown.
    void CloseAll()
    {
        for (const QPointer<QWidget> &window : windows)
            if (window && window->isVisible()) {
                if (auto *dialog = qobject_cast<QDialog *>(window.data()))
                    dialog->reject();
                else
                    window->close();
            }
        windows.clear();
    }

    QList<TShownWindow> shown;
    QList<QPointer<QWidget>> windows;

private:
    QWidget &mainWindow_;
};

// The screen of a desktop, larger than the main window at its default size,
// with room below the main window's menu bar for the dialogs.
struct DesktopScreen {
    ScopedOffscreenScreen screen{1280, 1024};
};

// The program brought into a state of a case, with its commands at hand.
class CommandStatesTest : private DesktopScreen,
                          public AcceptanceTest,
                          public ::testing::WithParamInterface<TStateCase> {
protected:
    void TearDown() override
    {
        SetShellOpener(previousOpener_);
        served_.reset();
        AcceptanceTest::TearDown();
    }

    // The case's recorder on the software recorder, the pages the program
    // would open in a browser recorded, and the program in the case's state.
    void ServeAndEnterState(const TStateCase &state)
    {
        recorder_ = std::make_unique<sim::TRecorderSim>(state.Type, Serial);
        recorder_->UseRealisticMemory(sim::RealisticProfile(20));
        served_ = std::make_unique<testing::ServedRecorder>(*recorder_);
        ASSERT_TRUE(served_->Opened());
        previousOpener_ = SetShellOpener([this](const QUrl &url) {
            opened.append(url.toString());
            return true;
        });
        EnterState(state, *served_);
    }

    // Brings the program into the state of the case.
    void EnterState(const TStateCase &state, testing::ServedRecorder &served)
    {
        Start(state.Type, served.Path(), state.ProductionMode ? QByteArray("[Mode]\r\nM=38\r\n") : QByteArray());
        ASSERT_EQ(Core().CurrentLogger.GetLoggerType(), state.Type);
        ASSERT_EQ(Core().DebugMode, state.ProductionMode);
        // The retrieval is the user's own step.
        Core().AutoDataRetrieve = 1;
        Core().ViewDatAfterConversion = false;
        answerBox = RetrieveWhenOffered;
        if (state.State == TMenuState::FirstStart)
            return;
        ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
        ASSERT_TRUE(Core().RecorderOnLine);
        if (state.State == TMenuState::Connected || state.State == TMenuState::ConnectedHeartRate)
            return;
        if (state.State == TMenuState::Online) {
            ASSERT_TRUE(Choose("MeasOnline"));
            ASSERT_TRUE(Shell().OnlineRunning);
            return;
        }
        ASSERT_TRUE(Choose("RecorderRetrieveAndConvertData"));
        ASSERT_TRUE(QFileInfo::exists(Link().MeasurementBaseName + QStringLiteral(".DAT")));
        if (state.State == TMenuState::AfterCloseAll) {
            ASSERT_TRUE(Choose("WindowCloseAll1"));
        }
    }

    void OpenMenusAbove(QAction &action)
    {
        QList<QMenu *> menus;
        for (QObject *at = action.parent(); at; at = at->parent())
            if (auto *menu = qobject_cast<QMenu *>(at))
                menus.prepend(menu);
        for (QMenu *menu : menus)
            emit menu->aboutToShow();
    }

    static bool Reachable(const QAction &action)
    {
        if (!action.isVisible() || !action.isEnabled())
            return false;
        for (const QObject *at = action.parent(); at; at = at->parent())
            if (const auto *menu = qobject_cast<const QMenu *>(at))
                if (!menu->isEnabled() || !menu->menuAction()->isEnabled() || !menu->menuAction()->isVisible())
                    return false;
        return true;
    }

    // Every command of the menu bar, menu by menu (the window list excepted).
    QStringList AllCommands() const
    {
        QStringList names;
        std::function<void(QMenu &)> walk = [&](QMenu &menu) {
            emit menu.aboutToShow();
            for (QAction *action : menu.actions()) {
                if (action->isSeparator())
                    continue;
                if (action->menu()) {
                    walk(*action->menu());
                    continue;
                }
                if (!action->objectName().isEmpty())
                    names.append(action->objectName());
            }
        };
        for (QAction *top : form->menuBar()->actions())
            if (top->menu())
                walk(*top->menu());
        return names;
    }

    // The commands offered now, in menu order, with the ones that change the
    // state the others are tried in put last.
    QStringList OfferedCommands()
    {
        QStringList offered;
        for (const QString &name : AllCommands()) {
            QAction *action = form->MenuAction(name);
            if (!action)
                continue;
            OpenMenusAbove(*action);
            if (Reachable(*action))
                offered.append(name);
        }
        static const QStringList first{QStringLiteral("WindowClose1")};
        // An entry of a recent list opens a stored recorder or measurement
        // in place of the one of the state: it comes after the others.
        static const QRegularExpression recent(QStringLiteral("^L[FM][0-9]+$"));
        QStringList ordered;
        for (const QString &name : first)
            if (offered.contains(name))
                ordered.append(name);
        for (const QString &name : offered)
            if (!first.contains(name) && !Last().contains(name) && !recent.match(name).hasMatch())
                ordered.append(name);
        for (const QString &name : offered)
            if (recent.match(name).hasMatch())
                ordered.append(name);
        for (const QString &name : Last())
            if (offered.contains(name))
                ordered.append(name);
        return ordered;
    }

    // The commands that change the state the others are tried in; the
    // production tests leave the recorder tested and asleep, the flash
    // recorder's memory erased.
    static const QStringList &Last()
    {
        static const QStringList last{QStringLiteral("CloseAll1"), QStringLiteral("WindowCloseAll1"),
                                      QStringLiteral("RecorderRetrieveAndConvertData"),
                                      QStringLiteral("RecorderStartNewMeasSeq"), QStringLiteral("RecorderF12Test"),
                                      QStringLiteral("RecorderF8"),
                                      QStringLiteral("RecorderDisconnect1"),
                                      QStringLiteral("RecorderConnectAndGetID"), QStringLiteral("FileExit1")};
        return last;
    }

    QStringList opened;
    TShellOpener previousOpener_;
    std::unique_ptr<sim::TRecorderSim> recorder_;
    std::unique_ptr<testing::ServedRecorder> served_;
};

} // namespace pelagon::test
