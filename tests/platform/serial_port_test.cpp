/*
 * Tests SerialPort against a pseudo-terminal pair: each fixture test opens the port on the slave
 * side at 9600 Bd and drives the far side with Send, Receive and CloseMaster, often from a second
 * thread, so that bytes, wakes or a disconnect arrive while a call is blocked. Read and Write
 * report a SerialReadResult whose Status is Ok, Timeout, Woken or Error and whose Count is the
 * number of bytes moved, even when the call fails. Tests whose failure would be a hang hold a
 * THangWatch, so a missed timeout or wake is named instead of stalling the run. The plain TEST
 * cases check open failures, a port that was never opened and port-path ordering without a
 * pseudo-terminal port.
 */
#include "platform/serial_port.h"

#include "platform/wake_event.h"
#include "support/hang_deadline.h"
#include "support/hang_watch.h"
#include "support/pty_pair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

using pelagon::SerialPort;
using pelagon::SerialReadResult;
using pelagon::SerialResult;
using pelagon::WakeEvent;
using pelagon::testing::PtyPair;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A read's total time no test outlives (the port's longest wait is an hour).
constexpr int OutOfReachMs = 60 * 60 * 1000;

// The port and the far side of a fresh pseudo-terminal, opened at 9600 Bd.
class SerialPortTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a port that
    // failed to open.
    void SetUp() override { ASSERT_TRUE(port.Open(pty.SlavePath(), 9600)) << port.ErrorText().toStdString(); }

    // Reads count bytes as text, with the outcome.
    std::pair<SerialReadResult, std::string> ReadText(std::size_t count, int intervalMs, int totalMs,
                                                      const WakeEvent *wake = nullptr)
    {
        // The buffer holds the whole request so Read can fill it, and it is cut back to Count
        // below. A timed-out read of 10 bytes that got "xyz" then yields just "xyz".
        std::string bytes(count, '\0');
        const SerialReadResult result =
            port.Read(reinterpret_cast<std::uint8_t *>(bytes.data()), count, intervalMs, totalMs, wake);
        bytes.resize(result.Count);
        return {result, bytes};
    }

    // With no wake given, only the 2000 ms total or the device can end the write.
    SerialReadResult WriteText(std::string_view text, int totalMs = 2000, const WakeEvent *wake = nullptr)
    {
        return port.Write(reinterpret_cast<const std::uint8_t *>(text.data()), text.size(), totalMs, wake);
    }

    // Members are destroyed in reverse order, so the port is destroyed before the pseudo-terminal
    // it has open.
    PtyPair pty;
    SerialPort port;
};

std::chrono::milliseconds Since(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

} // namespace

// DevicePath keeps the last path after Close.
TEST_F(SerialPortTest, OpenSetsUpThePortWithBothLinesLow)
{
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.DevicePath(), pty.SlavePath());
    EXPECT_EQ(port.BaudRate(), 9600);
    EXPECT_FALSE(port.Dtr());
    EXPECT_FALSE(port.Rts());
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.DevicePath(), pty.SlavePath());
}

TEST_F(SerialPortTest, BytesTravelBothWaysUnchanged)
{
    // Raw mode: no CR/LF translation, no flow-control characters eaten.
    const std::string toRecorder("\x00\x11\x13\r\n\xFF\x7F", 7);
    // The bytes include NUL, XON, XOFF, CR and LF, which a cooked terminal would translate or eat.
    // Getting all 7 back shows raw mode.
    const SerialReadResult written = WriteText(toRecorder);
    EXPECT_EQ(written.Status, SerialResult::Ok);
    EXPECT_EQ(written.Count, toRecorder.size());
    EXPECT_EQ(pty.Receive(toRecorder.size()), toRecorder);

    const std::string fromRecorder("\x06\x13\x11\n\r\x00\xFE", 7);
    pty.Send(fromRecorder);
    const auto [result, bytes] = ReadText(fromRecorder.size(), 1000, 5000);
    EXPECT_EQ(result.Status, SerialResult::Ok);
    EXPECT_EQ(bytes, fromRecorder);
}

TEST_F(SerialPortTest, ReadCollectsBytesThatArriveInPieces)
{
    // The far side sends in two pieces 50 ms apart. The 5000 ms interval outlasts the gap, so one
    // read must gather all four bytes.
    std::thread farSide([&] {
        pty.Send("ab");
        std::this_thread::sleep_for(50ms);
        pty.Send("cd");
    });
    const auto [result, bytes] = ReadText(4, 5000, 20000);
    farSide.join();
    EXPECT_EQ(result.Status, SerialResult::Ok);
    EXPECT_EQ(bytes, "abcd");
}

