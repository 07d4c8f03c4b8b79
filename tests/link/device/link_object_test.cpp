/*
 * Tests the serial link layer on the fixture's fake recorder port and virtual clock: turning a
 * port setting into a device path, opening and powering a recorder and waking it, closing,
 * line-error counters, and the texts of error boxes. The fake port logs each action as "time in
 * ms: action", so the expected event lists pin down both the order of line changes and the waits
 * between them. The fixture's fields (port, probe, clock, waits, systemPorts, mainWindow) hold the
 * fakes. Tests that loop over cases rebuild the fixture or reopen the port per case, because port
 * state, the clock and boxes carry over otherwise.
 */
#include "core/model/model_table.h"
#include "link/device/link_errors.h"
#include "link/device/link_messages.h"
#include "link/device/link_object.h"
#include "link/exchange/command_exchange.h"
#include "link_fixture.h"

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace pelagon {
namespace {

using Fault = TFakeRecorderPort::TFault;

// ---- port names ----

struct PortNameCase {
    // The text typed as the port setting.
    const char *Setting;
    // Expected result; an empty string means no port.
    const char *Expected;
};

TEST(PortNames, ABareNumberPicksThatEntryOfTheSystemListAnythingElseIsThePath)
{
    // The system list the numbers index into.
    const QStringList ports{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB1")};
    const PortNameCase cases[] = {
        {"1", "/dev/ttyS0"}, {"3", "/dev/ttyUSB1"}, {" 2 ", "/dev/ttyUSB0"}, {"0", ""},
        {"4", ""},           {"/dev/ttyACM0", "/dev/ttyACM0"}, {"COM3", "COM3"}, {"", ""},
    };
    for (const PortNameCase &c : cases)
        EXPECT_EQ(ResolvePortDevicePath(QString::fromLatin1(c.Setting), ports), QString::fromLatin1(c.Expected))
            << c.Setting;
}

TEST(PortNames, ASettingIsANumberOrAnAbsolutePath)
{
    // Absolute paths are trimmed and kept and numbers lose leading zeros ("007" → "7"); 256 and
    // above, COM3 and empty all become "0", the setting that names no port.
    const PortNameCase cases[] = {
        {"/dev/ttyUSB0", "/dev/ttyUSB0"}, {" /dev/ttyS1 ", "/dev/ttyS1"}, {"7", "7"}, {"007", "7"},
        {"255", "255"},                   {"256", "0"},                   {"COM3", "0"}, {"", "0"},
    };
    for (const PortNameCase &c : cases)
        EXPECT_EQ(PortSettingFromText(QString::fromLatin1(c.Setting)), QString::fromLatin1(c.Expected)) << c.Setting;
}

// ---- power and wake ----

class PowerTest : public LinkTest {};

struct PowerCase {
    TLoggerType Type;
    // Whether the fixture's link uses the KelvaraCom cable, which changes the DTR level.
    bool KelvaraComCable;
    QStringList Events;
    // Virtual time after OpenPortAndWakeRecorder; the timestamps fit waits of 500, 500 and 50 ms.
    std::int64_t EndMs;
};

TEST_F(PowerTest, OpenAndWakeRaisesTheLinesByFamily)
{
    const PowerCase cases[] = {
        // A plain box only wants RTS; DTR waits for the KelvaraCom cable.
        {TesselHulmaNr, false, {"0: open /dev/fake0 4800", "0: purge", "0: DTR off", "0: RTS on"}, 500},
        {TesselHulmaNr, true, {"0: open /dev/fake0 4800", "0: purge", "0: DTR on", "0: RTS on"}, 500},
        // Cable types get the RTS-low wake pulse after the power-on wait.
        {VostrelCTDnr, false,
         {"0: open /dev/fake0 4800", "0: purge", "0: DTR on", "0: RTS on", "500: RTS off", "1000: DTR on",
          "1000: RTS on"},
         1050},
        {VostrelOrviNr, true,
         {"0: open /dev/fake0 4800", "0: purge", "0: DTR on", "0: RTS on", "500: RTS off", "1000: DTR on",
          "1000: RTS on"},
         1050},
    };
    for (const PowerCase &c : cases) {
        // A fresh start for each case, ending the one before (the fixture
        // frames the test with its own SetUp and TearDown).
        TearDown();
        SetUp();
        // The baud rate appears in the expected "open" event.
        Link().LinkBaudRate = 4800;
        Link().UsingKelvaraComCable = c.KelvaraComCable;
        EXPECT_TRUE(OpenPortAndWakeRecorder(c.Type));
        // The box types stop after the power-on wait (500); the cable types add the RTS-low pulse
        // from 500 to 1000 and a final 50 ms.
        EXPECT_EQ(port->Events(), c.Events) << TypeNumber(c.Type);
        EXPECT_EQ(Now(), c.EndMs) << TypeNumber(c.Type);
        EXPECT_TRUE(Link().PortPowered);
    }
}

TEST_F(PowerTest, TheWaitsComeFromTheCommunicationSettings)
{
    Link().PowOn = 10;
    Link().Mclr = 20;
    Link().AMclr = 30;
    EXPECT_TRUE(OpenPortAndWakeRecorder(VostrelTDNr));
    // The three waits come in the order PowOn, Mclr, AMclr, each taken from the setting of the
    // same name.
    EXPECT_EQ(waits, (std::vector<int>{10, 20, 30}));
}

TEST_F(PowerTest, AHeldUsbDeviceNeedsNoPortAndNoWaits)
{
    auto usb = std::make_shared<TFakeRecorderPort>(clock);
    ComForm().HoldUsbDevice(usb);
    EXPECT_TRUE(ComForm().IsUsbActive());
    // Opening with a USB device held uses neither the serial port nor the clock.
    EXPECT_TRUE(OpenRecorderPort(VostrelCTDnr));
    EXPECT_TRUE(OpenPortAndWakeRecorder(VostrelCTDnr));
    EXPECT_TRUE(port->Events().isEmpty());
    EXPECT_EQ(Now(), 0);
    ComForm().ReleaseUsbDevice();
    EXPECT_FALSE(ComForm().IsUsbActive());
}

TEST_F(PowerTest, APortThatCannotBeOpenedGivesDeviceErrorAndTheLinkClosedState)
{
    Core().RecorderOnLine = true;
    port->InjectFault(Fault::OpenFails);
    EXPECT_FALSE(OpenPortAndWakeRecorder(VostrelCTDnr));
    EXPECT_EQ(Link().LinkErrorCode, LinkDeviceError);
    EXPECT_FALSE(Link().PortPowered);
    EXPECT_FALSE(Core().RecorderOnLine);
    // A failed open also takes the recorder off line and asks the main window to re-enable its
    // link menu items, exactly once.
    EXPECT_EQ(mainWindow->Calls(), QStringList{QStringLiteral("EnableLinkMenuItems()")});
}

TEST_F(PowerTest, RefusedLinesCloseThePortAgain)
{
    port->InjectFault(Fault::LinesRefused);
    EXPECT_FALSE(OpenRecorderPort(TesselZervaNr));
    EXPECT_EQ(Link().LinkErrorCode, LinkDeviceError);
    // The port was opened before the line change failed; it must not be left open.
    EXPECT_FALSE(port->IsOpen());
}

TEST_F(PowerTest, NoPortIsNamedByTheDefaultSetting)
{
    Link().ComPortNumber = QStringLiteral("0");
    systemPorts = {QStringLiteral("/dev/ttyS0")};
    // Setting "0" fails even when the system list has an entry.
    EXPECT_FALSE(OpenRecorderPort(TesselZervaNr));
    EXPECT_EQ(Link().LinkErrorCode, LinkDeviceError);
    Link().ComPortNumber = QStringLiteral("1");
    EXPECT_TRUE(OpenRecorderPort(TesselZervaNr));
    // "1" is the first entry of systemPorts.
    EXPECT_EQ(port->DevicePath(), QStringLiteral("/dev/ttyS0"));
}

TEST_F(PowerTest, AnOpenPortOfTheSameNameIsKeptAndOnlyChangesSpeed)
{
    ASSERT_TRUE(OpenRecorderPort(TesselZervaNr));
    port->ClearEvents();
    Link().LinkBaudRate = 2400;
    ASSERT_TRUE(OpenRecorderPort(TesselZervaNr));
    // Same name: no close or reopen, only the new speed, a purge and the line levels, at the time
    // the earlier open left (500).
    EXPECT_EQ(port->Events(),
              (QStringList{"500: baud 2400", "500: purge", "500: DTR off", "500: RTS on"}));

    port->ClearEvents();
    Link().ComPortNumber = QStringLiteral("/dev/fake1");
    ASSERT_TRUE(OpenRecorderPort(TesselZervaNr));
    // A new name closes the old device and opens the new one at the current speed (2400).
    EXPECT_EQ(port->Events().mid(0, 2), (QStringList{"1000: close", "1000: open /dev/fake1 2400"}));
}

TEST_F(PowerTest, PowerOnAndOffFollowTheDtrRule)
{
    OpenPort();
    SwitchRecorderPowerOff();
    // Power off does nothing unless the port was powered.
    EXPECT_TRUE(port->Events().isEmpty()) << "nothing to switch off while unpowered";

    SwitchRecorderPowerOn(TesselSarvoNr);
    EXPECT_TRUE(Link().PortPowered);
    EXPECT_FALSE(port->Dtr());
    EXPECT_TRUE(port->Rts());
    SwitchRecorderPowerOff();
    EXPECT_FALSE(Link().PortPowered);
    // Power on sets DTR off and RTS on for this type; power off drops both.
    EXPECT_EQ(port->Events(), (QStringList{"0: DTR off", "0: RTS on", "0: DTR off", "0: RTS off"}));

    SwitchRecorderPowerOn(PTQuorvanNr);
    // The DTR rule depends on the type: PTQuorvanNr powers DTR on.
    EXPECT_TRUE(port->Dtr());
}

TEST_F(PowerTest, AClosedPortIsNotReportedAsPowered)
{
    SwitchRecorderPowerOn(TesselSarvoNr);
    // Powering needs an open port; with a closed one the flag stays false.
    EXPECT_FALSE(Link().PortPowered);
}

TEST_F(PowerTest, ClosingEndsTheConnectionAndLetsWaitsRunAgain)
{
    ASSERT_TRUE(OpenRecorderPort(VostrelCTDnr));
    Core().RecorderOnLine = true;
    ComForm().Delay().Stop();
    CloseRecorderPort();
    EXPECT_FALSE(port->IsOpen());
    EXPECT_FALSE(Link().PortPowered);
    EXPECT_FALSE(Core().RecorderOnLine);
    // Closing clears the Stop event, so the next connection's waits run their time instead of
    // returning at once.
    EXPECT_FALSE(ComForm().Delay().Event().IsSignalled());
    // A clean close leaves the error code at LinkOK.
    EXPECT_EQ(Link().LinkErrorCode, LinkOK);
}

TEST_F(PowerTest, APortThatCannotBeClosedGivesDeviceError)
{
    ASSERT_TRUE(OpenRecorderPort(VostrelCTDnr));
    port->InjectFault(Fault::CloseFails);
    CloseRecorderPort();
    EXPECT_EQ(Link().LinkErrorCode, LinkDeviceError);
    // A failed close still leaves the port unpowered.
    EXPECT_FALSE(Link().PortPowered);
}

TEST_F(PowerTest, EndingAConnectionKeepsABoxPoweredAndClosesACable)
{
    UseType(TesselIrvaNr);
    ASSERT_TRUE(OpenRecorderPort(TesselIrvaNr));
    Core().RecorderOnLine = true;
    port->ClearEvents();
    EndRecorderConnection(TesselIrvaNr);
    EXPECT_TRUE(port->IsOpen());
    // A box type stays powered: the port stays open and only the powered-box line levels are set
    // again.
    EXPECT_EQ(port->Events(), (QStringList{"500: DTR off", "500: RTS on"}));
    EXPECT_FALSE(Core().RecorderOnLine);

    EndRecorderConnection(VostrelTDNr);
    // A cable type closes the port at the end of the connection.
    EXPECT_FALSE(port->IsOpen());
}

TEST_F(PowerTest, DisconnectKeepPowerLeavesTheLinesAloneOnUsb)
{
    ASSERT_TRUE(OpenRecorderPort(TesselIrvaNr));
    port->ClearEvents();
    ComForm().HoldUsbDevice(std::make_shared<TFakeRecorderPort>(clock));
    Core().RecorderOnLine = true;
    DisconnectKeepPower();
    // With USB held, the serial port's lines are not touched, but the recorder still goes off
    // line.
    EXPECT_TRUE(port->Events().isEmpty());
    EXPECT_FALSE(Core().RecorderOnLine);
}

TEST_F(PowerTest, TheProbePortOnlyOpensAndClosesAgain)
{
    EXPECT_TRUE(OpenTxPort(QStringLiteral("/dev/fake3"), 9600));
    // OpenTxPort only checks that the port opens; the probe is closed again and the recorder port
    // is untouched.
    EXPECT_EQ(probe->Events(), (QStringList{"0: open /dev/fake3 9600", "0: close"}));
    EXPECT_FALSE(probe->IsOpen());
    EXPECT_TRUE(port->Events().isEmpty());

    probe->InjectFault(Fault::CloseFails);
    // A failed close counts as failure as well.
    EXPECT_FALSE(OpenTxPort(QStringLiteral("/dev/fake3"), 9600));
    probe->InjectFault(Fault::OpenFails);
    EXPECT_FALSE(OpenTxPort(QStringLiteral("/dev/fake3"), 9600));
    EXPECT_FALSE(OpenTxPort(QStringLiteral("5"), 9600)) << "no such port in the system list";
}

TEST_F(PowerTest, WaitBaudDelayCoversOneByteAtTheLinkSpeed)
{
    // Only 9600 and 4800 give shorter waits; 2400 and the faster speeds listed get 4 ms.
    const std::pair<int, int> cases[] = {{9600, 1}, {4800, 2}, {2400, 4}, {38400, 4}, {19200, 4}};
    for (const auto &[baud, ms] : cases) {
        waits.clear();
        Link().LinkBaudRate = baud;
        WaitBaudDelay();
        EXPECT_EQ(waits, std::vector<int>{ms}) << baud;
    }
}

TEST_F(PowerTest, TheCommandTimeoutIsTheReadTimeoutConstant)
{
    // The default read timeout is 2000 ms.
    EXPECT_EQ(port->ReadTotalConstant(), 2000);
    Link().CommandTout = 3000;
    // The timeout only reaches the port when ApplyCommandTimeout is called.
    ComForm().ApplyCommandTimeout();
    EXPECT_EQ(port->ReadTotalConstant(), 3000);
}

TEST_F(PowerTest, SelectingAUsbDeviceReplacesTheHeldOne)
{
    auto first = std::make_shared<TFakeRecorderPort>(clock);
    ComForm().HoldUsbDevice(first);
    // A selector that returns null (cancelled) drops the device held before.
    ComForm().SelectUsbDevice([] { return std::shared_ptr<ICommunicationDevice>(); });
    EXPECT_FALSE(ComForm().IsUsbActive()) << "cancelled: nothing held";
    auto second = std::make_shared<TFakeRecorderPort>(clock);
    ComForm().SelectUsbDevice([&] { return second; });
    EXPECT_EQ(ComForm().UsbDevice(), second);
    // The selected device is also the one all link traffic goes through.
    EXPECT_EQ(&ComForm().ActiveDevice(), second.get());
}

// ---- messages ----

class LinkMessageTest : public LinkTest {};

TEST_F(LinkMessageTest, LineErrorsAreShownOnlyWhileReporting)
{
    // With reporting off no line error raises a box.
    ComForm().ComPortError(TComPortError::Overrun);
    EXPECT_TRUE(Boxes().empty());

    Link().ComErrorReporting = true;
    ComForm().ComPortError(TComPortError::Overrun);
    ComForm().ComPortError(TComPortError::InputBufferOverflow);
    // TComPortError::Other raises no box even while reporting.
    ComForm().ComPortError(TComPortError::Other);
    const std::vector<Box> expected{
        {"An overrun has occured", "Communication device error", ErrorBox},
        {"An Input buffer overflow has occured", "Communication device error", ErrorBox},
    };
    EXPECT_EQ(Boxes(), expected);
}

// ---- line errors counted by the serial driver ----

class LineErrorTest : public LinkMessageTest {
protected:
    // One byte read from the recorder port, as every exchange does.
    void ReadAByte()
    {
        port->QueueInbound({0x55});
        std::uint8_t byte = 0;
        // The read is what makes the link compare the counters with the ones taken when the port
        // opened.
        ASSERT_EQ(ComForm().ReadBytes(std::span(&byte, 1)), 1u);
    }

    const Box overrun{"An overrun has occured", "Communication device error", ErrorBox};
    const Box overflow{"An Input buffer overflow has occured", "Communication device error", ErrorBox};
};

struct LineErrorCase {
    const char *Name;
    // Counters read when the port opens; nullopt when the driver has none.
    std::optional<SerialLineErrorCounts> AtOpen;
    // Counters seen at the read; each field that rose above AtOpen gives one box.
    std::optional<SerialLineErrorCounts> AfterRead;
    bool Overrun;
    bool Overflow;
};

TEST_F(LineErrorTest, CountersThatRoseDuringAReadShowTheirErrors)
{
    const LineErrorCase cases[] = {
        {"overruns rose", SerialLineErrorCounts{3, 7}, SerialLineErrorCounts{4, 7}, true, false},
        {"buffer overruns rose", SerialLineErrorCounts{3, 7}, SerialLineErrorCounts{3, 9}, false, true},
        {"both rose", SerialLineErrorCounts{0, 0}, SerialLineErrorCounts{5, 1}, true, true},
        {"counters stayed", SerialLineErrorCounts{3, 7}, SerialLineErrorCounts{3, 7}, false, false},
        {"no counters (a pseudo-terminal)", std::nullopt, std::nullopt, false, false},
    };
    Link().ComErrorReporting = true;
    for (const LineErrorCase &c : cases) {
        ClearBoxes();
        port->SetLineErrorCounts(c.AtOpen);
        ASSERT_TRUE(OpenRecorderPort(TesselZervaNr)) << c.Name;
        port->SetLineErrorCounts(c.AfterRead);
        ReadAByte();
        std::vector<Box> expected;
        // Overrun comes before overflow when both rose.
        if (c.Overrun)
            expected.push_back(overrun);
        if (c.Overflow)
            expected.push_back(overflow);
        EXPECT_EQ(Boxes(), expected) << c.Name;
        // Closed so that the next case's open takes its own starting counters.
        CloseRecorderPort();
    }
}

TEST_F(LineErrorTest, LossesNobodyListenedForAreNotShownLater)
{
    port->SetLineErrorCounts(SerialLineErrorCounts{0, 0});
    ASSERT_TRUE(OpenRecorderPort(TesselZervaNr));
    port->SetLineErrorCounts(SerialLineErrorCounts{2, 1});
    ReadAByte();
    // The rise to {2, 1} happened while reporting was off; it is absorbed, not saved for later.
    EXPECT_TRUE(Boxes().empty()) << "no recorder operation reports errors";

    Link().ComErrorReporting = true;
    ReadAByte();
    // The counters did not change, so the read finds nothing new.
    EXPECT_TRUE(Boxes().empty());

    // Whatever the driver counted while the port was closed is not this link's.
    CloseRecorderPort();
    port->SetLineErrorCounts(SerialLineErrorCounts{10, 5});
    // The open takes {10, 5} as the new start.
    ASSERT_TRUE(OpenRecorderPort(TesselZervaNr));
    ReadAByte();
    EXPECT_TRUE(Boxes().empty());

    port->SetLineErrorCounts(SerialLineErrorCounts{11, 5});
    ReadAByte();
    // Only the one-step rise since the open is shown.
    EXPECT_EQ(Boxes(), std::vector<Box>{overrun});
}

TEST_F(LinkMessageTest, CommErrorShowsTheCodeTheAdviceAndTheContext)
{
    Link().LinkErrorCode = LinkEchoTimeout;
    ComForm().ShowCommError(QStringLiteral("Reading ID"));
    // The code's text, its advice and the context, joined by \r.
    const std::vector<Box> expected{{"Timeout on Command Echo\rCheck the hardware/com-settings\rReading ID",
                                              "Communication Fault!", ErrorBox}};
    EXPECT_EQ(Boxes(), expected);
}

TEST_F(LinkMessageTest, ADeviceErrorSaysWhetherThePortWasNeverReachedOrItsLineWasLost)
{
    struct Case {
        const char *Name;
        std::function<void(TFakeRecorderPort &)> Fault;
        const char *Text;
    };
    const std::vector<Case> cases{
        {"the port cannot be opened", [](TFakeRecorderPort &p) { p.InjectFault(Fault::OpenFails); },
         "Device error\rUnable to access the communication port\rWriting"},
        // The recorder taken away while its settings are written: the port
        // is closed by the failure ending before the box comes.
        {"the line goes during a write", [](TFakeRecorderPort &p) { p.InjectFault(Fault::Vanish, 4); },
         "Device error\rThe line to the recorder on /dev/fake0 was lost\rWriting"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        SetUp();
        UseType(TesselZervaNr);
        // No power-on wait, so the simulated recorder answers at once.
        Link().PowOn = 0;
        sim::TRecorderSim recorder(TesselZervaNr, 77);
        ConnectSim(recorder);
        c.Fault(*port);
        // If the open fails, the write is not tried; both paths must end in LinkDeviceError.
        if (OpenRecorderPort(TesselZervaNr)) {
            EXPECT_FALSE(SendCommandWriteAcknowledged(RecorderTypes[TesselZervaNr].SettingsWriteCommand, 10, 2));
        }
        ASSERT_EQ(Link().LinkErrorCode, LinkDeviceError);
        CloseRecorderPort();
        // Clears boxes raised before, so only ShowCommError's box is checked.
        ClearBoxes();
        ComForm().ShowCommError(QStringLiteral("Writing"));
        // The second line tells a port never opened apart from a line lost while the port was in
        // use.
        const std::vector<Box> expected{{c.Text, "Communication Fault!", ErrorBox}};
        EXPECT_EQ(Boxes(), expected);
    }
}

TEST(LinkMessages, OkBoxesBroughtToTheForeground)
{
    // Every link box has one OK button, is brought to the foreground, and differs only in its
    // icon.
    EXPECT_EQ(LinkMessageFlags(TLinkMessageIcon::Error), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    EXPECT_EQ(LinkMessageFlags(TLinkMessageIcon::Warning), MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
    EXPECT_EQ(LinkMessageFlags(TLinkMessageIcon::Information), MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

TEST(LinkErrors, EveryCodeHasItsTwoTexts)
{
    const char *const texts[][2] = {
        {"OK", "Communication OK"},
        {"Wrong Command echo", "Check the recorder or type def."},
        {"Timeout on Command Echo", "Check the hardware/com-settings"},
        {"Timeout on Data", "Check the hardware/com-settings"},
        {"Wrong Data", "Check the hardware connections"},
        {"Esc activation", "Communication is terminated"},
        {"File creation error", "Check the path definition"},
        {"Receive error", "Check the hardware/com-settings"},
        {"Device error", "Unable to access the communication port"},
        {"Receive CRC-errors > 30", "Check the communication box/cable"},
        {"Recorder CLK init. error", "Check the com box/cable and recorder"},
    };
    // Codes 0 through 10 each have a text and an advice.
    for (std::uint8_t code = 0; code <= 10; ++code) {
        EXPECT_EQ(CommErrorText[code], texts[code][0]);
        EXPECT_EQ(CommErrorAdvice[code], texts[code][1]);
        EXPECT_EQ(CommErrorMessage(code, QStringLiteral("x")),
                  QString::fromLatin1(texts[code][0]) + u'\r' + QString::fromLatin1(texts[code][1]) + QStringLiteral("\rx"));
    }
    // Code 11 is past the table: text and advice are empty, so only the separators and the context
    // remain.
    EXPECT_EQ(CommErrorMessage(11, QStringLiteral("x")), QStringLiteral("\r\rx"));
}

} // namespace
} // namespace pelagon
