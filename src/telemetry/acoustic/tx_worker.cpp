/*
 * Polls the transmitter on the worker's thread. Each round waits in AwaitRound, and the loop ends
 * when that returns false. It then copies the timing settings under the lock, polls for ten reply
 * bytes, and turns them into a TTxPoll for Received and the companion. It then sleeps for the
 * remainder that TarnelPollWaitMs gives, unless Start or termination wakes it. Start and SetPulse
 * run on other threads and share their fields with Run through lock_.
 */
#include "telemetry/acoustic/tx_worker.h"

#include "core/state/link_state.h"
#include "link/device/link_object.h"
#include "link/exchange/command_exchange.h"
#include "telemetry/acoustic/tarnel_statistics.h"

#include <chrono>

namespace pelagon {

namespace {
constexpr std::uint8_t PollCommand = 0x28;
}

TTxWorkerLink RecorderTxWorkerLink()
{
    TTxWorkerLink link;
    link.Poll = [](std::array<std::uint8_t, 10> &reply) {
        if (!SendCommandAckReadData(PollCommand, reply.size()))
            return false;
        for (std::size_t i = 0; i < reply.size(); ++i)
            reply[i] = Link().ReceiveBuffer[static_cast<std::ptrdiff_t>(i + 1)];
        return true;
    };
    UseRecorderTransfers(link);
    return link;
}

TTxWorker::TTxWorker(TTxWorkerLink link)
    : TAcousticWorkerThread(link.AbortTransfer, link.AllowTransfers), link_(std::move(link))
{
    StartThread();
}

TTxWorker::~TTxWorker()
{
    EndThread();
}

void TTxWorker::Start(std::int32_t pullTimer)
{
    {
        std::lock_guard guard(lock_);
        pullTimer_ = pullTimer;
        paused_ = false;
        packetCounter_ = 0;
        // eventSet_ wakes a WaitFor already running, so the new run polls at once. The zeroed
        // counter makes the first poll number 1.
        eventSet_ = true;
    }
    event_.notify_all();
}

void TTxWorker::SetPulse(std::int32_t pulse, std::int32_t pulseInterval)
{
    std::lock_guard guard(lock_);
    pulse_ = pulse;
    pulseInterval_ = pulseInterval;
}

bool TTxWorker::WaitFor(std::int64_t ms)
{
    std::unique_lock guard(lock_);
    // Returns at the timeout or on eventSet_. The flag is cleared either way so an old event
    // cannot cut the next wait short, and the result is false only after termination.
    event_.wait_for(guard, std::chrono::milliseconds(ms), [this] { return eventSet_; });
    eventSet_ = false;
    return !terminated_;
}

void TTxWorker::Run()
{
    // Made and used on this thread only; a new one for each run.
    std::unique_ptr<TTarnelCompanion> companion;
    while (true) {
        std::int32_t pullTimer = 0, pulse = 0, pulseInterval = 0, counter = 0;
        {
            std::unique_lock guard(lock_);
            if (!AwaitRound(guard, companion))
                return;
            // Copies taken under the lock let a SetPulse during the poll apply from the next round
            // on.
            pullTimer = pullTimer_;
            pulse = pulse_;
            pulseInterval = pulseInterval_;
        }
        const auto t0 = std::chrono::steady_clock::now();
        try {
            std::array<std::uint8_t, 10> reply{};
            if (link_.Poll(reply)) {
                TTxPoll poll;
                {
                    std::lock_guard guard(lock_);
                    // A poll that Pause cut off is not counted.
                    if (!paused_)
                        counter = ++packetCounter_;
                }
                // The counter stays 0 when Pause came during the poll, so that reply is dropped.
                if (counter > 0) {
                    poll.PacketCounter = counter;
                    poll.Time = link_.Now();
                    // Both values are little-endian: reply 0x34, 0x12 gives 0x1234. Bytes 4 to 9
                    // are the six package bytes.
                    poll.RawTemperature = static_cast<std::uint16_t>(reply[0] | reply[1] << 8);
                    poll.RawPressure = static_cast<std::uint16_t>(reply[2] | reply[3] << 8);
                    std::copy(reply.begin() + 4, reply.end(), poll.Package.begin());
                    if (Received)
                        Received(poll);
                    // The companion is made on the first counted poll and kept for the rounds
                    // after it.
                    if (!companion)
                        companion = std::make_unique<TTarnelCompanion>(TarnelCompanionMesId, link_.CompanionServer);
                    companion->Forward(poll.Package);
                }
            }
        } catch (...) {
            // A round that fails is skipped; the next one polls again.
        }
        EndRound();
        // Elapsed covers the poll and its handlers, so a slow round shortens the wait, and a wait
        // of zero or less polls again at once.
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
        const std::int64_t wait = TarnelPollWaitMs(pullTimer, pulse, pulseInterval, elapsed);
        if (wait > 0 && !WaitFor(wait))
            return;
    }
}

} // namespace pelagon
