/*
 * Tests TPtQuorvan operations built from several commands against the software recorder and its
 * downlink scenarios. Timings are read off the fixture clock through Now(). Stop() marks a pending
 * abort: the next wait throws EPtQuorvanAbort and consumes it, and ClearStop() drops one before it
 * is hit. WatchBytes lets a test act, including calling Stop(), at the moment a chosen byte is
 * written.
 */
#include "transceiver_fixture.h"

#include "telemetry/transceiver/pt_quorvan.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

using TScenario = sim::TSimArtic::TScenario;

// The software recorder behind the port, with a look at every byte the
// program writes.
class CompositeTest : public TransceiverTest {
protected:
    void WatchBytes(std::function<void(std::uint8_t)> watcher)
    {
        sim::TRecorderSim *far = recorder.get();
        // The watcher sees each byte before the recorder does. The reply is then built from the
        // recorder's output bytes and delay.
        port->SetFarEnd([far, watcher](std::uint8_t byte) {
            watcher(byte);
            const sim::TSimOutput out = far->Receive(byte);
            return TFakeRecorderPort::TReply{out.Bytes, out.DelayMs};
        });
    }

    TPtQuorvan transceiver;
};

TEST_F(CompositeTest, StartArticPowersLoadsResetsAndReadsTheInterrupt)
{
    ASSERT_TRUE(transceiver.StartArtic());
    // StartArtic runs power-on, the chip program load 0x5B, reset 0x3D, the line read 0x61 and the
    // INT register read 0x40, using the same bytes as the single commands.
    EXPECT_EQ(recorder->Commands(), (Bytes{0x2F, 0x5B, 0x3D, 0x61, 0x40}));
    // Reset makes the chip accept on line 1: one read of the lines is enough.
    EXPECT_TRUE(transceiver.InterruptLineSet(InterruptLine1));
    EXPECT_EQ(transceiver.IntRegByte(0), 0x80);
}

TEST_F(CompositeTest, StartArticEndsAtTheFirstFailedStep)
{
    // With the load unanswered, StartArtic sends nothing after 0x5B.
    recorder->InjectFault(sim::TSimFault::NoAnswer, 0x5B);
    EXPECT_FALSE(transceiver.StartArtic());
    EXPECT_EQ(recorder->Commands(), (Bytes{0x2F, 0x5B}));
}

struct TDownlinkCase {
    TScenario Scenario;
    std::uint32_t Id;
    std::uint8_t Kind;
    bool SessionRequest; // SessionRequestDownlinkTest
    bool RoundTrip;      // DownlinkRoundTripTest
};

TEST_F(CompositeTest, DownlinkTestsPassOnTheBeaconOrAShortIdOfTheirKind)
{
    // The beacon id passes the session test with kind 2 and the round trip with kind 1. The short
    // id 17 passes the round trip with kind 1, while id 300 passes neither test. The Quiet and
    // NoSatellite scenarios pass nothing.
    const TDownlinkCase cases[] = {
        {TScenario::Downlink, 0x0D1F0A35, 2, true, false},
        {TScenario::Downlink, 0x0D1F0A35, 1, false, true},
        {TScenario::Downlink, 17, 1, false, true},
        {TScenario::Downlink, 300, 2, false, false},
        {TScenario::Downlink, 300, 1, false, false},
        {TScenario::Quiet, 0x0D1F0A35, 2, false, false},
        {TScenario::NoSatellite, 0x0D1F0A35, 2, false, false},
    };
    for (const TDownlinkCase &c : cases) {
        recorder->SetArticScenario(c.Scenario, c.Id, c.Kind, 5);
        // Separate transceivers keep the state of one test out of the other.
        TPtQuorvan session;
        EXPECT_EQ(session.SessionRequestDownlinkTest(), c.SessionRequest) << c.Id << " kind " << int(c.Kind);
        TPtQuorvan roundTrip;
        EXPECT_EQ(roundTrip.DownlinkRoundTripTest(), c.RoundTrip) << c.Id << " kind " << int(c.Kind);
    }
}

TEST_F(CompositeTest, WithoutASatelliteTheSessionRequestEndsOnLineTwo)
{
    recorder->SetArticScenario(TScenario::NoSatellite);
    const std::int64_t start = Now();
    EXPECT_FALSE(transceiver.SessionRequestDownlinkTest());
    // Once round: five reads of the lines, a second apart.
    EXPECT_LT(Now() - start, 10000);
    EXPECT_TRUE(transceiver.InterruptLineSet(InterruptLine2));
}

TEST_F(CompositeTest, TheSessionRequestPollsItsRoundsAfterTheSession)
{
    recorder->SetArticScenario(TScenario::Quiet);
    ASSERT_TRUE(transceiver.OpenSessionRequestToArgos3());
    EXPECT_TRUE(transceiver.WorkAround());
}

