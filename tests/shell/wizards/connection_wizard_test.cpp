/*
 * Tests the connection wizard. TConnectionTiles keeps one tile per com port, each with a scanner
 * running, and one tile per USB device. TForm1 shows the tiles on its Connect page, polls the port
 * list on a timer, follows USB plugging, and on Next connects through WizardOperations and
 * switches to the recorder page. RecorderInfoOf turns recorder values into status texts, and
 * RestartWithSameInterval proposes a start time. The fixture feeds the form through
 * TConnectionWizardProviders: port listings come from the ports vector, scanners run over
 * FakeScanPort scripts keyed by device path, and USB devices come from a fake lister and watcher.
 * Tests drive form methods such as Timer1Timer directly, or wait on scanner threads with RunUntil.
 */
#include "shell/wizards/connection/connection_wizard_form.h"
#include "shell/wizards/connection/connection_wizard_state.h"

#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/test_application.h"
#include "scan_port_fake.h"
#include "sequences/dialogs/nms_framework.h"
#include "support/fake_usb_devices.h"
#include "support/run_until.h"
#include "wizard_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <map>

namespace pelagon::test {
namespace {

// Written into the link settings by SetUp. Only plugged devices with this vendor and product get a
// tile; the device plugged with another vendor id does not.
constexpr std::uint16_t Vendor = 0x04D8;
constexpr std::uint16_t Product = 0x000A;

class ConnectionWizardTest : public WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        Link().UsbVendorId = Vendor;
        Link().UsbProductId = Product;
    }

    // Scanners over scripted ports, one script per device path.
    TScannerFactory Scanners()
    {
        // Each port path gets a scanner whose port reads scripts[path]. operator[] creates a
        // default script, echoing at 4800, for a path the test did not set up. The scanner is
        // started at once, so each tile scans on its own thread.
        return [this](const QString &path) {
            auto scanner = std::make_unique<TComScanner>(std::make_unique<FakeScanPort>(scripts[path]));
            scanner->SettleMs = 0;
            scanner->IdleMs = 1;
            scanner->Start();
            return scanner;
        };
    }

    TConnectionWizardProviders Providers()
    {
        TConnectionWizardProviders providers;
        // Counts each listing so a test can tell whether the window polled the ports.
        providers.Ports = [this] {
            ++portListings;
            return ports;
        };
        providers.Scanners = Scanners();
        providers.Usb = usb.Lister();
        providers.Watch = usb.Watcher();
        return providers;
    }

    // Lets the wizard run until the scan of ttyUSB0 has come to state.
    static pelagon::testing::TWaited UsbScanCameTo(TConnectionTiles &tiles, TScanState state, const char *awaited)
    {
        // The ttyUSB0 tile must exist before this is called, since its scanner is read directly.
        return pelagon::testing::RunUntil([&] { return tiles.FindCom("/dev/ttyUSB0")->Scanner->State() == state; },
                                          awaited);
    }

    // Whether the window's port list is polled now: a timer of the poll's
    // interval that runs.
    static bool PortPollRunning(const QWidget &form)
    {
        // The poll timer is recognised only by being active with an interval of PortPollMs.
        const QList<QTimer *> timers = form.findChildren<QTimer *>();
        return std::any_of(timers.begin(), timers.end(),
                           [](const QTimer *timer) { return timer->isActive() && timer->interval() == PortPollMs; });
    }

    // A std::map keeps each script at a fixed address while paths are added, which the references
    // held by FakeScanPort need.
    std::map<QString, ScanScript> scripts;
    std::vector<TSerialPortEntry> ports;
    // How often the window listed the ports.
    int portListings = 0;
    FakeUsbDevices usb;
};

