/*
 * Implements the byte-level exchanges with a recorder: each primitive sends a command byte, checks
 * its echo and then reads a status or data, or writes data bytes. Replies go into
 * Link().ReceiveBuffer from register 1, growing it as needed. Writes take their bytes from the
 * same registers, so a caller fills them before writing. Per-type tables choose the pauses around
 * each byte, and failures go through Fail with a code chosen by ShortReadCode from how many bytes
 * arrived. ConnectAndCheckOnline opens the connection, and the write loops report each byte to the
 * thread's innermost ScopedWriteProgress.
 */
#include "link/exchange/command_exchange.h"

#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "link/device/link_errors.h"
#include "link/device/link_object.h"
#include "link/exchange/wire_io.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace pelagon {

namespace {

// Cable recorders that want 1 ms between bytes.
constexpr TypeTable<bool> FastByteTypes = TypeSet("25, 31");
// The same plus the pop-up recorder, for the replies of an acknowledged write.
constexpr TypeTable<bool> FastReplyTypes = TypeSet("25, 31, 32");
// Recorders that need a moment before the first wake byte.
constexpr TypeTable<bool> SlowWakeTypes = TypeSet("4, 23-27, 29, 31");
// Recorders that need a moment before hearing the stop byte after a wrong echo.
constexpr TypeTable<bool> WrongEchoPauseTypes = TypeSet("4, 22-27, 29, 31, 32");

// Erase and configure writes on FastReplyTypes have their data-byte echoes polled in
// SendCommandWriteAcknowledged.
constexpr std::uint8_t EraseCommand = 0x12;
constexpr std::uint8_t ConfigureCommand = 0x14;
// A page or sector erase delays the echo: it is polled this often, this far apart.
constexpr int EchoPollRounds = 20;
// With 20 rounds of 200 ms, a delayed echo is waited for up to about 4 seconds.
constexpr int EchoPollPause = 200;
constexpr int AcknowledgedCommandPause = 1000;

TLoggerType CurrentType()
{
    return Core().CurrentLogger.GetLoggerType();
}

using wire::Fail;
using wire::Pause;
using wire::Receive;
using wire::ReceiveEcho;
using wire::Send;
using wire::SendEchoed;
using wire::SendReply;
using wire::ShortReadCode;

// Registers run from 1, so a buffer of size n holds registers 1..n. The buffer only grows, so
// registers beyond n keep what an earlier exchange left there.
RegisterImage &BufferFor(std::size_t n)
{
    RegisterImage &buffer = Link().ReceiveBuffer;
    if (buffer.size() < n)
        buffer.resize(n);
    return buffer;
}

// Drops stale input and resets the error code before the command byte, so only a failure of this
// exchange is recorded. Slow types get 100 ms first.
void Begin(TLoggerType type)
{
    ComForm().Purge();
    Link().LinkErrorCode = LinkOK;
    if (SlowCommandTypes[type])
        Pause(PreCommandDelay);
}

// The status is stored whatever it is, so a caller can still read it after a failure. A refusal
// ("3") gives LinkClockInitError and any other non-U byte gives LinkWrongData.
bool JudgeStatus(std::uint8_t status)
{
    BufferFor(1)[1] = status;
    if (status == AcceptByte)
        return true;
    return Fail(status == RefuseByte ? LinkClockInitError : LinkWrongData);
}

} // namespace

// The echo and the status arrive in one two-byte read. A wrong echo fails before the status is
// judged, so ReceiveBuffer[1] then keeps its old value.
bool SendCommandGetStatus(std::uint8_t command)
{
    Begin(CurrentType());
    Send(command);
    std::array<std::uint8_t, 2> reply{};
    const std::size_t received = Receive(reply);
    if (received < reply.size())
        return Fail(ShortReadCode(received, LinkDataTimeout, LinkEchoTimeout));
    if (reply[0] != command)
        return Fail(LinkWrongCommandEcho);
    return JudgeStatus(reply[1]);
}

bool SendCommandAcknowledged(std::uint8_t command)
{
    const TLoggerType type = CurrentType();
    // The one-second pause comes before Begin, so its purge discards whatever arrived during the
    // pause.
    Pause(AcknowledgedCommandPause);
    Begin(type);
    if (!SendEchoed(command))
        return false;
    SendReply(type, AcceptByte);
    if (TesselLineTypes[type])
        WaitBaudDelay();
    // Slow-acknowledge types wait 2 × 50 = 100 ms before the acknowledge byte is read.
    if (SlowAcknowledgeTypes[type])
        Pause(2 * AcknowledgeDelay);
    std::uint8_t acknowledge = 0;
    if (Receive(std::span(&acknowledge, 1)) == 0)
        return Fail(ShortReadCode(0, LinkEchoTimeout, LinkEchoTimeout));
    return JudgeStatus(acknowledge);
}

