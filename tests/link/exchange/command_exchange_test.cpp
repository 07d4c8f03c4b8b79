/*
 * Exercises the command exchange primitives and the online check against a fake port or a software
 * recorder, driven on a virtual clock. Each test scripts the far end's answers, calls one
 * primitive and then checks its result, the link error code, the bytes written and the pauses
 * taken. The fixture's `waits` records every pause in order and `Now()` gives the elapsed virtual
 * milliseconds, so timing is asserted exactly without real sleeping. Stop, vanishing and closed
 * ports, and USB devices held by the form are checked too, as is the one-based indexing of the
 * receive buffer.
 */
#include "link/exchange/command_exchange.h"
#include "link/device/link_errors.h"
#include "link_fixture.h"

#include <algorithm>
#include <functional>
#include <future>
#include <thread>

namespace pelagon {
namespace {

using Fault = TFakeRecorderPort::TFault;
using sim::TRecorderSim;
using sim::TSimFault;

// Short alias so the reply tables below stay readable; every acceptance byte written or answered
// is this value.
constexpr std::uint8_t U = AcceptByte;

// Base fixture for the primitive tests: a fast box type and an open fake port, so no pauses appear
// unless a test picks another type.
class ExchangeTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        UseType(TesselZervaNr); // a box type with no slow pauses
        OpenPort();
    }

    // Sets every byte of the receive buffer, so a test can see whether a failed primitive touched
    // it.
    void FillBuffer(std::uint8_t value) { Link().ReceiveBuffer.fill(value); }
    // Returns the first n raw bytes from data(). Because the buffer's operator[] is one-based,
    // these are registers 1..n.
    Bytes BufferBytes(std::size_t n) const
    {
        const RegisterImage &buffer = Link().ReceiveBuffer;
        return Bytes(buffer.data(), buffer.data() + n);
    }
};

// One scripted exchange. Each element of Replies is the far end's answer to one written byte, in
// order: {{0x0D, U}} answers the command with echo and status at once, while {{0x0D}, {U}} answers
// the command and then the acceptance byte separately.
struct ReplyCase {
    const char *Name;
    std::vector<Bytes> Replies;
    bool Result;
    std::uint8_t Code;
};

// ---- SendCommandGetStatus ----

TEST_F(ExchangeTest, GetStatusJudgesEchoAndStatus)
{
    // An empty reply list gives an echo timeout, and an echo with no status gives a data timeout.
    // In every case only the command byte is written.
    const ReplyCase cases[] = {
        {"accepted", {{0x0D, U}}, true, LinkOK},
        {"silent", {}, false, LinkEchoTimeout},
        {"echo only", {{0x0D}}, false, LinkDataTimeout},
        {"wrong echo", {{0x0C, U}}, false, LinkWrongCommandEcho},
        {"clock not initialised", {{0x0D, RefuseByte}}, false, LinkClockInitError},
        {"other status", {{0x0D, 0x00}}, false, LinkWrongData},
    };
    for (const ReplyCase &c : cases) {
        // Clears what earlier cases wrote, so each case checks only its own bytes.
        port->ClearWritten();
        Answer(Replies(c.Replies));
        EXPECT_EQ(SendCommandGetStatus(0x0D), c.Result) << c.Name;
        EXPECT_EQ(Link().LinkErrorCode, c.Code) << c.Name;
        EXPECT_EQ(Written(), Bytes{0x0D}) << c.Name;
    }
}

// A refusal still fails the call, but its status byte is left at index 1 for callers to inspect.
TEST_F(ExchangeTest, GetStatusKeepsARefusalInTheBuffer)
{
    Answer(Replies({{0x1C, RefuseByte}}));
    EXPECT_FALSE(SendCommandGetStatus(0x1C));
    EXPECT_EQ(Link().ReceiveBuffer[1], 0x33);
}

TEST_F(ExchangeTest, SlowTypesPauseBeforeTheCommand)
{
    // With this type a single PreCommandDelay is expected before the command is sent.
    UseType(TesselHeartNr);
    Answer(Replies({{0x0D, U}}));
    EXPECT_TRUE(SendCommandGetStatus(0x0D));
    EXPECT_EQ(waits, std::vector<int>{PreCommandDelay});
}

// ---- SendCommandAcknowledged ----

