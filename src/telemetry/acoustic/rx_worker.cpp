/*
 * Runs the receiver's read loop on its own thread. Each round waits until a Start lets it run,
 * then reads one package of the requested size through the link. A full read is counted in the
 * shared statistics, given to Received and forwarded to the companion; a short read goes to
 * ReadError and a thrown exception to Failed.
 */
#include "telemetry/acoustic/rx_worker.h"

#include "link/device/link_object.h"
#include "telemetry/acoustic/acoustic_test_files.h"

#include <exception>

namespace pelagon {

// Reads go to ComForm's port; UseRecorderTransfers sets the link's remaining members.
TRxWorkerLink RecorderRxWorkerLink()
{
    TRxWorkerLink link;
    link.Read = [](std::span<std::uint8_t> buffer) { return ComForm().ReadBytes(buffer); };
    UseRecorderTransfers(link);
    return link;
}

TRxWorker::TRxWorker(TRxWorkerLink link, TStatistics &statistics)
    : TAcousticWorkerThread(link.AbortTransfer, link.AllowTransfers), link_(std::move(link)), statistics_(statistics)
{
    StartThread();
}

TRxWorker::~TRxWorker()
{
    EndThread();
}

void TRxWorker::Start(std::int32_t size)
{
    {
        std::lock_guard guard(lock_);
        // Sizes outside 1..6 are clamped, e.g. 8 becomes 6 and 0 becomes 1, so a read never
        // overruns the 6-byte Buffer.
        requestedSize_ = std::clamp(size, 1, 6);
        paused_ = false;
    }
    // Notified after the lock is released, to wake the thread waiting in AwaitRound.
    event_.notify_all();
}

void TRxWorker::Run()
{
    // Made and used on this thread only; a new one for each run.
    std::unique_ptr<TTarnelCompanion> companion;
    while (true) {
        std::int32_t size = 6;
        {
            std::unique_lock guard(lock_);
            // False ends the thread.
            if (!AwaitRound(guard, companion))
                return;
            size = requestedSize_;
        }
        try {
            TRxPackage package;
            package.Size = size;
            // The read runs without the lock, so Pause and Start are not held up by it; paused_ is
            // checked again afterwards.
            const std::size_t read = link_.Read(std::span(package.Buffer.data(), static_cast<std::size_t>(size)));
            bool stillRunning = false;
            {
                std::lock_guard guard(lock_);
                stillRunning = !paused_ && !terminated_;
            }
            if (!stillRunning) {
                // A read that Pause cut off belongs to no package.
            } else if (read == static_cast<std::size_t>(size)) {
                package.Time = link_.Now();
                // All six bytes are checked (high = 5) whatever the size; for 2-byte packages the
                // rest are zero.
                statistics_.Add(package.Buffer, 5, package.Time);
                package.Counts = statistics_.Counts();
                package.HexText = HexLastByteFirst(std::span(package.Buffer.data(), read));
                if (Received)
                    Received(package);
                // Made on the first full package of a run.
                if (!companion)
                    companion = std::make_unique<TTarnelCompanion>(TarnelCompanionRxId, link_.CompanionServer);
                // The result is not checked; after a time-out the companion turns down every later
                // package itself.
                companion->Forward(package.Buffer);
            } else if (ReadError) {
                ReadError(static_cast<std::int32_t>(read), size);
            }
        } catch (const std::exception &error) {
            if (Failed)
                Failed(QString::fromLocal8Bit(error.what()));
        }
        EndRound();
    }
}

} // namespace pelagon