bool SendCommandReadData(std::uint8_t command, std::size_t n)
{
    Begin(CurrentType());
    Send(command);
    // One read of n + 1 bytes, the echo first. For example, n = 4 reads 5 bytes, and anything
    // other than exactly 5 fails. Only reply[1..4] reach ReceiveBuffer[1..4].
    std::vector<std::uint8_t> reply(n + 1);
    const std::size_t received = Receive(reply);
    if (received != reply.size())
        return Fail(ShortReadCode(received, LinkDataTimeout, LinkEchoTimeout));
    if (reply[0] != command)
        return Fail(LinkWrongCommandEcho);
    RegisterImage &buffer = BufferFor(n);
    std::copy(reply.begin() + 1, reply.end(), buffer.data());
    return true;
}

// Skips Begin because slow must force the pre-command pause whatever the type. The echo is read on
// its own here, so the data read holds exactly n bytes.
bool SendCommandAckReadData(std::uint8_t command, std::size_t n, int forcedWaitMs, bool slow)
{
    const TLoggerType type = CurrentType();
    const bool slowAcknowledge = slow || SlowAcknowledgeTypes[type];
    ComForm().Purge();
    Link().LinkErrorCode = LinkOK;
    if (slow || SlowCommandTypes[type])
        Pause(PreCommandDelay);
    Send(command);
    // Slow acknowledgers get 50 ms before the echo is read and another 50 ms before the U.
    if (slowAcknowledge)
        Pause(AcknowledgeDelay);
    if (!ReceiveEcho(command))
        return false;
    if (slowAcknowledge)
        Pause(AcknowledgeDelay);
    Send(AcceptByte);
    if (slow || TesselLineTypes[type])
        WaitBaudDelay();
    if (forcedWaitMs > 0)
        ComForm().Delay().Wait(forcedWaitMs, true);
    std::vector<std::uint8_t> data(n);
    const std::size_t received = Receive(data);
    if (received != n)
        return Fail(ShortReadCode(received, LinkDataTimeout, LinkEchoTimeout));
    std::copy(data.begin(), data.end(), BufferFor(n).data());
    return true;
}

// Either way, the four ID bytes end in ReceiveBuffer[1..4].
bool ReadRecorderIdBytes(TLoggerType type)
{
    return IdAcknowledgeTypes[type] ? SendCommandAckReadData(RecorderIdCommand, 4)
                                    : SendCommandReadData(RecorderIdCommand, 4);
}

namespace {
// The innermost live ScopedWriteProgress of this thread, or null. Nested scopes form a stack
// through previous_.
thread_local ScopedWriteProgress *writeProgress = nullptr;
} // namespace

ScopedWriteProgress::ScopedWriteProgress(TReport report) : report_(std::move(report)), previous_(writeProgress)
{
    writeProgress = this;
}

// Restores the outer reporter, so scopes must end in the reverse order of their creation, as
// automatic objects do.
ScopedWriteProgress::~ScopedWriteProgress()
{
    writeProgress = previous_;
}

// Does nothing when no scope is live or its function is empty.
void ReportWriteProgress(std::size_t written, std::size_t total)
{
    if (writeProgress && writeProgress->report_)
        writeProgress->report_(written, total);
}

bool SendCommandWriteEchoed(std::uint8_t command, std::size_t n, int echoes, bool acknowledge)
{
    const TLoggerType type = CurrentType();
    Begin(type);
    // Never send bytes the caller did not put there.
    if (n > Link().ReceiveBuffer.size())
        return Fail(LinkWrongData);
    if (!SendEchoed(command))
        return false;
    if (acknowledge) {
        SendReply(type, AcceptByte);
        if (TesselLineTypes[type])
            WaitBaudDelay();
    }
    // Any echoes value below 2, including 0, means one echo per byte.
    const std::size_t echoCount = echoes >= 2 ? 2 : 1;
    bool result = true;
    for (std::size_t i = 1; i <= n; ++i) {
        if (SlowCommandTypes[type])
            Pause(ByteWriteDelay);
        else if (FastByteTypes[type])
            Pause(1);
        const std::uint8_t byte = Link().ReceiveBuffer[static_cast<RegisterImage::Register>(i)];
        Send(byte);
        std::array<std::uint8_t, 2> echo{};
        const std::size_t received = Receive(std::span(echo.data(), echoCount));
        if (received < echoCount)
            return Fail(ShortReadCode(received, LinkDataTimeout, LinkDataTimeout));
        // A wrong echo marks the whole write failed but does not stop it. A short read, by
        // contrast, aborts at once. Progress is reported for wrong bytes too.
        if (echo[0] != byte || (echoCount == 2 && echo[1] != byte)) {
            Link().LinkErrorCode = LinkWrongData;
            result = false;
        }
        ReportWriteProgress(i, n);
    }
    return result;
}