TEST_F(ExchangeTest, AcknowledgedSendsUAndJudgesTheAcknowledge)
{
    // Like ReplyCase, plus the bytes expected on the wire. U is written only once the echo has
    // matched.
    struct Case {
        const char *Name;
        std::vector<Bytes> Replies;
        bool Result;
        std::uint8_t Code;
        Bytes Written;
    };
    // A missing acknowledge reports LinkEchoTimeout, as a missing echo does, not LinkDataTimeout.
    const Case cases[] = {
        {"accepted", {{0x0D}, {U}}, true, LinkOK, {0x0D, U}},
        {"no echo", {}, false, LinkEchoTimeout, {0x0D}},
        {"wrong echo", {{0x0E}}, false, LinkWrongCommandEcho, {0x0D}},
        {"no acknowledge", {{0x0D}}, false, LinkEchoTimeout, {0x0D, U}},
        {"refused", {{0x0D}, {RefuseByte}}, false, LinkClockInitError, {0x0D, U}},
        {"other", {{0x0D}, {0x01}}, false, LinkWrongData, {0x0D, U}},
    };
    for (const Case &c : cases) {
        port->ClearWritten();
        Answer(Replies(c.Replies));
        EXPECT_EQ(SendCommandAcknowledged(0x0D), c.Result) << c.Name;
        EXPECT_EQ(Link().LinkErrorCode, c.Code) << c.Name;
        EXPECT_EQ(Written(), c.Written) << c.Name;
    }
}

// At 4800 Bd the one-byte pause is 2 ms, twice the 1 ms seen at 9600 Bd in
// AckReadDataSendsUBeforeTheData. The expected order is a 1000 ms wait, then PreCommandDelay,
// AcknowledgeDelay, the byte pause and a doubled AcknowledgeDelay.
TEST_F(ExchangeTest, AcknowledgedPausesForTheSlowRecorders)
{
    UseType(TesselHulmaNr);
    Link().LinkBaudRate = 4800;
    Answer(Replies({{0x12}, {U}}));
    EXPECT_TRUE(SendCommandAcknowledged(0x12));
    EXPECT_EQ(waits, (std::vector<int>{1000, PreCommandDelay, AcknowledgeDelay, 2, 2 * AcknowledgeDelay}));
}

TEST_F(ExchangeTest, AcknowledgedOnUsbSkipsThePauses)
{
    UseType(VostrelCTDnr);
    // A USB device held by the form takes all traffic. The serial port stays unwritten and none of
    // the type's pauses are taken.
    auto usb = std::make_shared<TFakeRecorderPort>(clock);
    usb->SetAlwaysOpen(true);
    usb->SetFarEnd(Replies({{0x29}, {U}}));
    ComForm().HoldUsbDevice(usb);
    EXPECT_TRUE(SendCommandAcknowledged(0x29));
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(usb->Written(), (Bytes{0x29, U}));
    EXPECT_TRUE(Written().empty());
}

// ---- SendCommandReadData ----

TEST_F(ExchangeTest, ReadDataPutsTheReplyFromIndexOne)
{
    // A single reply carries the echo and the four data bytes. The data lands in registers 1..4
    // and the echo is not stored.
    Answer(Replies({{0x0A, 0x51, 14, 0x39, 0x30}}));
    EXPECT_TRUE(SendCommandReadData(0x0A, 4));
    EXPECT_EQ(BufferBytes(4), (Bytes{0x51, 14, 0x39, 0x30}));
    EXPECT_EQ(Written(), Bytes{0x0A});
}

TEST_F(ExchangeTest, ReadDataFailuresLeaveTheBufferUnchanged)
{
    // Buffer filled with 9 before each case shows that a short, silent or mis-echoed reply stores
    // nothing.
    const ReplyCase cases[] = {
        {"one byte missing", {{0x0A, 1, 2, 3}}, false, LinkDataTimeout},
        {"silent", {}, false, LinkEchoTimeout},
        {"wrong echo", {{0x0B, 1, 2, 3, 4}}, false, LinkWrongCommandEcho},
    };
    for (const ReplyCase &c : cases) {
        FillBuffer(9);
        Answer(Replies(c.Replies));
        EXPECT_EQ(SendCommandReadData(0x0A, 4), c.Result) << c.Name;
        EXPECT_EQ(Link().LinkErrorCode, c.Code) << c.Name;
        EXPECT_EQ(BufferBytes(4), (Bytes{9, 9, 9, 9})) << c.Name;
    }
}