TEST_F(SerialPortTest, ReadOfNothingReturnsAtOnce)
{
    // A zero-byte request is met at once: Ok with Count 0, without waiting out the 60 s total.
    const auto [result, bytes] = ReadText(0, 0, 60000);
    EXPECT_EQ(result.Status, SerialResult::Ok);
    EXPECT_EQ(result.Count, 0u);
}

TEST_F(SerialPortTest, IntervalTimeoutEndsAReadAfterTheLastByte)
{
    pty.Send("xyz");
    // A total no test outlives: the timeout that ends the read is the
    // interval's; a read it does not end hangs, and the watch names that.
    const pelagon::test::THangWatch watch(pelagon::test::HangDeadline, "the interval timeout did not end the read");
    // "xyz" is waiting. After the third byte, 50 ms of silence ends the 10-byte read with Timeout
    // and the three bytes.
    const auto [result, bytes] = ReadText(10, 50, OutOfReachMs);
    EXPECT_EQ(result.Status, SerialResult::Timeout);
    EXPECT_EQ(bytes, "xyz");
}

TEST_F(SerialPortTest, IntervalTimeoutDoesNotRunBeforeTheFirstByte)
{
    std::thread farSide([&] {
        std::this_thread::sleep_for(300ms);
        pty.Send("late");
    });
    // The 20 ms interval is far shorter than the 300 ms delay, yet the read returns Ok. That holds
    // only if the interval clock starts with the first byte.
    const auto [result, bytes] = ReadText(4, 20, 20000);
    farSide.join();
    EXPECT_EQ(result.Status, SerialResult::Ok);
    EXPECT_EQ(bytes, "late");
}

TEST_F(SerialPortTest, TotalTimeoutEndsAReadThatGetsTooFewBytes)
{
    pty.Send("12");
    const pelagon::test::THangWatch watch(pelagon::test::HangDeadline, "the total timeout did not end the read");
    const Clock::time_point start = Clock::now();
    // Interval 0 leaves only the 200 ms total to end the read. The check after it is a lower bound
    // only.
    const auto [result, bytes] = ReadText(10, 0, 200);
    EXPECT_EQ(result.Status, SerialResult::Timeout);
    EXPECT_EQ(bytes, "12");
    // Not before the total: a busy machine only makes the read longer.
    EXPECT_GE(Since(start), 150ms);
}

TEST_F(SerialPortTest, TotalTimeoutAppliesWhenNothingArrives)
{
    // Nothing arrives, so the 10 ms interval never starts and the 100 ms total gives Timeout with
    // Count 0.
    const auto [result, bytes] = ReadText(5, 10, 100);
    EXPECT_EQ(result.Status, SerialResult::Timeout);
    EXPECT_EQ(result.Count, 0u);
}

TEST_F(SerialPortTest, ReadWithoutTotalTimeTakesOnlyWhatIsWaiting)
{
    // A total of 0 takes only bytes already waiting. With none, the result is Timeout and Count 0.
    const auto [nothing, none] = ReadText(3, 0, 0);
    EXPECT_EQ(nothing.Status, SerialResult::Timeout);
    EXPECT_EQ(nothing.Count, 0u);

    pty.Send("abc");
    // Waiting for "a" guarantees that "bc" has arrived too, so the zero-total read below finds
    // them already waiting.
    const auto [first, one] = ReadText(1, 0, 5000);
    ASSERT_EQ(one, "a");
    const auto [rest, two] = ReadText(5, 0, 0);
    EXPECT_EQ(rest.Status, SerialResult::Timeout);
    EXPECT_EQ(two, "bc");
}

TEST_F(SerialPortTest, WakeFromAnotherThreadEndsABlockedRead)
{
    WakeEvent wake;
    std::thread canceller([&] {
        std::this_thread::sleep_for(100ms);
        wake.Signal();
    });
    // A total no test outlives: Woken is the wake's doing; a read the wake
    // does not end hangs, and the watch names that.
    const pelagon::test::THangWatch watch(pelagon::test::HangDeadline, "the wake did not end the blocked read");
    // Only the wake can end this read; the total is an hour.
    const auto [result, bytes] = ReadText(10, 0, OutOfReachMs, &wake);
    canceller.join();
    EXPECT_EQ(result.Status, SerialResult::Woken);
    EXPECT_EQ(result.Count, 0u);
}

