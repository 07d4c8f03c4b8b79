#pragma once

#include "core/services/guarded_call.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace pelagon {

// The one thread that talks to the recorder during an online run: jobs run
// in order, one at a time, off the GUI thread. Each job's result goes back
// to its hand-back on the receiver's thread, whatever the job did, so that
// no run waits for an end that never comes. Ending waits for the running
// exchange: it is never cut; jobs not yet started and hand-backs not yet run
// are dropped.
class TOnlineWorker {
public:
    // receiver: where the hand-backs run; it owns the worker or outlives it.
    explicit TOnlineWorker(QObject &receiver);
    ~TOnlineWorker();
    TOnlineWorker(const TOnlineWorker &) = delete;
    TOnlineWorker &operator=(const TOnlineWorker &) = delete;

    // Runs job on the worker's thread; then handBack gets its result on the
    // receiver's thread, or nothing (std::nullopt) when the job threw, which
    // is told (box and log) once, here. False (neither runs) while a job is
    // queued or running, so that a slow recorder never piles up polls behind
    // the timer, and after Stop.
    template <class Job, class HandBack>
    bool Post(Job job, HandBack handBack);
    bool Busy() const;
    // Drops what is queued, lets the running job finish, ends the thread;
    // no hand-back runs after it. On the receiver's thread.
    void Stop();

private:
    struct TJob {
        // Runs on the worker's thread and tells what it throws.
        std::function<void()> Work;
        // Queues the hand-back to the receiver, once the worker is free for
        // the next job that hand-back may post.
        std::function<void()> HandBack;
    };

    static QString GuardLead();
    bool Queue(TJob job);
    void Run();

    QObject &receiver_;
    // Hand-backs run only while it lives; Stop, called on the receiver's
    // thread, where they run, ends it.
    std::shared_ptr<const bool> handBacksLive_ = std::make_shared<const bool>(true);
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<TJob> jobs_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

template <class Job, class HandBack>
bool TOnlineWorker::Post(Job job, HandBack handBack)
{
    using Result = std::invoke_result_t<Job &>;
    auto result = std::make_shared<std::optional<Result>>();
    TJob queued;
    queued.Work = [result, job = std::move(job)]() mutable {
        GuardedWorker(GuardLead(), [&] { result->emplace(job()); });
    };
    queued.HandBack = [this, result, live = std::weak_ptr<const bool>(handBacksLive_),
                       handBack = std::move(handBack)]() mutable {
        QMetaObject::invokeMethod(
            &receiver_,
            [result, live, handBack]() mutable {
                if (live.expired())
                    return;
                GuardedCall(GuardLead(), [&] { handBack(std::move(*result)); });
            },
            Qt::QueuedConnection);
    };
    return Queue(std::move(queued));
}

} // namespace pelagon