TEST_F(ConnectionWizardTest, ComTilesAreNamedByTheirPortAndStayWhenThePortGoes)
{
    EXPECT_EQ(ComTileCaption({"/dev/ttyUSB0", true}), QStringLiteral("ttyUSB0 (USB)"));
    EXPECT_EQ(ComTileCaption({"/dev/ttyS1", false}), QStringLiteral("ttyS1"));

    scripts["/dev/ttyS0"].EchoRate = 0;
    scripts["/dev/ttyUSB0"].EchoRate = 4800;
    TConnectionTiles tiles(Scanners());
    // RefreshComTiles returns true only when tiles were added; a second identical list returns
    // false.
    EXPECT_TRUE(tiles.RefreshComTiles({{"/dev/ttyS0", false}, {"/dev/ttyUSB0", true}}));
    EXPECT_FALSE(tiles.RefreshComTiles({{"/dev/ttyS0", false}, {"/dev/ttyUSB0", true}}));
    ASSERT_EQ(tiles.ComTiles().size(), 2u);
    EXPECT_EQ(tiles.StatusText(), QString::fromLatin1(ConnectBoxText));

    // The green one is the box; the other stays maroon.
    ASSERT_TRUE(UsbScanCameTo(tiles, TScanState::Found, "the box found on ttyUSB0"));
    // Tick copies each scanner's state into its tile's Ready flag.
    tiles.Tick();
    EXPECT_TRUE(tiles.FindCom("/dev/ttyUSB0")->Ready);
    EXPECT_FALSE(tiles.FindCom("/dev/ttyS0")->Ready);
    EXPECT_EQ(tiles.StatusText(), QStringLiteral("Select the green com port"));

    // The adapter unplugged: its tile stays, maroon after its port error.
    scripts["/dev/ttyUSB0"].Vanished = true;
    // Leaving ttyUSB0 out of the list removes no tile, so nothing changes and the result is false.
    // Its scanner then meets the vanished script.
    EXPECT_FALSE(tiles.RefreshComTiles({{"/dev/ttyS0", false}}));
    EXPECT_EQ(tiles.ComTiles().size(), 2u);
    ASSERT_TRUE(UsbScanCameTo(tiles, TScanState::PortError, "the port error of ttyUSB0"));
    tiles.Tick();
    EXPECT_FALSE(tiles.AnyReady());

    tiles.Select({TConnectionTiles::TKind::Com, "/dev/ttyS0"});
    // Removing the selected tile also drops the selection, so Next is disabled.
    tiles.RemoveCom("/dev/ttyS0");
    EXPECT_FALSE(tiles.NextEnabled());
    EXPECT_EQ(tiles.ComTiles().size(), 1u);
}

TEST_F(ConnectionWizardTest, TheSettingsPortIsListedWhenItsDeviceExistsAndTheSystemLeavesItOut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString device = dir.filePath(QStringLiteral("pty-recorder"));
    QFile file(device);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Counts the list entries equal to a path, so 1 means the settings port is listed exactly
    // once.
    const auto count = [](const QString &path) {
        const auto ports = ListSystemSerialPorts();
        return std::count_if(ports.begin(), ports.end(), [&](const TSerialPortEntry &p) { return p.DevicePath == path; });
    };
    // A temporary file serves as the device of the settings port. A path to a file that does not
    // exist, or a relative path, is not added.
    Link().ComPortNumber = device;
    EXPECT_EQ(count(device), 1);
    Link().ComPortNumber = dir.filePath(QStringLiteral("gone"));
    EXPECT_EQ(count(Link().ComPortNumber), 0);
    Link().ComPortNumber = QStringLiteral("relative");
    EXPECT_EQ(count(QStringLiteral("relative")), 0);
}

TEST_F(ConnectionWizardTest, UsbTilesFollowTheDeviceListByReleaseNumber)
{
    TConnectionTiles tiles(Scanners());
    TUsbDeviceListing listing;
    // The first field of an item gives the caption, padded to four digits: 7 becomes D0007, and
    // 12345 keeps all five digits as D12345. The second field is the device's Identity.
    listing.Items = {{7, 1, {}}, {12345, 2, {}}};
    EXPECT_TRUE(tiles.RefreshUsbTiles(listing));
    ASSERT_EQ(tiles.UsbTiles().size(), 2u);
    EXPECT_EQ(tiles.UsbTiles()[0].Caption, QStringLiteral("D0007"));
    EXPECT_EQ(tiles.UsbTiles()[1].Caption, QStringLiteral("D12345"));
    EXPECT_FALSE(tiles.RefreshUsbTiles(listing));

    tiles.Select({TConnectionTiles::TKind::Usb, "D0007"});
    // D0007 goes away and D12345 comes back with Identity 3 instead of 2. That counts as a change,
    // and removing the selected tile disables Next.
    listing.Items = {{12345, 3, {}}};
    EXPECT_TRUE(tiles.RefreshUsbTiles(listing));
    ASSERT_EQ(tiles.UsbTiles().size(), 1u);
    EXPECT_EQ(tiles.UsbTiles()[0].Device.Identity, 3u);
    EXPECT_FALSE(tiles.NextEnabled());
}

