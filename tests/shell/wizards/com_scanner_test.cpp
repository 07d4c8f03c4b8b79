/*
 * Tests TComScanner, which probes a port by trying baud rates and echoing a byte at each. Two
 * kinds of port are used. One is FakeScanPort, driven by a ScanScript that the test edits between
 * probes. The other is TSerialScanPort over a pseudo-terminal, with a thread playing the box on
 * the far side. The script records every SetBaudRate in RateChanges and counts opens, so the tests
 * can check three things: the order in which rates are tried, that the found rate moves to the end
 * of Rates(), and that a failed open or exchange gives PortError with the port closed.
 */
#include "shell/wizards/connection/com_scanner.h"

#include "scan_port_fake.h"
#include "support/pty_pair.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

#include <termios.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace pelagon::test {
namespace {

// The port keeps a reference to the script, so the script must outlive the scanner. Zero settle
// and idle times let a probe over all five rates finish at once.
std::unique_ptr<TComScanner> ScannerOver(ScanScript &script)
{
    auto scanner = std::make_unique<TComScanner>(std::make_unique<FakeScanPort>(script));
    scanner->SettleMs = 0;
    scanner->IdleMs = 0;
    return scanner;
}

TEST(ComScannerTest, ABoxAtEachRateIsFoundLastEntryFirstAndItsRateMovesToTheEnd)
{
    struct Case {
        int echoRate;
        std::vector<int> changes;
    };
    // Rates are tried from the last entry of Rates() to the first, stopping at the first echo.
    // With EchoRate 4800, for example, the changes are 38400, 19200, 9600 and 4800. A change is
    // recorded even when the port already sits at 38400, because the fake starts at 9600.
    const std::vector<Case> cases{
        {38400, {38400}},
        {4800, {38400, 19200, 9600, 4800}},
        {2400, {38400, 19200, 9600, 4800, 2400}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.echoRate);
        ScanScript script;
        script.EchoRate = c.echoRate;
        auto scanner = ScannerOver(script);
        EXPECT_EQ(scanner->ProbePort(), TScanState::Found);
        EXPECT_EQ(script.RateChanges, c.changes);
        // One change per rate at most: five rates give five changes in the worst case.
        EXPECT_LE(script.RateChanges.size(), 5u);
        ASSERT_FALSE(scanner->Rates().empty());
        EXPECT_EQ(scanner->Rates().back(), c.echoRate);
        // The next probe starts at the rate found, with no change at all.
        script.RateChanges.clear();
        EXPECT_EQ(scanner->ProbePort(), TScanState::Found);
        EXPECT_TRUE(script.RateChanges.empty());
    }
}

// With no echo, all five rates are tried from the back of Rates() to the front. Since none
// answered, the array keeps its ascending order.
TEST(ComScannerTest, NoEchoGivesThreeAfterAllFiveRatesAndTheOrderStays)
{
    ScanScript script;
    script.EchoRate = 0;
    auto scanner = ScannerOver(script);
    EXPECT_EQ(scanner->ProbePort(), TScanState::NoAnswer);
    EXPECT_EQ(script.RateChanges, (std::vector<int>{38400, 19200, 9600, 4800, 2400}));
    EXPECT_EQ(scanner->Rates(), (std::array<int, 5>{2400, 4800, 9600, 19200, 38400}));
}

// Busy makes Open fail, and Vanished makes Echo return Error. Both must close the port, so the
// next ProbePort opens it again.
TEST(ComScannerTest, ABusyOrVanishedPortIsAPortErrorAndIsTriedAgain)
{
    ScanScript script;
    script.Busy = true;
    auto scanner = ScannerOver(script);
    EXPECT_EQ(scanner->ProbePort(), TScanState::PortError);
    EXPECT_FALSE(scanner->Port().IsOpen());
    script.Busy = false;
    EXPECT_EQ(scanner->ProbePort(), TScanState::Found);
    // One open per probe: the failed one, then the retry that succeeded.
    EXPECT_EQ(script.Opens, 2);

    script.Vanished = true;
    EXPECT_EQ(scanner->ProbePort(), TScanState::PortError);
    EXPECT_FALSE(scanner->Port().IsOpen());
    script.Vanished = false;
    EXPECT_EQ(scanner->ProbePort(), TScanState::Found);
}

// Start probes on the scanner's own thread. The test waits for the first rate change, then checks
// that Terminate returns with the state Stopped despite the very long settle time.
TEST(ComScannerTest, TheThreadReportsItsStateAndStopsAtOnceFromALongWait)
{
    ScanScript script;
    script.EchoRate = 0;
    auto scanner = std::make_unique<TComScanner>(std::make_unique<FakeScanPort>(script));
    // Waits far longer than any test: only the wake ends them.
    scanner->SettleMs = 600000;
    scanner->Start();
    EXPECT_TRUE(pelagon::testing::RunUntil(
        [&script] {
            // RateChanges is written by the scanner thread, so it is read under the script's lock.
            const std::lock_guard guard(script.Lock);
            return !script.RateChanges.empty();
        },
        "the scan's first rate"));
    scanner->Terminate();
    EXPECT_EQ(scanner->State(), TScanState::Stopped);

    ScanScript found;
    auto second = ScannerOver(found);
    second->Start();
    EXPECT_TRUE(pelagon::testing::RunUntil([&second] { return second->State() == TScanState::Found; },
                                           "the scan to find the box"));
    // Destroys a scanner whose thread is running; the test finishes only if that returns.
    second.reset();
}

// A box on the far side of a pseudo-terminal that echoes 0x00 only while the
// program has the line at 4800 baud.
TEST(ComScannerTest, ARealPortFindsABoxThatEchoesOnlyAt4800)
{
    testing::PtyPair pty;
    std::atomic<bool> stop{false};
    // Polling with a 10 ms timeout lets the thread see stop between reads. A byte is echoed only
    // if it is zero and the line is set to B4800.
    std::thread box([&] {
        while (!stop) {
            pollfd entry{pty.MasterFd(), POLLIN, 0};
            if (poll(&entry, 1, 10) <= 0)
                continue;
            char byte = 1;
            if (read(pty.MasterFd(), &byte, 1) != 1)
                continue;
            termios line{};
            if (tcgetattr(pty.MasterFd(), &line) == 0 && cfgetospeed(&line) == B4800 && byte == 0)
                (void)!write(pty.MasterFd(), &byte, 1);
        }
    });
    auto port = std::make_unique<TSerialScanPort>(pty.SlavePath());
    // The box answers at once or not at all.
    port->ReplyTimeoutMs = 200;
    TComScanner scanner(std::move(port));
    scanner.SettleMs = 0;
    EXPECT_EQ(scanner.ProbePort(), TScanState::Found);
    // After the probe the port stays open at the rate that answered.
    EXPECT_EQ(scanner.Port().BaudRate(), 4800);
    ASSERT_FALSE(scanner.Rates().empty());
    EXPECT_EQ(scanner.Rates().back(), 4800);
    EXPECT_EQ(scanner.ProbePort(), TScanState::Found);
    // The thread captures pty and stop by reference, so it must be joined before they go out of
    // scope.
    stop = true;
    box.join();
}

TEST(ComScannerTest, APortThatCannotBeOpenedOrGoesAwayIsAPortError)
{
    TComScanner missing(std::make_unique<TSerialScanPort>(QStringLiteral("/dev/pelagon-no-such-port")));
    EXPECT_EQ(missing.ProbePort(), TScanState::PortError);

    auto pty = std::make_unique<testing::PtyPair>();
    auto port = std::make_unique<TSerialScanPort>(pty->SlavePath());
    port->ReplyTimeoutMs = 200;
    TComScanner vanishing(std::move(port));
    vanishing.SettleMs = 0;
    // Opening the port before the pty is destroyed means the failure comes from the exchange, not
    // from Open.
    ASSERT_TRUE(vanishing.Port().Open());
    pty.reset();
    // Destroying the pair closes both ends, so the probe fails and closes the port.
    EXPECT_EQ(vanishing.ProbePort(), TScanState::PortError);
    EXPECT_FALSE(vanishing.Port().IsOpen());
}

} // namespace
} // namespace pelagon::test
