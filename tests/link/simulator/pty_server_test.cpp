/*
 * Tests TPtyRecorderServer, which serves a TRecorderSim over a pseudo-terminal that PtyClient
 * opens as the program's side. Each test calls Open, runs Serve on its own thread through
 * std::async and talks through SlavePath. It then calls Stop and expects Serve to return true. The
 * cases cover reopening the port, line speed, erase progress, a held answer cut short by Stop,
 * silences that abandon an exchange, large and paced downloads, and a lost line followed by a new
 * server on the same recorder.
 */
#include "core/model/logger_type.h"
#include "recorder-sim/pty_server.h"
#include "recorder-sim/recorder_sim.h"
#include "support/hang_deadline.h"
#include "support/run_until.h"
#include "support/served_recorder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <future>
#include <vector>

namespace pelagon::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Stops the server when a test leaves its scope, also through a failed
// check: its thread then ends, and the test fails instead of hanging.
struct TStopsOnExit {
    TPtyRecorderServer &Server;
    // Tests declare this guard after the future from std::async, so it is destroyed first and Stop
    // runs before the future's destructor waits for Serve to return.
    ~TStopsOnExit() { Server.Stop(); }
};

// The program's side of the pseudo-terminal, as plain file operations.
class PtyClient {
public:
    // A failed open leaves fd_ negative, which IsOpen reports; O_NOCTTY keeps the pseudo-terminal
    // from becoming the process's controlling terminal.
    explicit PtyClient(const std::string &path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        termios tio{};
        if (fd_ >= 0 && tcgetattr(fd_, &tio) == 0) {
            // Raw mode passes every byte unaltered, with no echo, line buffering or translation of
            // bytes such as 0x0D.
            cfmakeraw(&tio);
            tcsetattr(fd_, TCSANOW, &tio);
        }
    }
    ~PtyClient()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool IsOpen() const { return fd_ >= 0; }
    // Writes one byte without waiting for any answer, for bytes that need none.
    bool Send(std::uint8_t byte) { return write(fd_, &byte, 1) == 1; }
    bool SetSpeed(speed_t speed)
    {
        termios tio{};
        // The && chain stops at the first failing call, so a false result may leave the speed
        // unchanged.
        return tcgetattr(fd_, &tio) == 0 && cfsetispeed(&tio, speed) == 0 && cfsetospeed(&tio, speed) == 0 &&
               tcsetattr(fd_, TCSANOW, &tio) == 0;
    }

    // Writes every byte of sent and then reads until at least expected bytes have come. Each poll
    // waits up to waitMs, so a short silence returns fewer bytes, and one read of up to 512 bytes
    // can return more than expected.
    Bytes Exchange(const Bytes &sent, std::size_t expected, int waitMs = 5000)
    {
        hungUp_ = false;
        if (write(fd_, sent.data(), sent.size()) != static_cast<ssize_t>(sent.size())) {
            hungUp_ = true;
            return {};
        }
        Bytes received;
        while (received.size() < expected) {
            pollfd p{fd_, POLLIN, 0};
            // A poll that times out or fails ends the loop without setting hungUp_; that counts as
            // silence.
            if (poll(&p, 1, waitMs) <= 0)
                break;
            std::uint8_t buffer[512];
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            // On a pseudo-terminal whose other side has closed, read returns zero or fails; that
            // is taken as the hang-up.
            if (got <= 0) {
                hungUp_ = true;
                break;
            }
            received.insert(received.end(), buffer, buffer + got);
        }
        return received;
    }
    // The last Exchange ended on the line's hang-up (a write or read the
    // closed line refused), not on a silence that ran out.
    bool HungUp() const { return hungUp_; }

private:
    int fd_;
    bool hungUp_ = false;
};

