/*
 * Implements the thread and pause handshake shared by the acoustic workers, and saves a finished
 * controller's table. The flags are guarded by lock_ and signalled through event_. Run calls
 * AwaitRound at the head of each round and EndRound when it leaves the link. Pause and EndThread
 * set flags, wake the worker, cut off a running transfer and then wait. The abort is always called
 * with the lock released, so the worker can end its round and clear busy_.
 */
#include "telemetry/acoustic/acoustic_worker.h"

#include "core/results/data_table.h"
#include "core/services/guarded_call.h"
#include "core/state/core_state.h"

#include <QFileInfo>

#include <exception>

namespace pelagon {

TAcousticWorkerThread::TAcousticWorkerThread(std::function<void()> abortTransfer, std::function<void()> allowTransfers)
    : abortTransfer_(std::move(abortTransfer)), allowTransfers_(std::move(allowTransfers))
{
}

void TAcousticWorkerThread::StartThread()
{
    thread_ = std::thread([this] {
        GuardedWorker(QStringLiteral("Acoustic telemetry"), [this] { Run(); });
        // What a round let through has ended the thread, told; the round has
        // left the link all the same, so that Pause and the end never wait
        // for it.
        EndRound();
    });
}

void TAcousticWorkerThread::EndThread()
{
    {
        std::lock_guard guard(lock_);
        // terminated_ is set under the lock before the wake, so AwaitRound's predicate sees it
        // even while paused.
        terminated_ = true;
        eventSet_ = true;
    }
    event_.notify_all();
    if (abortTransfer_)
        abortTransfer_();
    // The join comes after the abort, so a worker stuck in a transfer can return; allowTransfers_
    // runs only once the thread has gone.
    thread_.join();
    if (allowTransfers_)
        allowTransfers_();
}

void TAcousticWorkerThread::Pause()
{
    std::unique_lock guard(lock_);
    // Already paused with no round running, so there is nothing to wait for. Paused but still busy
    // falls through and waits again.
    if (paused_ && !busy_)
        return;
    paused_ = true;
    eventSet_ = true;
    event_.notify_all();
    if (!busy_)
        return;
    // The lock is released around the abort and the re-allow, so the worker can take it in
    // EndRound.
    guard.unlock();
    abortTransfer_();
    guard.lock();
    // Blocks until EndRound clears busy_.
    event_.wait(guard, [this] { return !busy_; });
    guard.unlock();
    allowTransfers_();
}

bool TAcousticWorkerThread::AwaitRound(std::unique_lock<std::mutex> &guard,
                                       std::unique_ptr<TTarnelCompanion> &companion)
{
    // A worker entering a round while paused drops its companion before waiting, so a pause ends
    // that connection.
    if (paused_)
        companion.reset();
    // Termination returns false even while still paused.
    event_.wait(guard, [this] { return terminated_ || !paused_; });
    if (terminated_)
        return false;
    // The wake is consumed and the round marked busy under the lock, so any Pause from here on
    // waits for EndRound.
    eventSet_ = false;
    busy_ = true;
    return true;
}

void TAcousticWorkerThread::EndRound()
{
    {
        std::lock_guard guard(lock_);
        busy_ = false;
    }
    event_.notify_all();
}

bool TAcousticWorkerThread::Paused() const
{
    std::lock_guard guard(lock_);
    return paused_;
}

void SaveAcousticTable(TData *table)
{
    // A null table, or an output name with no base name, saves nothing.
    if (!table || QFileInfo(table->OutputFileName()).completeBaseName().isEmpty())
        return;
    const TDataFileFormatSettings &format = Core().DataFormat;
    try {
        table->SaveToFile(QString(format.DataColumnSeparator), format.DataFileFormat);
    } catch (const std::exception &) {
        // Nothing to tell it to once the controller is gone.
    }
}

} // namespace pelagon