// Only the echo and one data byte arrive. The expected 20 * 5 counts 20 ms for each of five reply
// bytes, which fits the echo plus four data bytes, on top of the 2000 ms command timeout.
TEST_F(ExchangeTest, ReadDataTimesOutOnTheVirtualClock)
{
    Answer(Replies({{0x0A, 1}}));
    EXPECT_FALSE(SendCommandReadData(0x0A, 4));
    EXPECT_EQ(Now(), 20 * 5 + 2000) << "20 ms per byte plus the command timeout";
}

// ---- SendCommandAckReadData ----

TEST_F(ExchangeTest, AckReadDataSendsUBeforeTheData)
{
    // The echo answers the command, and the data is sent only in answer to U.
    Answer(Replies({{0x06}, {1, 2, 3}}));
    EXPECT_TRUE(SendCommandAckReadData(0x06, 3));
    EXPECT_EQ(Written(), (Bytes{0x06, U}));
    EXPECT_EQ(BufferBytes(3), (Bytes{1, 2, 3}));
    EXPECT_EQ(waits, std::vector<int>{1}) << "the box pause for one byte at 9600 Bd";
}

TEST_F(ExchangeTest, AckReadDataFailures)
{
    // After the echo, silence is an echo timeout and a partial block is a data timeout. The buffer
    // is untouched in all four cases.
    const ReplyCase cases[] = {
        {"no echo", {}, false, LinkEchoTimeout},
        {"wrong echo", {{0x07}}, false, LinkWrongCommandEcho},
        {"no data", {{0x06}}, false, LinkEchoTimeout},
        {"some data", {{0x06}, {1, 2}}, false, LinkDataTimeout},
    };
    for (const ReplyCase &c : cases) {
        FillBuffer(9);
        Answer(Replies(c.Replies));
        EXPECT_EQ(SendCommandAckReadData(0x06, 3), c.Result) << c.Name;
        EXPECT_EQ(Link().LinkErrorCode, c.Code) << c.Name;
        EXPECT_EQ(BufferBytes(3), (Bytes{9, 9, 9})) << c.Name;
    }
}

TEST_F(ExchangeTest, AckReadDataSlowFlagAndForcedWait)
{
    // Passing the slow flag and a forced wait of 300 gives, in order, PreCommandDelay,
    // AcknowledgeDelay twice, the one-byte pause and finally the forced 300 ms.
    UseType(VostrelCTDnr); // a cable type: no box pause of its own
    Answer(Replies({{0x0A}, {1, 2, 3, 4}}));
    EXPECT_TRUE(SendCommandAckReadData(0x0A, 4, 300, true));
    EXPECT_EQ(waits, (std::vector<int>{PreCommandDelay, AcknowledgeDelay, AcknowledgeDelay, 1, 300}));
}

// Over USB every other pause is skipped, but the forced wait is still taken.
TEST_F(ExchangeTest, AckReadDataForcedWaitStaysOnUsb)
{
    auto usb = std::make_shared<TFakeRecorderPort>(clock);
    usb->SetAlwaysOpen(true);
    usb->SetFarEnd(Replies({{0x17}, {1, 2, 3, 4, 5, 6}}));
    ComForm().HoldUsbDevice(usb);
    EXPECT_TRUE(SendCommandAckReadData(0x17, 6, 250));
    EXPECT_EQ(waits, std::vector<int>{250});
}

// ---- SendCommandWriteEchoed ----

// Echoes each data byte twice, the second echo of byte `wrong` spoilt, and
// stays silent from byte `silent` on.
TFakeRecorderPort::TFarEnd DoubleEcho(std::uint8_t command, int wrong, int silent)
{
    // Starts at -1 to mark the command byte. It is held in a shared_ptr because the lambda
    // captures by value and is not mutable, and so that copies of the far end share one counter.
    auto count = std::make_shared<int>(-1);
    return [=](std::uint8_t byte) {
        TFakeRecorderPort::TReply reply;
        // First byte: answer only a matching command with its echo. Any other first byte gets
        // silence, which makes it a wrong-echo or timeout case for the caller.
        if (*count < 0) {
            *count = 0;
            if (byte == command)
                reply.Bytes = {byte};
            return reply;
        }
        // An acceptance byte before any data gets no answer, so calls that send U after the
        // command still line up data byte k with count k.
        if (byte == U && *count == 0)
            return reply;
        // Data bytes are counted from 1. Once count reaches `silent` nothing more is answered.
        ++*count;
        if (*count >= silent)
            return reply;
        // XOR with 0xFF flips every bit, so the spoilt second echo can never equal the byte sent.
        reply.Bytes = {byte, static_cast<std::uint8_t>(*count == wrong ? byte ^ 0xFF : byte)};
        return reply;
    };
}