TEST_F(ConnectionWizardTest, RecorderInfoShowsRegister47AndThePowerDownFault)
{
    struct Case {
        int runStatus;
        bool ok;
        const char *text;
    };
    // Run status 1, 2 and 7 count as OK, and 7 has no text. Statuses 0 and 8 to 11 are named
    // faults. Any other value shown, such as 12 or 255, gives "Unknown RID error" followed by the
    // number.
    const std::vector<Case> cases{
        {0, false, "Initiated without starting"},
        {1, true, "Started but no measurements taken"},
        {2, true, "Eeprom data memory full"},
        {7, true, ""},
        {8, false, "Fatal address write error"},
        {9, false, "Initiation fault in SNMS"},
        {10, false, "Restart fault: CLK error"},
        {11, false, "POR before start measuring"},
        {12, false, "Unknown RID error: 12"},
        {255, false, "Unknown RID error: 255"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.runStatus);
        // The fifth argument is the recorder state, and 0 here means measurement mode.
        const TRecorderInfo info = RecorderInfoOf("Tessel T", "5-00123", 85, 12, 0, c.runStatus, false);
        EXPECT_EQ(info.StatusOk, c.ok);
        EXPECT_EQ(info.StatusText, QString::fromLatin1(c.text));
        QStringList memo{"Recorder was in measurement mode"};
        // The memo always starts with the mode line and gains the status text only when that text
        // is not empty.
        if (*c.text)
            memo.append(QString::fromLatin1(c.text));
        EXPECT_EQ(info.Memo, memo);
    }
    // State 2 means sleep mode. The last flag set to true gives "POR Fault" and a failed status
    // even though run status 7 is OK.
    const TRecorderInfo info = RecorderInfoOf("Tessel T", "5-00123", 85, 12, 2, 7, true);
    EXPECT_EQ(info.TypeText, QStringLiteral("Type: Tessel T"));
    EXPECT_EQ(info.SerialText, QStringLiteral("Serial: 5-00123"));
    EXPECT_EQ(info.BatteryText, QStringLiteral("Battery Remaining: 85%"));
    EXPECT_EQ(info.MemoryText, QStringLiteral("Memory Used: 12%"));
    EXPECT_TRUE(info.Slumber);
    EXPECT_FALSE(info.StatusOk);
    EXPECT_EQ(info.StatusText, QStringLiteral("POR Fault"));
    EXPECT_EQ(info.Memo, (QStringList{"Recorder was in sleep mode", "POR Fault"}));
    for (int state : {0, 4, 255})
        EXPECT_FALSE(RecorderInfoOf("", "", 0, 0, state, 7, false).Slumber) << state;
}

TEST_F(ConnectionWizardTest, ConnectPageShowsTilesColoursThemAndFollowsUsbPlugging)
{
    ScopedWidgetApplication app;
    // A busy port never answers, so its tile stays maroon.
    scripts["/dev/ttyS0"].Busy = true;
    scripts["/dev/ttyUSB0"].EchoRate = 4800;
    ports = {{"/dev/ttyS0", false}};
    usb.Plug({Vendor, Product, 42});
    usb.Plug({0x1234, Product, 43}); // another maker's device
    TForm1 form(nullptr, Providers());
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Connection Wizard"));
    EXPECT_EQ(form.PageControl1->currentWidget(), form.ConnectSht);
    EXPECT_TRUE(form.NextBtn->isVisible());
    EXPECT_FALSE(form.NextBtn->isEnabled());
    ASSERT_NE(form.Tile("D0042"), nullptr);
    ASSERT_NE(form.Tile("/dev/ttyS0"), nullptr);
    EXPECT_EQ(form.Tiles().UsbTiles().size(), 1u);

    // A port listed later gets its tile at the next poll.
    ports.push_back({"/dev/ttyUSB0", true});
    form.RefreshComTiles();
    ASSERT_NE(form.Tile("/dev/ttyUSB0"), nullptr);
    EXPECT_EQ(form.Tile("/dev/ttyUSB0")->Label1->text(), QStringLiteral("ttyUSB0 (USB)"));
    ASSERT_TRUE(UsbScanCameTo(form.Tiles(), TScanState::Found, "the box found on ttyUSB0"));
    // Timer1Timer paints each tile green (0, 128, 0) once its scanner has found the box, and
    // maroon (128, 0, 0) otherwise.
    form.Timer1Timer();
    EXPECT_EQ(form.Tile("/dev/ttyUSB0")->StatusColour(), QColor(0, 128, 0));
    EXPECT_EQ(form.Tile("/dev/ttyS0")->StatusColour(), QColor(128, 0, 0));
    EXPECT_EQ(form.ConnectStatusLbl->text(), QStringLiteral("Select the green com port"));

    form.DeviceSelected({TConnectionTiles::TKind::Com, "/dev/ttyUSB0"});
    EXPECT_TRUE(form.NextBtn->isEnabled());
    // Shape1 marks the selected tile, and selecting another tile hides it.
    EXPECT_TRUE(form.Tile("/dev/ttyUSB0")->Shape1->isVisibleTo(&form));
    form.DeviceSelected({TConnectionTiles::TKind::Usb, "D0042"});
    EXPECT_FALSE(form.Tile("/dev/ttyUSB0")->Shape1->isVisibleTo(&form));

    // Unplugged: the USB tile goes (and the selection with it).
    usb.Unplug(42);
    // Lets the watcher's unplug notice reach the form, which removes the tile and with it the
    // selection.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.Tile("D0042"), nullptr);
    EXPECT_FALSE(form.NextBtn->isEnabled());
    EXPECT_NE(form.Tile("/dev/ttyS0"), nullptr);
    usb.Plug({Vendor, Product, 42});
    QCoreApplication::processEvents();
    EXPECT_NE(form.Tile("D0042"), nullptr);
}