TEST_F(CompositeTest, StopInAnsemModesLongWaitEndsItAtOnceAndTheNextOperationRunsClean)
{
    std::int64_t stoppedAt = -1;
    // On the first 0x41 written, Stop() is called from inside the port callback. AnsemMode must
    // then throw within 10 s instead of finishing its wait.
    WatchBytes([&](std::uint8_t byte) {
        if (byte == 0x41 && stoppedAt < 0) {
            stoppedAt = Now();
            transceiver.Stop();
        }
    });
    EXPECT_THROW(transceiver.AnsemMode(), EPtQuorvanAbort);
    ASSERT_GE(stoppedAt, 0);
    EXPECT_LT(Now() - stoppedAt, 10000);
    // The wait consumed the Stop.
    const std::int64_t next = Now();
    // The next operation is not aborted and runs its own waits in full, at least 3000 ms.
    EXPECT_TRUE(transceiver.WorkAround());
    EXPECT_GE(Now() - next, 3000);
}

TEST_F(CompositeTest, AStopOutsideAWaitEndsTheNextWaitUnlessCleared)
{
    transceiver.Stop();
    EXPECT_THROW(transceiver.WorkAround(), EPtQuorvanAbort);
    transceiver.Stop();
    transceiver.ClearStop();
    EXPECT_TRUE(transceiver.WorkAround());
}

TEST_F(CompositeTest, TransmissionsFollowEachOtherEvery45Seconds)
{
    std::vector<std::int64_t> transmissions;
    int rounds = 0;
    // 0x45 is the transmit-and-sleep command. The first three are timed, and Stop() on the third
    // makes the loop throw at its next wait.
    WatchBytes([&](std::uint8_t byte) {
        if (byte == 0x45 && ++rounds <= 3)
            transmissions.push_back(Now());
        if (rounds == 3)
            transceiver.Stop();
    });
    EXPECT_THROW(transceiver.TransmitDataToArgos3(), EPtQuorvanAbort);
    ASSERT_EQ(transmissions.size(), 3u);
    EXPECT_EQ(transmissions[1] - transmissions[0], 45000);
    EXPECT_EQ(transmissions[2] - transmissions[1], 45000);
}

TEST_F(CompositeTest, ATransmitLoopOnADeadLinkStillStops)
{
    int bytes = 0;
    port->SetFarEnd([&](std::uint8_t byte) {
        ++bytes;
        // The four set-up steps succeed, then the recorder falls silent.
        TFakeRecorderPort::TReply reply;
        // Among the first eight bytes, the odd ones are commands and are echoed. Bytes 4 and 8 get
        // three status bytes and the rest get U; after that the recorder stays silent. Stop() at
        // byte 40 shows the loop still reaches a wait and aborts.
        if (bytes <= 8)
            reply.Bytes = bytes % 2 == 1 ? Bytes{byte} : (bytes == 4 || bytes == 8 ? Bytes{0, 0, 0} : Bytes{0x55});
        if (bytes == 40)
            transceiver.Stop();
        return reply;
    });
    EXPECT_THROW(transceiver.TransmitDataToArgos2(), EPtQuorvanAbort);
}

TEST_F(CompositeTest, AReceptionRoundTimesOutWithoutLineOne)
{
    recorder->SetArticScenario(TScenario::Quiet);
    // A quiet round never sets line one, so it is false. With a downlink and the receive mode set
    // first, the round succeeds and the RX buffer decodes to the beacon id.
    EXPECT_FALSE(transceiver.ReceiveDataFromSatellite_loop(10));
    recorder->SetArticScenario(TScenario::Downlink, 0x0D1F0A35, 2, 2);
    ASSERT_TRUE(transceiver.Set1MesRx());
    EXPECT_TRUE(transceiver.ReceiveDataFromSatellite_loop(10));
    const std::optional<TDownlinkMessage> message = DecodeDownlinkMessage(transceiver.RxBuffer());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Id, 0x0D1F0A35u);
}

TEST_F(CompositeTest, AReceptionRoundWaitsUpToItsSeconds)
{
    recorder->SetArticScenario(TScenario::Quiet);
    const std::int64_t start = Now();
    EXPECT_FALSE(transceiver.ReceiveDataFromSatellite_loop(10));
    // Nine waits between ten reads, then 100 ms and the 5 s after the clear.
    EXPECT_GE(Now() - start, 9000 + 100 + 5000);
    EXPECT_LT(Now() - start, 10000 + 100 + 5000 + 1000);
}

} // namespace
} // namespace pelagon