bool SendCommandWriteAcknowledged(std::uint8_t command, std::size_t n, int mode)
{
    const TLoggerType type = CurrentType();
    LinkState &link = Link();
    // Both checks are set only here. On Tessel-line types without the Kelvara cable they keep
    // whatever link state held before, and the values set here stay in the link state after the
    // call.
    if (!TesselLineTypes[type] || link.UsingKelvaraComCable) {
        link.DataEchoCheck = true;
        link.ConfirmCheck = !FastReplyTypes[type];
    }
    Begin(type);
    if (n > link.ReceiveBuffer.size())
        return Fail(LinkWrongData);
    if (!SendEchoed(command))
        return false;
    SendReply(type, AcceptByte);
    WaitBaudDelay();

    // On types 25, 31 and 32, erase and configure delay each data echo, so it is polled rather
    // than read once.
    const bool pollEcho = (command == EraseCommand || command == ConfigureCommand) && FastReplyTypes[type];
    for (std::size_t i = 1; i <= n; ++i) {
        if (SlowCommandTypes[type] || type == PTQuorvanNr)
            Pause(ByteWriteDelay);
        else if (FastByteTypes[type])
            Pause(1);
        const std::uint8_t byte = link.ReceiveBuffer[static_cast<RegisterImage::Register>(i)];
        Send(byte);

        std::uint8_t echo = 0;
        std::size_t received = 0;
        if (pollEcho) {
            for (int round = 0; round < EchoPollRounds && received == 0; ++round) {
                Pause(EchoPollPause);
                received = Receive(std::span(&echo, 1));
            }
        } else {
            received = Receive(std::span(&echo, 1));
        }
        // Without DataEchoCheck, a missing or wrong echo is ignored and the write goes on.
        if (link.DataEchoCheck) {
            if (received == 0)
                return Fail(ShortReadCode(0, LinkDataTimeout, LinkDataTimeout));
            // A wrong echo ends the block with a stop byte. Types in WrongEchoPauseTypes get 50 ms
            // first, so that they hear it.
            if (echo != byte) {
                if (WrongEchoPauseTypes[type])
                    Pause(AcknowledgeDelay);
                link.LinkErrorCode = LinkWrongData;
                Send(StopByte);
                return false;
            }
        }

        if (SlowAcknowledgeTypes[type])
            Pause(AcknowledgeDelay);
        else if (FastReplyTypes[type])
            Pause(1);
        // For a polled erase or configure with echo checking, the last byte is answered with a
        // stop byte instead of U.
        Send(link.DataEchoCheck && pollEcho && i == n ? StopByte : AcceptByte);

        // Only mode 2 reads a confirmation byte. It is judged only when ConfirmCheck is set, which
        // is never on FastReplyTypes.
        if (mode == 2) {
            std::uint8_t confirmation = 0;
            const std::size_t confirmed = Receive(std::span(&confirmation, 1));
            if (link.ConfirmCheck) {
                if (confirmed == 0)
                    return Fail(ShortReadCode(0, LinkDataTimeout, LinkDataTimeout));
                if (confirmation != byte)
                    return Fail(LinkWrongData);
            }
        }
        ReportWriteProgress(i, n);
    }
    return true;
}

void ClearReceiveBuffer(std::size_t n)
{
    RegisterImage &buffer = BufferFor(n);
    std::fill_n(buffer.data(), n, std::uint8_t{0});
}

// On USB the port is not opened again. Otherwise a failed open or wake gives LinkDeviceError.
bool ConnectAndCheckOnline(TLoggerType type)
{
    TForm2 &form = ComForm();
    if (!form.IsUsbActive() && !OpenPortAndWakeRecorder(type))
        return Fail(LinkDeviceError);
    if (SlowWakeTypes[type])
        Pause(PreCommandDelay);

    bool answered = false;
    // Up to three wake bytes, each followed by a pause of Link().AF0D even after an answer. The
    // loop ends early when the delay is stopped, which counts as no answer.
    for (int attempt = 0; attempt < 3 && !answered && !form.Delay().Stopped(); ++attempt) {
        Send(WakeByte);
        std::uint8_t answer = 0;
        answered = Receive(std::span(&answer, 1)) > 0;
        Pause(Link().AF0D);
    }
    if (!answered) {
        Link().LinkErrorCode = ShortReadCode(0, LinkEchoTimeout, LinkEchoTimeout);
        EndRecorderConnection(type);
        return false;
    }

    form.Purge();
    // Zeroing register 1 keeps a value left from an earlier exchange from passing the online
    // check.
    ClearReceiveBuffer(1);
    if (!SendCommandReadData(OnlineCheckCommand, 1)) {
        EndRecorderConnection(type);
        return false;
    }
    // A wrong reply fails with LinkWrongData without ending the connection, unlike the two
    // failures above, and RecorderOnLine is left unchanged.
    if (Link().ReceiveBuffer[1] != RecorderOnlineReply)
        return Fail(LinkWrongData);
    Core().RecorderOnLine = true;
    return true;
}

} // namespace pelagon