TEST_F(ConnectionWizardTest, UsbTilesOnlyWhereTheEditionHasTheirType)
{
    ScopedWidgetApplication app;
    usb.Plug({Vendor, Product, 42});
    TConnectionWizardProviders providers = Providers();
    providers.UsbAllowed = false;
    TForm1 form(nullptr, std::move(providers));
    form.show();
    EXPECT_EQ(form.Tile("D0042"), nullptr);
    // With USB not allowed, no USB tile is made and the watcher is never started.
    EXPECT_EQ(usb.WatchCount(), 0u);
}

TEST_F(ConnectionWizardTest, NextUsesTheGreenPortAtItsRateAndShowsTheRecorderPage)
{
    ScopedWidgetApplication app;
    scripts["/dev/ttyUSB0"].EchoRate = 4800;
    ports = {{"/dev/ttyUSB0", false}};
    TForm1 form(nullptr, Providers());
    form.show();
    ASSERT_TRUE(UsbScanCameTo(form.Tiles(), TScanState::Found, "the box found on ttyUSB0"));
    form.DeviceSelected({TConnectionTiles::TKind::Com, "/dev/ttyUSB0"});
    // The recorded call shows what Next does first: it copies the green port's path and the rate
    // its scanner found into Link(), then connects in mode 0. Register 47 set to 9 stands for run
    // status 9 in the table above.
    WizardOperations().ConnectWithoutPortChoice = [this](int mode) {
        calls.append(QStringLiteral("Connect %1 at %2 %3").arg(mode).arg(Link().ComPortNumber).arg(Link().LinkBaudRate));
        Core().RecorderOnLine = true;
        Core().CurrentLogger.SeqNumber = 0;
        Core().RidImage = RegisterImage(std::size_t(64));
        Core().RidImage[47] = 9;
        return true;
    };
    form.NextBtn->click();
    EXPECT_EQ(calls, QStringList{"Connect 0 at /dev/ttyUSB0 4800"});
    // The port's tile is gone once the link has used the port.
    EXPECT_EQ(form.Tile("/dev/ttyUSB0"), nullptr);
    EXPECT_EQ(form.PageControl1->currentWidget(), form.ActionsSht);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Recorder Wizard"));
    EXPECT_FALSE(form.NextBtn->isVisible());
    // No sequence yet: nothing to restart.
    EXPECT_FALSE(form.RestartPnl->isVisibleTo(&form));
    EXPECT_EQ(form.LogMemo->toPlainText(), QStringLiteral("Recorder was in measurement mode\nInitiation fault in SNMS"));
    EXPECT_TRUE(form.RecorderStatus_Error->isVisibleTo(&form));

    Core().CurrentLogger.SeqNumber = 3;
    form.ShowRecorderPage();
    EXPECT_TRUE(form.RestartPnl->isVisibleTo(&form));

    // An action that leaves the recorder off-line returns to the Connect page.
    WizardOperations().PutRecorderToSleep = [this] {
        calls.append(QStringLiteral("Sleep"));
        Core().RecorderOnLine = false;
    };
    // The sleep action leaves the recorder off-line, so FollowLink goes back to the Connect page.
    form.DisconnectAction();
    form.FollowLink();
    EXPECT_EQ(form.PageControl1->currentWidget(), form.ConnectSht);
}

