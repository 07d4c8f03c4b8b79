#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace pelagon {

// The one thread that talks to the recorder during an online run: jobs run
// in order, one at a time, off the GUI thread. Each job hands its result
// back itself (a queued call to its window). Ending waits for the running
// exchange: it is never cut; jobs not yet started are dropped.
class TOnlineWorker {
public:
    TOnlineWorker();
    ~TOnlineWorker();
    TOnlineWorker(const TOnlineWorker &) = delete;
    TOnlineWorker &operator=(const TOnlineWorker &) = delete;

    // False (the job dropped) while a job is queued or running, so that a
    // slow recorder never piles up polls behind the timer.
    bool Post(std::function<void()> job);
    bool Busy() const;
    // Drops what is queued, lets the running job finish, ends the thread.
    void Stop();

private:
    void Run();

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace pelagon