TEST_F(SerialPortTest, SignalledWakeEndsReadsAndWritesUntilReset)
{
    WakeEvent wake;
    // The wake is signalled before any call, so read and write return Woken at once. The sent data
    // stays queued, and the written byte never reaches the far side.
    wake.Signal();
    pty.Send("data");
    EXPECT_EQ(ReadText(4, 0, 5000, &wake).first.Status, SerialResult::Woken);
    EXPECT_EQ(WriteText("x", 5000, &wake).Status, SerialResult::Woken);
    EXPECT_EQ(pty.Receive(1, 100), "");

    // Once reset, the wake no longer interrupts, and the queued "data" is read.
    wake.Reset();
    const auto [result, bytes] = ReadText(4, 0, 5000, &wake);
    EXPECT_EQ(result.Status, SerialResult::Ok);
    EXPECT_EQ(bytes, "data");
}

TEST_F(SerialPortTest, WriteThatCannotGetRidOfItsBytesTimesOut)
{
    // Nobody reads the far side, so the pseudo-terminal's buffer fills up.
    const std::string flood(1 << 20, 'x');
    // One MiB cannot all fit while nobody drains the far side, so the 200 ms total ends the write
    // with part of the flood sent.
    const SerialReadResult result = WriteText(flood, 200);
    EXPECT_EQ(result.Status, SerialResult::Timeout);
    EXPECT_LT(result.Count, flood.size());
}

TEST_F(SerialPortTest, WakeEndsABlockedWrite)
{
    WakeEvent wake;
    std::thread canceller([&] {
        std::this_thread::sleep_for(100ms);
        wake.Signal();
    });
    const std::string flood(1 << 20, 'x');
    // The 60 s total is out of reach, so the Woken status comes from the wake signalled after 100
    // ms.
    const SerialReadResult result = WriteText(flood, 60000, &wake);
    canceller.join();
    EXPECT_EQ(result.Status, SerialResult::Woken);
    EXPECT_LT(result.Count, flood.size());
}

TEST_F(SerialPortTest, FarSideClosedDuringAReadGivesAnError)
{
    std::thread unplug([&] {
        std::this_thread::sleep_for(100ms);
        // Closing the master side during the blocked read is how this test unplugs the device.
        pty.CloseMaster();
    });
    const auto [result, bytes] = ReadText(10, 0, 60000);
    unplug.join();
    EXPECT_EQ(result.Status, SerialResult::Error);
    // The error names the slave path with "was disconnected".
    EXPECT_EQ(port.ErrorText(), pty.SlavePath() + " was disconnected");

    // Later calls fail at once too instead of waiting.
    EXPECT_EQ(ReadText(1, 0, 60000).first.Status, SerialResult::Error);
    // After the disconnect, reads and writes return Error at once instead of waiting out their 60
    // s totals.
    EXPECT_EQ(WriteText("x", 60000).Status, SerialResult::Error);
}

TEST_F(SerialPortTest, BytesBeforeTheDisconnectAreCounted)
{
    pty.Send("ok");
    std::thread unplug([&] {
        std::this_thread::sleep_for(100ms);
        pty.CloseMaster();
    });
    // The "ok" read before the disconnect still comes back, with the Error status.
    const auto [result, bytes] = ReadText(10, 0, 60000);
    unplug.join();
    EXPECT_EQ(result.Status, SerialResult::Error);
    EXPECT_EQ(bytes, "ok");
}

TEST_F(SerialPortTest, ModemLinesOnAPseudoTerminalAreRemembered)
{
    // DTR and RTS are set separately: clearing RTS later leaves DTR high.
    EXPECT_TRUE(port.SetDtr(true));
    EXPECT_TRUE(port.SetRts(true));
    EXPECT_TRUE(port.Dtr());
    EXPECT_TRUE(port.Rts());
    EXPECT_TRUE(port.SetRts(false));
    EXPECT_TRUE(port.Dtr());
    EXPECT_FALSE(port.Rts());
}

TEST_F(SerialPortTest, APseudoTerminalKeepsNoLineErrorCounters)
{
    // Its driver answers the counter request with an error: nothing to watch.
    pty.Send("abc");
    ASSERT_EQ(ReadText(3, 0, 5000).second, "abc");
    // LineErrorCounts gives nullopt both while open and after Close.
    EXPECT_EQ(port.LineErrorCounts(), std::nullopt);
    port.Close();
    EXPECT_EQ(port.LineErrorCounts(), std::nullopt);
}

TEST_F(SerialPortTest, PurgeDropsWaitingInput)
{
    pty.Send("abc");
    // Reading one byte leaves "bc" waiting. Purge drops them, so the next 100 ms read times out
    // empty.
    ASSERT_EQ(ReadText(1, 0, 5000).second, "a");
    EXPECT_TRUE(port.Purge());
    const auto [result, bytes] = ReadText(2, 0, 100);
    EXPECT_EQ(result.Status, SerialResult::Timeout);
    EXPECT_EQ(bytes, "");
}