TEST_F(ExchangeTest, WriteEchoedSendsTheWholeBlockDespiteAWrongEcho)
{
    // Registers 1..5 get 0x11..0x15, which are exactly the data bytes expected on the wire.
    for (std::size_t i = 1; i <= 5; ++i)
        Link().ReceiveBuffer[static_cast<RegisterImage::Register>(i)] = static_cast<std::uint8_t>(0x10 + i);
    Answer(DoubleEcho(0x16, 3, 99));
    // The second echo of byte 3 is wrong, yet all five bytes are still sent and the failure is
    // reported only at the end as LinkWrongData.
    EXPECT_FALSE(SendCommandWriteEchoed(0x16, 5, 2, false));
    EXPECT_EQ(Link().LinkErrorCode, LinkWrongData);
    EXPECT_EQ(Written(), (Bytes{0x16, 0x11, 0x12, 0x13, 0x14, 0x15}));

    port->ClearWritten();
    Answer(DoubleEcho(0x16, 99, 99));
    // With the last argument true, U is written after the command and before the data.
    EXPECT_TRUE(SendCommandWriteEchoed(0x16, 5, 2, true));
    EXPECT_EQ(Written(), (Bytes{0x16, U, 0x11, 0x12, 0x13, 0x14, 0x15}));
}

TEST_F(ExchangeTest, WriteEchoedStopsAtAMissingEcho)
{
    for (std::size_t i = 1; i <= 4; ++i)
        Link().ReceiveBuffer[static_cast<RegisterImage::Register>(i)] = static_cast<std::uint8_t>(i);
    // With silent = 2, byte 1 is echoed and byte 2 gets no answer. Writing stops right there with
    // a data timeout, so byte 3 is never sent.
    Answer(DoubleEcho(0x16, 99, 2));
    EXPECT_FALSE(SendCommandWriteEchoed(0x16, 4, 2, false));
    EXPECT_EQ(Link().LinkErrorCode, LinkDataTimeout);
    EXPECT_EQ(Written(), (Bytes{0x16, 1, 2}));
}

TEST_F(ExchangeTest, WritesNeverSendMoreThanTheBufferHolds)
{
    // One byte more than the buffer holds is refused by both write primitives before anything is
    // written.
    const std::size_t size = Link().ReceiveBuffer.size();
    EXPECT_FALSE(SendCommandWriteEchoed(0x16, size + 1, 1, false));
    EXPECT_EQ(Link().LinkErrorCode, LinkWrongData);
    EXPECT_FALSE(SendCommandWriteAcknowledged(0x08, size + 1, 2));
    EXPECT_EQ(Link().LinkErrorCode, LinkWrongData);
    EXPECT_TRUE(Written().empty());
}

// ---- SendCommandWriteAcknowledged ----

class WriteAcknowledgedTest : public ExchangeTest {
protected:
    // Replaces the scripted far end with a full software recorder, so a block write really changes
    // its stored image.
    void SetUp() override
    {
        ExchangeTest::SetUp();
        ConnectSim(recorder);
    }

    // The new image in the receive buffer, as a caller prepares it.
    RegisterImage NewImage()
    {
        // Starts from the recorder's image so the size matches, then sets register i to i * 7. The
        // first data bytes are 7, 14 and 21, as the expected writes below show.
        RegisterImage image = recorder.Rid();
        for (std::size_t i = 1; i <= image.size(); ++i)
            image[static_cast<RegisterImage::Register>(i)] = static_cast<std::uint8_t>(i * 7);
        // Copies raw storage to raw storage, so register i of the image becomes register i of the
        // receive buffer.
        std::copy(image.data(), image.data() + image.size(), Link().ReceiveBuffer.data());
        return image;
    }

    TRecorderSim recorder{TesselZervaNr, 1234};
};

TEST_F(WriteAcknowledgedTest, TheRecorderStoresAConfirmedBlock)
{
    const RegisterImage image = NewImage();
    EXPECT_TRUE(SendCommandWriteAcknowledged(0x08, image.size(), 2));
    EXPECT_EQ(Link().LinkErrorCode, LinkOK);
    EXPECT_EQ(recorder.Rid(), image);
    const Bytes written = Written();
    // The command and U, then each data byte followed by its U.
    ASSERT_EQ(written.size(), 2 + 2 * image.size());
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 4), (Bytes{0x08, U, 7, U}));
}

