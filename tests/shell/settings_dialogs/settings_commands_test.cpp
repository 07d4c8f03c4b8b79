/*
 * Tests the serial-port command and the preferences menu. SettingsCommPortDefinition does all its
 * work through the TPortCommandActions callbacks. The fixture's callbacks only append a line to a
 * log, so each test checks the exact order of asking, saving, closing, panel text, waits, powering
 * and the link indicator, with no real port or delay. PreferencesMenuItems is checked for which of
 * its two items are shown for each recorder type, on-line state, firmware and edition.
 */
#include "shell/settings_dialogs/settings_commands.h"

#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "shell_test_support.h"
#include "support/logger_type_number.h"

using namespace pelagon;
using namespace pelagon::test;

namespace {

using test::Type;

class SerialPortsCommandTest : public ShellTest {
protected:
    // Every action recorded in order, as one line each.
    TPortCommandActions Recording(bool ok, bool powered, const QString &port)
    {
        TPortCommandActions actions;
        // Returning false stands for a cancelled question and leaves the out-parameters untouched.
        // Otherwise the powered flag and port name given to Recording are handed back.
        actions.Ask = [this, ok, powered, port](bool &p, QString &name) {
            log.append(QStringLiteral("ask"));
            if (!ok)
                return false;
            p = powered;
            name = port;
            return true;
        };
        actions.SetPowerPanel = [this](const QString &text) { log.append(QStringLiteral("panel '%1'").arg(text)); };
        actions.Wait = [this](int ms) { log.append(QStringLiteral("wait %1").arg(ms)); };
        actions.PowerOn = [this] {
            log.append(QStringLiteral("power on"));
            return true;
        };
        actions.ClosePort = [this] { log.append(QStringLiteral("close")); };
        actions.Save = [this] { log.append(QStringLiteral("save")); };
        actions.ShowLinkIndicator = [this] { log.append(QStringLiteral("indicator")); };
        return actions;
    }

    // A new fixture object is made for each test, so the log starts empty in each one.
    QStringList log;
};

TEST_F(SerialPortsCommandTest, WhileOnLineOnlyRefuses)
{
    Core().RecorderOnLine = true;
    Link().ComPortNumber = "/dev/ttyS0";
    SettingsCommPortDefinition(Recording(true, true, "/dev/ttyS1"));
    // While the recorder is on-line, not even the question is asked. The only effect is one
    // message box with an empty caption, and the port setting is unchanged.
    EXPECT_TRUE(log.isEmpty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "The recorder is on-line!\rBefore changing com ports the recorder must be off-line");
    EXPECT_EQ(boxes[0].Caption, "");
    EXPECT_EQ(Link().ComPortNumber, "/dev/ttyS0");
}

TEST_F(SerialPortsCommandTest, APortChangeIsAnnouncedBeforePoweringIt)
{
    Link().ComPortNumber = "/dev/ttyS0";
    SettingsCommPortDefinition(Recording(true, true, "/dev/ttyS1"));
    EXPECT_EQ(Link().ComPortNumber, "/dev/ttyS1");
    // The new port is saved before anything else. Then four panel patterns are shown, each
    // followed by a 100 ms wait through the Wait action, before the port is powered and the
    // indicator shown.
    EXPECT_EQ(log, (QStringList{"ask", "save", "panel '**   '", "wait 100", "panel '   **'", "wait 100",
                                "panel '*****'", "wait 100", "panel '     '", "wait 100", "power on", "indicator"}));
}

TEST_F(SerialPortsCommandTest, UnpoweredChoiceClosesThePort)
{
    Link().ComPortNumber = "/dev/ttyS0";
    Link().PortPowered = true;
    SettingsCommPortDefinition(Recording(true, false, "/dev/ttyS0"));
    // Keeping the same port without power: after saving, the port is closed and the panel cleared,
    // with no animation and no waits.
    EXPECT_EQ(log, (QStringList{"ask", "save", "close", "panel '     '", "indicator"}));
}

TEST_F(SerialPortsCommandTest, CancelPowersThePortAgainWhenItWas)
{
    Link().ComPortNumber = "/dev/ttyS0";
    Link().PortPowered = true;
    SettingsCommPortDefinition(Recording(false, false, "/dev/ttyS1"));
    // A cancel on a port that was powered powers it on again and keeps the old port name.
    EXPECT_EQ(log, (QStringList{"ask", "power on", "indicator"}));
    EXPECT_EQ(Link().ComPortNumber, "/dev/ttyS0");

    log.clear();
    Link().PortPowered = false;
    SettingsCommPortDefinition(Recording(false, false, "/dev/ttyS1"));
    // When the port was not powered, a cancel only asks and then shows the indicator.
    EXPECT_EQ(log, (QStringList{"ask", "indicator"}));
}

// One row: the inputs to PreferencesMenuItems and whether item 0 and item 1 are expected to be
// shown.
struct PreferencesCase {
    int Type;
    bool OnLine;
    std::uint8_t Firmware;
    std::uint8_t Edition;
    bool BattCalc;
    bool Pasteurisation;
};

TEST(PreferencesMenu, ItemsFollowTheRecorder)
{
    // As traced in the rows: type 5 shows item 0 only off-line, and type 16 shows it with firmware
    // 6 but not with 5 or 7. Item 1 is shown only in the type 2 row with edition 2.
    const PreferencesCase cases[]{
        {7, true, 1, 3, true, false},  {23, true, 1, 3, true, false}, {5, true, 1, 3, false, false},
        {5, false, 1, 3, true, false}, {16, false, 5, 3, false, false}, {16, false, 7, 3, false, false},
        {16, false, 6, 3, true, false}, {2, false, 1, 2, true, true},  {2, false, 1, 3, true, false},
        {1, false, 1, 3, false, false},
    };
    for (const PreferencesCase &c : cases) {
        const auto items = PreferencesMenuItems(Type(c.Type), c.OnLine, c.Firmware, c.Edition);
        // All rows expect exactly two items, so indexing them is valid once this passes.
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].Shown, c.BattCalc) << c.Type << " on-line " << c.OnLine;
        EXPECT_EQ(items[1].Shown, c.Pasteurisation) << c.Type << " edition " << int(c.Edition);
    }
}

} // namespace