TEST(PtyRecorderServer, AnswersOverThePseudoTerminalUntilStopped)
{
    // Runs once unpaced (0) and once at 38400 baud, and expects the same answers at both.
    for (const int pace : {0, 38400}) {
        // The 0x55 reply below carries the third argument, 14, followed by 0x1234 low byte first.
        TRecorderSim recorder(TesselZervaNr, 0x1234, 14);
        // NeverAbandonMs keeps the gaps between this test's exchanges from ending an exchange
        // inside the recorder.
        TPtyRecorderServer server(recorder, pace, testing::NeverAbandonMs);
        ASSERT_TRUE(server.Open()) << server.ErrorText();
        auto served = std::async(std::launch::async, [&] { return server.Serve(); });
        const TStopsOnExit stops{server};
        {
            PtyClient client(server.SlavePath());
            ASSERT_TRUE(client.IsOpen());
            // Each expected count is exact, so a missing byte shows up as a short vector after the
            // five-second wait.
            EXPECT_EQ(client.Exchange({0x00}, 1), Bytes{0x00});
            EXPECT_EQ(client.Exchange({0x0C}, 2), (Bytes{0x0C, 2}));
            EXPECT_EQ(client.Exchange({0x0A}, 1), Bytes{0x0A});
            EXPECT_EQ(client.Exchange({0x55}, 4), (Bytes{0x51, 14, 0x34, 0x12}));
        }
        {
            // The program may close and open the port again.
            PtyClient client(server.SlavePath());
            EXPECT_EQ(client.Exchange({0x0C}, 2), (Bytes{0x0C, 2}));
        }
        server.Stop();
        EXPECT_TRUE(served.get());
    }
}

TEST(PtyRecorderServer, ABoxAnswersOnlyAtTheSpeedTheProgramSet)
{
    TRecorderSim recorder(TesselZervaNr, 1, 14);
    // The box answers only at 4800 baud, so the client's 9600 setting must get nothing.
    recorder.SetBoxBaudRate(4800);
    TPtyRecorderServer server(recorder, 0, testing::NeverAbandonMs);
    ASSERT_TRUE(server.Open());
    auto served = std::async(std::launch::async, [&] { return server.Serve(); });
    const TStopsOnExit stops{server};
    {
        PtyClient client(server.SlavePath());
        ASSERT_TRUE(client.SetSpeed(B9600));
        // The 200 ms wait keeps this expected silence short.
        EXPECT_EQ(client.Exchange({0x00}, 1, 200), Bytes{}) << "heard at 9600 baud";
        ASSERT_TRUE(client.SetSpeed(B4800));
        EXPECT_EQ(client.Exchange({0x00}, 1), Bytes{0x00});
    }
    server.Stop();
    EXPECT_TRUE(served.get());
}

TEST(PtyRecorderServer, TheProgressOfAWholeChipEraseFollowsItsAnswer)
{
    TRecorderSim recorder(31, 1, 3);
    recorder.SetEraseProgress(2, 5);
    TPtyRecorderServer server(recorder, 0, testing::NeverAbandonMs);
    ASSERT_TRUE(server.Open());
    auto served = std::async(std::launch::async, [&] { return server.Serve(); });
    const TStopsOnExit stops{server};
    {
        PtyClient client(server.SlavePath());
        // Both bytes go out in one write; the two progress bytes must come after the 0x21 echo and
        // before the 0x55 answer.
        EXPECT_EQ(client.Exchange({0x21, 0x55}, 4), (Bytes{0x21, 0x01, 0x01, 0x55}));
    }
    server.Stop();
    EXPECT_TRUE(served.get());
}

TEST(PtyRecorderServer, StopCutsALateAnswerShort)
{
    TRecorderSim recorder(TesselZervaNr, 1);
    // The held answer lasts ten minutes, so served.get() returning promptly shows that Stop ended
    // the wait.
    recorder.LateAnswerDelayMs = 600000;
    recorder.InjectFault(TSimFault::LateAnswer, 0x0C);
    TPtyRecorderServer server(recorder, 0, testing::NeverAbandonMs);
    ASSERT_TRUE(server.Open());
    auto served = std::async(std::launch::async, [&] { return server.Serve(); });
    const TStopsOnExit stops{server};
    PtyClient client(server.SlavePath());
    ASSERT_TRUE(client.Send(0x0C));
    // Once the recorder has heard the command it is holding its answer back.
    ASSERT_TRUE(testing::WaitUntil([&] { return !recorder.Commands().empty(); }, "the recorder's hearing of 0x0C"));
    server.Stop();
    EXPECT_TRUE(served.get());
}