TEST_F(ConnectionWizardTest, NoTileProbesThePortWhileTheLinkConnectsThroughIt)
{
    ScopedWidgetApplication app;
    scripts["/dev/ttyUSB0"].EchoRate = 4800;
    ports = {{"/dev/ttyUSB0", false}};
    TForm1 form(nullptr, Providers());
    form.show();
    ASSERT_TRUE(UsbScanCameTo(form.Tiles(), TScanState::Found, "the box found on ttyUSB0"));
    form.DeviceSelected({TConnectionTiles::TKind::Com, "/dev/ttyUSB0"});
    bool probedMeanwhile = false;
    // A connection lasting past the port list's next poll, should one
    // still be due: a poll that ran meanwhile would bring the tile back.
    bool pollRan = false;
    // Waits inside the connect call until either the port list is polled again or its timer has
    // stopped, then checks that the tile stays gone. Returning false makes the connection fail.
    WizardOperations().ConnectWithoutPortChoice = [&](int) {
        const int listed = portListings;
        EXPECT_TRUE(pelagon::testing::RunUntil([&] { return portListings > listed || !PortPollRunning(form); },
                                               "the port list's next poll, or its poll's end"));
        pollRan = portListings > listed;
        probedMeanwhile = form.Tiles().FindCom("/dev/ttyUSB0") != nullptr;
        return false;
    };
    form.NextBtn->click();
    EXPECT_FALSE(pollRan) << "the port list was polled while the link connected through its port";
    EXPECT_FALSE(probedMeanwhile);
    // Back on the connect page the port is polled and scanned again.
    EXPECT_EQ(form.PageControl1->currentWidget(), form.ConnectSht);
    // After the failed connection, polling resumes and the tile comes back with a new scanner.
    ASSERT_TRUE(pelagon::testing::RunUntil([&] { return form.Tiles().FindCom("/dev/ttyUSB0") != nullptr; },
                                           "the tile of ttyUSB0 back"));
}

TEST_F(ConnectionWizardTest, RestartProposesSixMinutesAheadAndStartsWithTheDialogsDefaults)
{
    ResetWizardOperations();
    UseType(TLoggerType(5));
    const TNmsFormClass formClass = ChooseNmsFormClass();
    ASSERT_NE(formClass, TNmsFormClass::None);
    TWizardOperations &ops = WizardOperations();
    // Record logs the start command with its mode.
    ops.StartNewMeasSeqCommand = [this](int mode) { return Record(QStringLiteral("Start %1").arg(mode), "Start"); };
    TDateTime proposed;
    bool answer = false;
    // Captures the proposed start time. Answering false cancels the restart before any dialog or
    // start.
    ops.AskStartDateTimeView = [&](TDateTime &start) {
        proposed = start;
        return answer;
    };
    SetNmsDialogRunner(formClass, [this](bool useDefaults, TDateTime) {
        calls.append(QStringLiteral("Define %1").arg(useDefaults));
        return true;
    });
    const double before = Now().value;
    EXPECT_FALSE(ops.RestartWithSameInterval());
    EXPECT_TRUE(calls.isEmpty());
    // Six minutes ahead, give or take the test's own run.
    EXPECT_GE(proposed.value, before + 1.0 / 240 - 1.0 / 1440);
    EXPECT_LE(proposed.value, Now().value + 1.0 / 240 + 1.0 / 1440);

    answer = true;
    EXPECT_TRUE(ops.RestartWithSameInterval());
    // The dialog ran with its defaults (useDefaults true), and then the start command was given
    // with mode 0.
    EXPECT_EQ(calls, (QStringList{"Define 1", "Start 0"}));
    // Clears the runner so later tests do not meet it.
    SetNmsDialogRunner(formClass, {});
}

TEST_F(ConnectionWizardTest, ThirtyTwoScanningTilesStayMaroonUntilOneAnswers)
{
    ScopedWidgetApplication app;
    for (int i = 0; i < 32; ++i) {
        const QString path = QStringLiteral("/dev/ttyS%1").arg(i);
        scripts[path].EchoRate = 0;
        ports.push_back({path, false});
    }
    TForm1 form(nullptr, Providers());
    form.show();
    EXPECT_EQ(form.Tiles().ComTiles().size(), 32u);
    form.Timer1Timer();
    EXPECT_FALSE(form.Tiles().AnyReady());
    // The form shows ConnectBoxText with each carriage return turned into a newline, unlike the
    // tiles' own StatusText.
    EXPECT_EQ(form.ConnectStatusLbl->text(), QString::fromLatin1(ConnectBoxText).replace(u'\r', u'\n'));
}

} // namespace
} // namespace pelagon::test