TEST_F(WriteAcknowledgedTest, AWrongEchoStopsTheBlockWithTheStopByte)
{
    const RegisterImage before = recorder.Rid();
    NewImage();
    // The fault indexes used here place the echo of data byte k at 2k - 1 and its confirmation at
    // 2k. For k = 3 that gives 5.
    recorder.InjectFault(TSimFault::WrongEcho, 0x08, 2 * 3 - 1); // the echo of data byte 3
    EXPECT_FALSE(SendCommandWriteAcknowledged(0x08, before.size(), 2));
    EXPECT_EQ(Link().LinkErrorCode, LinkWrongData);
    // After the bad echo of 21, StopByte is sent in place of U, and the recorder keeps its old
    // image.
    EXPECT_EQ(Written(), (Bytes{0x08, U, 7, U, 14, U, 21, StopByte}));
    EXPECT_EQ(recorder.Rid(), before) << "a stopped block is not written";
}

TEST_F(WriteAcknowledgedTest, AWrongConfirmationFails)
{
    NewImage();
    recorder.InjectFault(TSimFault::CorruptByte, 0x08, 2 * 2); // the confirmation of data byte 2
    EXPECT_FALSE(SendCommandWriteAcknowledged(0x08, recorder.Rid().size(), 2));
    EXPECT_EQ(Link().LinkErrorCode, LinkWrongData);
    // A bad confirmation of byte 2 ends the block after that byte's U, without a stop byte.
    EXPECT_EQ(Written(), (Bytes{0x08, U, 7, U, 14, U}));
}

TEST_F(WriteAcknowledgedTest, AMissingEchoOrConfirmationIsADataTimeout)
{
    NewImage();
    recorder.InjectFault(TSimFault::DropByte, 0x08, 3); // the echo of data byte 2
    // Only 5 bytes are written here; failing early does not depend on the block length.
    EXPECT_FALSE(SendCommandWriteAcknowledged(0x08, 5, 2));
    EXPECT_EQ(Link().LinkErrorCode, LinkDataTimeout);

    recorder.InjectFault(TSimFault::DropByte, 0x08, 2); // the confirmation of data byte 1
    EXPECT_FALSE(SendCommandWriteAcknowledged(0x08, 5, 2));
    EXPECT_EQ(Link().LinkErrorCode, LinkDataTimeout);
}

// With both checks off, the wrong echo and the bad confirmation pass unnoticed. The call does not
// switch the checks back on by itself.
TEST_F(WriteAcknowledgedTest, ABoxWithoutTheCableOptionKeepsItsChecks)
{
    NewImage();
    Link().DataEchoCheck = false;
    Link().ConfirmCheck = false;
    const std::size_t size = recorder.Rid().size();
    recorder.InjectFault(TSimFault::WrongEcho, 0x08, 1);
    recorder.InjectFault(TSimFault::CorruptByte, 0x08, 2);
    EXPECT_TRUE(SendCommandWriteAcknowledged(0x08, size, 2)) << "nothing is checked";
    EXPECT_FALSE(Link().DataEchoCheck);

    // Setting the cable option makes the call turn both checks on, as the flags read afterwards
    // show.
    Link().UsingKelvaraComCable = true;
    EXPECT_TRUE(SendCommandWriteAcknowledged(0x08, size, 2));
    EXPECT_TRUE(Link().DataEchoCheck);
    EXPECT_TRUE(Link().ConfirmCheck);
}

// On this cable type the data echo is checked but confirmations are not. Each data byte is
// followed by U, except the last, which is followed by StopByte.
TEST_F(ExchangeTest, EraseOnTheFastCableRecordersPollsTheEchoAndEndsWithStop)
{
    UseType(VostrelCTDnr);
    Link().ReceiveBuffer[1] = 0xA1;
    Link().ReceiveBuffer[2] = 0xA2;
    Link().ReceiveBuffer[3] = 0xA3;
    // An erase takes its time: every data echo comes 600 ms late.
    auto started = std::make_shared<bool>(false);
    // The first byte written gets an immediate echo. After that, only data bytes 0xA1..0xA3 are
    // echoed, each 600 ms late, and U gets silence.
    Answer([started](std::uint8_t byte) {
        TFakeRecorderPort::TReply reply;
        if (!*started) {
            *started = true;
            reply.Bytes = {byte};
        } else if (byte >= 0xA1 && byte <= 0xA3) {
            reply.Bytes = {byte};
            reply.DelayMs = 600;
        }
        return reply;
    });
    EXPECT_TRUE(SendCommandWriteAcknowledged(0x12, 3, 1));
    EXPECT_EQ(Written(), (Bytes{0x12, U, 0xA1, U, 0xA2, U, 0xA3, StopByte}));
    EXPECT_TRUE(Link().DataEchoCheck);
    EXPECT_FALSE(Link().ConfirmCheck);
    // Each of the three data bytes contributes the pattern 1, 1, 200, and the block ends with a
    // final 1.
    EXPECT_EQ(waits, (std::vector<int>{1, 1, 200, 1, 1, 200, 1, 1, 200, 1}));
}

