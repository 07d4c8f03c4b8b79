#include "charts/online/online_worker.h"
#include "core/services/guarded_call.h"

namespace pelagon {

TOnlineWorker::TOnlineWorker() : thread_([this] { Run(); }) {}

TOnlineWorker::~TOnlineWorker() { Stop(); }

bool TOnlineWorker::Post(std::function<void()> job)
{
    {
        const std::lock_guard guard(lock_);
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
}

void TOnlineWorker::Run()
{
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_)
            return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        guard.unlock();
        // A job that fails is told; the worker stays for the next one.
        GuardedWorker(QStringLiteral("Online measurement"), job);
        guard.lock();
        running_ = false;
    }
}

} // namespace pelagon