TEST(PtyRecorderServer, ASilenceMidExchangeAbandonsIt)
{
    TRecorderSim recorder(TesselZervaNr, 1, 14);
    recorder.FillMemory(1, 5000);
    // A 20 ms limit: the client's silence after packet 1 soon ends the download inside the
    // recorder.
    TPtyRecorderServer server(recorder, 0, 20);
    ASSERT_TRUE(server.Open());
    auto served = std::async(std::launch::async, [&] { return server.Serve(); });
    const TStopsOnExit stops{server};
    {
        PtyClient client(server.SlavePath());
        const Bytes first = recorder.Packet(1);
        // One byte of 0x07 echo, then the whole of packet 1 in answer to 0x55, as DownloadAll
        // expects.
        ASSERT_EQ(client.Exchange({0x07, 0x55}, 1 + first.size()).size(), 1 + first.size());
        // The program gives up on the download and is silent for a while.
        EXPECT_TRUE(testing::WaitUntil([&] { return !recorder.MidExchange(); },
                                       "the recorder's end of the download the program left"));
        // Its next U is no longer a request for packet 2.
        ASSERT_TRUE(client.Send(0x55));
        // The stray 0x55 drew no answer, so these two bytes are only the answer to 0x0C.
        EXPECT_EQ(client.Exchange({0x0C}, 2), (Bytes{0x0C, 2}));
    }
    server.Stop();
    EXPECT_TRUE(served.get());
}

// A program on a virtual clock tells the recorder of its pauses: one as long
// as the line's patience ends the exchange, once what came before it has
// been answered; a shorter one changes nothing.
TEST(PtyRecorderServer, APauseOnTheProgramsClockIsHeardAfterWhatItSentBefore)
{
    TRecorderSim recorder(TesselZervaNr, 1, 14);
    recorder.FillMemory(1, 5000);
    TPtyRecorderServer server(recorder, 0, testing::NeverAbandonMs);
    ASSERT_TRUE(server.Open());
    auto served = std::async(std::launch::async, [&] { return server.Serve(); });
    const TStopsOnExit stops{server};
    {
        PtyClient client(server.SlavePath());
        const Bytes first = recorder.Packet(1);
        ASSERT_EQ(client.Exchange({0x07, 0x55}, 1 + first.size()).size(), 1 + first.size());
        // At 4800 baud the limit is 250 ms, as the speed test below expects, so 249 keeps the
        // download open and 250 ends it.
        server.HearSilence(249);
        EXPECT_TRUE(recorder.MidExchange()) << "shorter than 250 ms at 4800 baud";
        server.HearSilence(250);
        EXPECT_FALSE(recorder.MidExchange());

        // The U that closes the clearing needs no answer: the pause comes
        // after it, so it is no command of its own.
        const Bytes cleared = client.Exchange({0x0D}, 2);
        ASSERT_EQ(cleared.size(), 2u);
        EXPECT_EQ(cleared[0], 0x0D);
        ASSERT_TRUE(client.Send(0x55));
        server.HearSilence(1000);
        EXPECT_EQ(client.Exchange({0x0C}, 2), (Bytes{0x0C, 2}));
        // The 0x55 bytes are absent: neither counts as a command once the pause has closed the
        // exchange.
        EXPECT_EQ(recorder.Commands(), (Bytes{0x07, 0x0D, 0x0C}));
    }
    server.Stop();
    EXPECT_TRUE(served.get());
    // After Stop nothing is serving, and HearSilence must not block.
    server.HearSilence(1000); // nobody serves: it returns at once
}

TEST(PtyRecorderServer, TheSilenceThatAbandonsAnExchangeFollowsTheLineSpeed)
{
    TRecorderSim irva(TesselIrvaNr, 1);
    // 266 equals 64 characters of ten bits at 2400 baud: 640 / 2400 s, about 266.7 ms, truncated.
    EXPECT_EQ(TPtyRecorderServer(irva).AbandonAfterMilliseconds(), 266) << "64 characters at 2400 baud";
    // At 300 baud the same 64 characters would take about 2133 ms, so the 500 ms ceiling applies;
    // at 38400 they take about 16 ms and the 250 ms floor applies.
    EXPECT_EQ(TPtyRecorderServer(irva, 300).AbandonAfterMilliseconds(), 500) << "never above 500 ms";
    EXPECT_EQ(TPtyRecorderServer(irva, 38400).AbandonAfterMilliseconds(), 250) << "never below 250 ms";
    TRecorderSim zerva(TesselZervaNr, 1);
    EXPECT_EQ(TPtyRecorderServer(zerva).AbandonAfterMilliseconds(), 250);
    // A third argument overrides the derived limit, even below the 250 ms floor.
    EXPECT_EQ(TPtyRecorderServer(zerva, 0, 40).AbandonAfterMilliseconds(), 40);
}

// Asks for every packet of the download in turn and checks it arrives whole.
void DownloadAll(TRecorderSim &recorder, PtyClient &client, int packets)
{
    // A failed ASSERT here returns only from this helper, and the calling test goes on to its next
    // steps.
    ASSERT_EQ(client.Exchange({0x07}, 1), Bytes{0x07});
    for (int packet = 1; packet <= packets; ++packet) {
        const Bytes expected = recorder.Packet(packet);
        ASSERT_EQ(client.Exchange({0x55}, expected.size()), expected) << "packet " << packet;
    }
    // The closing 0xCC is sent without reading any reply.
    ASSERT_TRUE(client.Send(0xCC));
}