// The data byte is never echoed, so polling gives up after exactly twenty 200 ms waits with a data
// timeout.
TEST_F(ExchangeTest, APolledEchoGivesUpAfterTwentyRounds)
{
    UseType(VostrelTDNr);
    Link().ReceiveBuffer[1] = 0x42;
    Answer(Replies({{0x14}}));
    EXPECT_FALSE(SendCommandWriteAcknowledged(0x14, 1, 1));
    EXPECT_EQ(Link().LinkErrorCode, LinkDataTimeout);
    EXPECT_EQ(std::count(waits.begin(), waits.end(), 200), 20);
}

// ---- Stop, lost devices ----

TEST_F(ExchangeTest, StopFromAnotherThreadEndsABlockedReadWithEscActivation)
{
    // The port blocks on read. The notifier fires once the read is blocked, so Stop is sure to hit
    // a read in progress and not the already-stopped path.
    port->InjectFault(Fault::Hang);
    std::promise<void> blocked;
    port->SetHangNotifier([&] { blocked.set_value(); });
    // Runs the primitive on another thread, because the test thread must stay free to call Stop.
    auto result = std::async(std::launch::async, [] { return SendCommandGetStatus(0x0D); });
    blocked.get_future().wait();
    ComForm().Delay().Stop();
    EXPECT_FALSE(result.get());
    EXPECT_EQ(Link().LinkErrorCode, LinkStopped);
}

TEST_F(ExchangeTest, EveryPrimitiveEndsWithEscActivationOnceStopped)
{
    // Stopping before any call makes every primitive fail at once with LinkStopped. No virtual
    // time passes, so nothing is sent and waited on.
    ComForm().Delay().Stop();
    TRecorderSim recorder(TesselZervaNr, 77);
    ConnectSim(recorder);
    const std::pair<const char *, std::function<bool()>> primitives[] = {
        {"GetStatus", [] { return SendCommandGetStatus(0x0D); }},
        {"Acknowledged", [] { return SendCommandAcknowledged(0x0D); }},
        {"ReadData", [] { return SendCommandReadData(0x0C, 1); }},
        {"AckReadData", [] { return SendCommandAckReadData(0x06, 10); }},
        {"WriteEchoed", [] { return SendCommandWriteEchoed(0x16, 2, 1, false); }},
        {"WriteAcknowledged", [] { return SendCommandWriteAcknowledged(0x08, 2, 2); }},
    };
    // Every primitive is checked in turn against the same stopped link.
    for (const auto &[name, primitive] : primitives) {
        EXPECT_FALSE(primitive()) << name;
        EXPECT_EQ(Link().LinkErrorCode, LinkStopped) << name;
    }
    EXPECT_EQ(Now(), 0) << "nothing waited";
}

TEST_F(ExchangeTest, TheStopFlagOutlivesResetEvent)
{
    ComForm().Delay().Stop();
    // ResetEvent does not clear the stop, so the next read still fails without waiting.
    ComForm().Delay().ResetEvent();
    EXPECT_FALSE(SendCommandReadData(0x0C, 1));
    EXPECT_EQ(Link().LinkErrorCode, LinkStopped);
    EXPECT_EQ(Now(), 0) << "a stopped link reads nothing";
}

TEST_F(ExchangeTest, APortThatDisappearsGivesDeviceError)
{
    TRecorderSim recorder(TesselZervaNr, 77);
    ConnectSim(recorder);
    Link().ReceiveBuffer.fill(1);
    // The port vanishes after four bytes have been written, which ends the block after the first
    // data byte's U.
    port->InjectFault(Fault::Vanish, 4);
    EXPECT_FALSE(SendCommandWriteAcknowledged(0x08, 10, 2));
    EXPECT_EQ(Link().LinkErrorCode, LinkDeviceError);
    EXPECT_EQ(Written(), (Bytes{0x08, U, 1, U}));
    // A later call on the lost port fails with LinkDeviceError and does not advance the clock.
    const std::int64_t lost = Now();
    EXPECT_FALSE(SendCommandReadData(0x0C, 1));
    EXPECT_EQ(Link().LinkErrorCode, LinkDeviceError);
    EXPECT_EQ(Now(), lost) << "a dead port does not wait out its timeouts";
}

