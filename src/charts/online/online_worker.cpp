/*
 * Runs the worker's single thread: Queue admits one job at a time, Run takes it and runs its work
 * unlocked and then its hand-back, and Stop ends the loop and cuts off hand-backs still on their
 * way.
 */
#include "charts/online/online_worker.h"

namespace pelagon {

TOnlineWorker::TOnlineWorker(QObject &receiver) : receiver_(receiver), thread_([this] { Run(); }) {}

TOnlineWorker::~TOnlineWorker() { Stop(); }

QString TOnlineWorker::GuardLead() { return QStringLiteral("Online measurement"); }

bool TOnlineWorker::Queue(TJob job)
{
    {
        const std::lock_guard guard(lock_);
        // A queued or running job refuses any new one, so at most one job exists at a time.
        if (stopping_ || running_ || !jobs_.empty())
            return false;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

bool TOnlineWorker::Busy() const
{
    const std::lock_guard guard(lock_);
    return running_ || !jobs_.empty();
}

void TOnlineWorker::Stop()
{
    {
        const std::lock_guard guard(lock_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
    handBacksLive_.reset();
}

void TOnlineWorker::Run()
{
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_)
            return;
        TJob job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        guard.unlock();
        // Work tells what the job throws itself; this guard holds what
        // could still escape the thread (no memory left to queue a call).
        GuardedWorker(GuardLead(), job.Work);
        guard.lock();
        // Cleared before the hand-back runs, so a hand-back that posts the next poll is accepted.
        running_ = false;
        guard.unlock();
        GuardedWorker(GuardLead(), job.HandBack);
        guard.lock();
    }
}

} // namespace pelagon