TEST(PtyRecorderServer, ServesALargeDownloadWholeAndInOrder)
{
    // A flash sarvo's 2 MiB: 8192 pages.
    TRecorderSim recorder(TesselSarvoFNr, 1, 14);
    // Filling the whole capacity makes the download cover every page: 2 MiB over 8192 packets is
    // 256 bytes each.
    recorder.FillMemory(11, recorder.MemoryCapacity());
    TPtyRecorderServer server(recorder, 0, testing::NeverAbandonMs);
    ASSERT_TRUE(server.Open()) << server.ErrorText();
    auto served = std::async(std::launch::async, [&] { return server.Serve(); });
    const TStopsOnExit stops{server};
    {
        PtyClient client(server.SlavePath());
        // Each packet is read to its exact size and compared, so a lost, extra or reordered byte
        // fails at that packet.
        DownloadAll(recorder, client, 8192);
        EXPECT_EQ(client.Exchange({0x0C}, 2), (Bytes{0x0C, 2}));
    }
    server.Stop();
    EXPECT_TRUE(served.get());
}

TEST(PtyRecorderServer, PacesPacketsWithoutLosingBytes)
{
    TRecorderSim recorder(TesselZervaNr, 1, 14);
    recorder.FillMemory(12, 2000);
    // Pacing at 115200 baud must still deliver every packet byte for byte.
    TPtyRecorderServer server(recorder, 115200, testing::NeverAbandonMs);
    ASSERT_TRUE(server.Open()) << server.ErrorText();
    auto served = std::async(std::launch::async, [&] { return server.Serve(); });
    const TStopsOnExit stops{server};
    {
        PtyClient client(server.SlavePath());
        DownloadAll(recorder, client, 3);
    }
    server.Stop();
    EXPECT_TRUE(served.get());
}

TEST(PtyRecorderServer, ALostPortClosesThePseudoTerminalUntilANewServerServes)
{
    // The line is lost once on the 0x0C command and once on the request for packet 2.
    for (const bool packet : {false, true}) {
        TRecorderSim recorder(TesselZervaNr, 1, 14);
        recorder.FillMemory(1, 5000);
        if (packet)
            recorder.InjectPacketFault(TSimFault::PortLost, 2);
        else
            recorder.InjectFault(TSimFault::PortLost, 0x0C);
        {
            TPtyRecorderServer server(recorder, 0, testing::NeverAbandonMs);
            ASSERT_TRUE(server.Open());
            auto served = std::async(std::launch::async, [&] { return server.Serve(); });
            const TStopsOnExit stops{server};
            PtyClient client(server.SlavePath());
            EXPECT_EQ(client.Exchange({0x00}, 1), Bytes{0x00});
            if (packet) {
                const Bytes first = recorder.Packet(1);
                EXPECT_EQ(client.Exchange({0x07, 0x55}, 1 + first.size()).size(), 1 + first.size());
                // No answer within 2000 ms marks the loss at packet 2.
                EXPECT_EQ(client.Exchange({0x55}, 1, 2000), Bytes{}) << "packet 2";
            } else {
                EXPECT_EQ(client.Exchange({0x0C}, 1, 2000), Bytes{});
            }
            EXPECT_TRUE(recorder.LineLost());
            // The program's side hears the hang-up, not a silence: a wait
            // only a hang outlasts ends on it.
            EXPECT_EQ(client.Exchange({0x00}, 1, test::HangDeadlineMs), Bytes{});
            EXPECT_TRUE(client.HungUp()) << "the lost line was heard as a silence";
            server.Stop();
            EXPECT_TRUE(served.get());
        }
        // A new cable: the same recorder answers on a new pseudo-terminal.
        recorder.RestoreLine();
        TPtyRecorderServer server(recorder, 0, testing::NeverAbandonMs);
        ASSERT_TRUE(server.Open());
        auto served = std::async(std::launch::async, [&] { return server.Serve(); });
        const TStopsOnExit stops{server};
        {
            PtyClient client(server.SlavePath());
            EXPECT_EQ(client.Exchange({0x0C}, 2), (Bytes{0x0C, 2}));
        }
        server.Stop();
        EXPECT_TRUE(served.get());
    }
}

} // namespace
} // namespace pelagon::sim