TEST_F(ExchangeTest, AClosedPortGivesDeviceError)
{
    port->Close();
    EXPECT_FALSE(SendCommandGetStatus(0x0D));
    EXPECT_EQ(Link().LinkErrorCode, LinkDeviceError);
}

TEST_F(ExchangeTest, ALateAnswerIsATimeout)
{
    TRecorderSim recorder(TesselZervaNr, 77);
    ConnectSim(recorder);
    // The recorder does answer, but too late, so the command echo times out.
    recorder.InjectFault(TSimFault::LateAnswer, 0x0A);
    EXPECT_FALSE(SendCommandReadData(0x0A, 4));
    EXPECT_EQ(Link().LinkErrorCode, LinkEchoTimeout);
}

TEST_F(ExchangeTest, ClearReceiveBufferClearsFromIndexOne)
{
    // Only registers 1..3 are zeroed; register 4 keeps its 5.
    FillBuffer(5);
    ClearReceiveBuffer(3);
    EXPECT_EQ(BufferBytes(4), (Bytes{0, 0, 0, 5}));
}

TEST_F(ExchangeTest, ReadsGrowAnUnsizedBuffer)
{
    // A default image is unsized. A read must grow it before storing register 1.
    Link().ReceiveBuffer = RegisterImage();
    Answer(Replies({{0x0C, 2}}));
    EXPECT_TRUE(SendCommandReadData(0x0C, 1));
    EXPECT_EQ(Link().ReceiveBuffer[1], 2);
}

// ---- ConnectAndCheckOnline ----

class OnlineTest : public LinkTest {
protected:
    // answeringAs: the software recorder's type, where it cannot be the
    // program's; wake and online check are the same bytes for every type.
    void Use(TLoggerType type, TLoggerType answeringAs)
    {
        // The program is told one type while the recorder may answer as another. That works
        // because wake and online check use the same bytes for every type.
        UseType(type);
        recorder = std::make_unique<TRecorderSim>(answeringAs, 4321);
        ConnectSim(*recorder);
    }
    void Use(TLoggerType type) { Use(type, type); }

    std::unique_ptr<TRecorderSim> recorder;
};

// One wake byte, answered at once, is followed directly by the online check. The waits are the 500
// ms power-on pause and one 100 ms wake pause.
TEST_F(OnlineTest, ARecorderThatAnswersTheFirstWakeByteGetsOnlyOne)
{
    Use(TesselZervaNr);
    EXPECT_TRUE(ConnectAndCheckOnline(TesselZervaNr));
    EXPECT_TRUE(Core().RecorderOnLine);
    EXPECT_EQ(Written(), (Bytes{WakeByte, OnlineCheckCommand}));
    EXPECT_EQ(waits, (std::vector<int>{500, 100})) << "power-on, one wake pause";
}

TEST_F(OnlineTest, UpToThreeWakeBytes)
{
    Use(TesselZervaNr);
    // The first two wake bytes go unanswered, so a third is sent and answered.
    recorder->InjectFault(TSimFault::NoAnswer, WakeByte, 0, 2);
    EXPECT_TRUE(ConnectAndCheckOnline(TesselZervaNr));
    EXPECT_EQ(Written(), (Bytes{WakeByte, WakeByte, WakeByte, OnlineCheckCommand}));
}

TEST_F(OnlineTest, ASilentRecorderIsDisconnectedByFamily)
{
    Use(TesselZervaNr);
    // All three wake bytes go unanswered and no fourth is tried. A box keeps its port open with
    // RTS set, while a cable type closes it.
    recorder->InjectFault(TSimFault::NoAnswer, WakeByte, 0, 3);
    EXPECT_FALSE(ConnectAndCheckOnline(TesselZervaNr));
    EXPECT_EQ(Link().LinkErrorCode, LinkEchoTimeout);
    EXPECT_EQ(Written(), (Bytes{WakeByte, WakeByte, WakeByte}));
    EXPECT_TRUE(port->IsOpen()) << "a box stays open";
    EXPECT_TRUE(port->Rts());
    EXPECT_FALSE(Core().RecorderOnLine);

    Use(VostrelCTDnr, TesselZervaNr);
    recorder->InjectFault(TSimFault::NoAnswer, WakeByte, 0, 3);
    EXPECT_FALSE(ConnectAndCheckOnline(VostrelCTDnr));
    EXPECT_EQ(Link().LinkErrorCode, LinkEchoTimeout);
    EXPECT_FALSE(port->IsOpen()) << "a cable is closed";
}