TEST_F(SerialPortTest, PurgeKeepsBytesAlreadyWrittenOnTheirWay)
{
    // The far side has not read yet when the next command purges.
    ASSERT_EQ(WriteText("U").Status, SerialResult::Ok);
    // Purge drops only waiting input, so the "U" already written still reaches the far side.
    EXPECT_TRUE(port.Purge());
    EXPECT_EQ(pty.Receive(1), "U");
}

TEST_F(SerialPortTest, SupportedBaudRatesAreTakenOthersRefused)
{
    for (const int rate : {2400, 4800, 9600, 19200, 38400, 57600, 115200}) {
        EXPECT_TRUE(port.SetBaudRate(rate)) << rate;
        EXPECT_EQ(port.BaudRate(), rate);
    }
    // Each refused rate leaves the last accepted one, 115200, in place. The error text names the
    // rate and the device.
    for (const int rate : {0, 300, 1200, 14400, 230400, -9600}) {
        EXPECT_FALSE(port.SetBaudRate(rate)) << rate;
        EXPECT_EQ(port.BaudRate(), 115200);
        EXPECT_EQ(port.ErrorText(), QStringLiteral("%1 baud is not supported by %2").arg(rate).arg(pty.SlavePath()));
    }
}

TEST(SerialPort, OpenRefusesAnUnsupportedBaudRate)
{
    PtyPair pty;
    SerialPort port;
    // An unsupported rate fails Open itself and leaves the port closed.
    EXPECT_FALSE(port.Open(pty.SlavePath(), 1200));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.ErrorText(), "Cannot open " + pty.SlavePath() + ": 1200 baud is not supported");
}

TEST(SerialPort, OpenOfAMissingDeviceNamesIt)
{
    SerialPort port;
    EXPECT_FALSE(port.Open("/dev/ttyPELAGON-missing", 9600));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.ErrorText(), "Cannot open /dev/ttyPELAGON-missing: No such file or directory");
}

TEST(SerialPort, OpenRefusesAFileThatIsNoTerminal)
{
    SerialPort port;
    // /dev/null opens as a file, but Open refuses it because it is not a terminal.
    EXPECT_FALSE(port.Open("/dev/null", 9600));
    EXPECT_EQ(port.ErrorText(), "Cannot open /dev/null: it is not a serial port");
}

TEST(SerialPort, ClosedPortRefusesEverything)
{
    SerialPort port;
    std::uint8_t byte = 0;
    // On a port that was never opened, each call fails without a device. Dtr reads false even
    // after SetDtr(true).
    EXPECT_EQ(port.Read(&byte, 1, 0, 1000).Status, SerialResult::Error);
    EXPECT_EQ(port.ErrorText(), "The serial port is not open");
    EXPECT_EQ(port.Write(&byte, 1, 1000).Status, SerialResult::Error);
    EXPECT_FALSE(port.SetDtr(true));
    EXPECT_FALSE(port.SetRts(true));
    EXPECT_FALSE(port.Dtr());
    EXPECT_FALSE(port.Purge());
    // The rate is kept for the next Open.
    EXPECT_TRUE(port.SetBaudRate(38400));
    EXPECT_EQ(port.BaudRate(), 38400);
}

TEST(SerialPort, AvailablePortsAreDevicePathsInNaturalOrder)
{
    // Whatever ports this machine has must be /dev paths, sorted by PortPathLess, with no
    // duplicates.
    const QStringList ports = SerialPort::AvailablePorts();
    for (const QString &path : ports)
        EXPECT_TRUE(path.startsWith("/dev/")) << path.toStdString();
    EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end(), SerialPort::PortPathLess));
    QStringList once = ports;
    EXPECT_EQ(once.removeDuplicates(), 0);

    QStringList paths{"/dev/ttyUSB10", "/dev/ttyS1", "/dev/ttyUSB2", "/dev/ttyS0", "/dev/ttyACM0", "/dev/ttyUSB02",
                      "/dev/ttyS"};
    // Trailing digits compare as numbers, so ttyUSB2 sorts before ttyUSB10, and a bare "ttyS"
    // sorts before "ttyS0". Prefixes sort as text (ACM, S, USB), and ttyUSB02 lands before
    // ttyUSB2.
    std::sort(paths.begin(), paths.end(), SerialPort::PortPathLess);
    EXPECT_EQ(paths, QStringList({"/dev/ttyACM0", "/dev/ttyS", "/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB02",
                                  "/dev/ttyUSB2", "/dev/ttyUSB10"}));
}
