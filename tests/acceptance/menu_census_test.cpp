// Every command of the main menu, counted in the states that decide what is
// offered: off line with no recorder, and on line with a recorder chosen,
// with production mode off and on. A command the menu marks as working must
// be wired to something; the counts go to the test output.
#include "acceptance_fixture.h"

#include "platform/utf8_text.h"
#include "support/menu_seam.h"

#include <QMenu>

#include <iostream>

namespace pelagon::test {
namespace {

int Receivers(const QAction &action)
{
    return SignalReceivers(action, SIGNAL(triggered(bool))) + SignalReceivers(action, SIGNAL(toggled(bool)));
}

struct TCensus {
    int Commands = 0;
    int Enabled = 0;
    QStringList Enabled_;
    QStringList Unwired; // working commands that do nothing
};

class MenuCensusTest : public AcceptanceTest, public ::testing::WithParamInterface<bool> {
protected:
    // Opens every menu so that its handlers set what it offers.
    void OpenEveryMenu()
    {
        for (QMenu *menu : form->findChildren<QMenu *>())
            emit menu->aboutToShow();
        QCoreApplication::processEvents();
    }

    // An action can be chosen when it and every menu above it are shown and enabled.
    static bool Reachable(const QAction *action)
    {
        for (const QObject *at = action; at; at = at->parent()) {
            if (const auto *a = qobject_cast<const QAction *>(at); a && (!a->isEnabled() || !a->isVisible()))
                return false;
            if (const auto *menu = qobject_cast<const QMenu *>(at)) {
                if (!menu->isEnabled() || !menu->menuAction()->isEnabled() || !menu->menuAction()->isVisible())
                    return false;
            }
        }
        return true;
    }

    TCensus Count(bool productionMode)
    {
        OpenEveryMenu();
        TCensus census;
        for (const TMenuRow &row : MainMenuRows()) {
            if (!IsMenuRowShown(row, BuildEdition, productionMode))
                continue;
            QStringList names;
            switch (row.Command) {
            case TMenuCommand::Frame:
            case TMenuCommand::Later:
                names.append(Utf8ToQString(row.Name));
                break;
            case TMenuCommand::CurrentPrevious:
                names.append(CurrentItemName(row));
                names.append(PreviousItemName(row));
                break;
            default:
                continue;
            }
            for (const QString &name : names) {
                QAction *action = form->MenuAction(name);
                if (!action)
                    continue;
                ++census.Commands;
                if (Reachable(action)) {
                    ++census.Enabled;
                    census.Enabled_.append(name);
                }
                if (row.Command == TMenuCommand::Frame && Receivers(*action) == 0)
                    census.Unwired.append(name);
            }
        }
        return census;
    }

    static void Print(const char *state, bool productionMode, const TCensus &census)
    {
        std::cout << "[ census   ] " << state << ", production mode " << (productionMode ? "on" : "off") << ": "
                  << census.Enabled << "/" << census.Commands << " commands enabled\n";
    }
};

TEST_P(MenuCensusTest, EveryWorkingCommandIsWiredAndTheRecorderCommandsFollowTheLink)
{
    const bool productionMode = GetParam();
    const TLoggerType type = TesselZervaNr;
    sim::TRecorderSim recorder(type, 57);
    recorder.UseRealisticMemory(sim::RealisticProfile(20));
    testing::ServedRecorder served(recorder);
    Start(type, served.Path(), productionMode ? QByteArray("[Mode]\r\nM=38\r\n") : QByteArray());
    ASSERT_EQ(Core().DebugMode, productionMode);
    Core().AutoDataRetrieve = 1;

    // The wiring probe itself sees a wired command as wired.
    ASSERT_GT(Receivers(*form->MenuAction("RecorderConnectAndGetID")), 0);

    const TCensus offLine = Count(productionMode);
    Print("off line, no recorder", productionMode, offLine);
    EXPECT_TRUE(offLine.Unwired.isEmpty()) << "working rows wired to nothing: "
                                           << offLine.Unwired.join(u' ').toStdString();
    EXPECT_TRUE(offLine.Enabled_.contains("RecorderConnectAndGetID"));
    EXPECT_TRUE(offLine.Enabled_.contains("FileNewRecorderType"));
    EXPECT_FALSE(offLine.Enabled_.contains("RecorderDisconnect1"));

    ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
    ASSERT_TRUE(Core().RecorderOnLine);
    const TCensus onLine = Count(productionMode);
    Print("on line, recorder chosen", productionMode, onLine);
    EXPECT_TRUE(onLine.Unwired.isEmpty()) << "working rows wired to nothing: "
                                          << onLine.Unwired.join(u' ').toStdString();
    for (const char *name : {"RecorderConnectAndGetID", "RecorderRetrieveAndConvertData", "RecorderStartNewMeasSeq",
                             "RecorderDisconnect1", "MeasOnline", "IDI1", "ViewRCI", "Lastmeasurementsettings1"})
        EXPECT_TRUE(onLine.Enabled_.contains(QString::fromLatin1(name))) << name << " is not offered on line";
    if (productionMode) {
        for (const char *name : {"RecorderF12Test", "RecorderF8"})
            EXPECT_TRUE(onLine.Enabled_.contains(QString::fromLatin1(name))) << name;
    }
    // Working commands offered in neither state: each waits on a state
    // this census does not set up (a child window, a group, a file chosen).
    QStringList neverOffered;
    for (const TMenuRow &row : MainMenuRows()) {
        const QString name = Utf8ToQString(row.Name);
        if (row.Command == TMenuCommand::Frame && IsMenuRowShown(row, BuildEdition, productionMode) &&
            !offLine.Enabled_.contains(name) && !onLine.Enabled_.contains(name))
            neverOffered.append(name);
    }
    std::cout << "[ census   ] working but offered in neither state: " << neverOffered.join(u' ').toStdString()
              << "\n";
    // On line the recorder type stays.
    EXPECT_FALSE(onLine.Enabled_.contains("FileNewRecorderType"));
}

INSTANTIATE_TEST_SUITE_P(ProductionMode, MenuCensusTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "On" : "Off");
                         });

} // namespace
} // namespace pelagon::test