TEST_F(OnlineTest, ARecorderThatIsNotOnlineStaysConnected)
{
    Use(TesselZervaNr);
    // A corrupted reply to the online check reports LinkWrongData, but the port stays open.
    recorder->InjectFault(TSimFault::CorruptByte, OnlineCheckCommand, 1); // answers 3, not 2
    EXPECT_FALSE(ConnectAndCheckOnline(TesselZervaNr));
    EXPECT_EQ(Link().LinkErrorCode, LinkWrongData);
    EXPECT_FALSE(Core().RecorderOnLine);
    EXPECT_TRUE(port->IsOpen());
}

TEST_F(OnlineTest, AFailedOnlineCheckKeepsItsCodeAndEndsTheConnection)
{
    Use(VostrelTDNr, TesselZervaNr);
    // A wrong echo to the online check keeps LinkWrongCommandEcho as the code, and on this type
    // the port is closed.
    recorder->InjectFault(TSimFault::WrongEcho, OnlineCheckCommand, 0);
    EXPECT_FALSE(ConnectAndCheckOnline(VostrelTDNr));
    EXPECT_EQ(Link().LinkErrorCode, LinkWrongCommandEcho);
    EXPECT_FALSE(port->IsOpen());
}

TEST_F(OnlineTest, SlowRecordersGetTimeBeforeTheFirstWakeByte)
{
    Use(TesselHulmaNr);
    EXPECT_TRUE(ConnectAndCheckOnline(TesselHulmaNr));
    // On this type PreCommandDelay comes before the wake byte and again before the online check.
    EXPECT_EQ(waits, (std::vector<int>{500, PreCommandDelay, 100, PreCommandDelay}));
}

TEST_F(OnlineTest, APortThatCannotBeOpenedIsADeviceError)
{
    Use(TesselZervaNr);
    // When the port cannot be opened, nothing is written and the code is LinkDeviceError.
    port->InjectFault(Fault::OpenFails);
    EXPECT_FALSE(ConnectAndCheckOnline(TesselZervaNr));
    EXPECT_EQ(Link().LinkErrorCode, LinkDeviceError);
    EXPECT_TRUE(Written().empty());
}

TEST_F(OnlineTest, StopEndsTheWakeUpWithEscActivation)
{
    Use(TesselZervaNr);
    // Stopping beforehand ends the call before any wake byte is sent.
    ComForm().Delay().Stop();
    EXPECT_FALSE(ConnectAndCheckOnline(TesselZervaNr));
    EXPECT_EQ(Link().LinkErrorCode, LinkStopped);
    EXPECT_TRUE(Written().empty());
}

TEST_F(OnlineTest, APortThatVanishesDuringTheWakeUpIsADeviceError)
{
    Use(TesselZervaNr);
    // The port vanishes before its first byte, which gives LinkDeviceError.
    port->InjectFault(Fault::Vanish, 0);
    EXPECT_FALSE(ConnectAndCheckOnline(TesselZervaNr));
    EXPECT_EQ(Link().LinkErrorCode, LinkDeviceError);
}

TEST_F(OnlineTest, OverUsbThePortStaysClosed)
{
    Use(TesselZervaNr);
    auto usb = std::make_shared<TFakeRecorderPort>(clock);
    usb->SetAlwaysOpen(true);
    // Routes the USB device's traffic to the same software recorder. The serial port is never
    // opened and no pauses are taken.
    usb->SetFarEnd([this](std::uint8_t byte) {
        const sim::TSimOutput out = recorder->Receive(byte);
        return TFakeRecorderPort::TReply{out.Bytes, out.DelayMs};
    });
    ComForm().HoldUsbDevice(usb);
    EXPECT_TRUE(ConnectAndCheckOnline(TesselZervaNr));
    EXPECT_FALSE(port->IsOpen());
    EXPECT_TRUE(waits.empty());
}

} // namespace
} // namespace pelagon
