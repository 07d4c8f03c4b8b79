#pragma once

#include "link/device/link_object.h"
#include "platform/date_time.h"
#include "telemetry/acoustic/tarnel_companion.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace pelagon {

class TData;

// Gives a worker link the recorder's own ways to end a running transfer at
// once and to let the link run again, and the clock.
template <class WorkerLink>
void UseRecorderTransfers(WorkerLink &link)
{
    link.AbortTransfer = [] { ComForm().Delay().Stop(); };
    link.AllowTransfers = [] {
        ComForm().Delay().ResetEvent();
        ComForm().Delay().ClearStopped();
    };
    link.Now = [] { return Now(); };
}

// The thread both acoustic workers run on and how they leave the link: the
// worker runs while not paused and is busy while it uses the link; Pause and
// the end of the worker cut a running transfer off and let the link run again
// once the worker has left it.
class TAcousticWorkerThread {
public:
    TAcousticWorkerThread(const TAcousticWorkerThread &) = delete;
    TAcousticWorkerThread &operator=(const TAcousticWorkerThread &) = delete;

    // Returns once the worker has left the link.
    void Pause();
    bool Paused() const;

protected:
    TAcousticWorkerThread(std::function<void()> abortTransfer, std::function<void()> allowTransfers);
    ~TAcousticWorkerThread() = default;

    // From the worker's constructor, once its own state is made.
    void StartThread();
    // From the worker's destructor, while its own state still stands.
    void EndThread();
    virtual void Run() = 0;
    // The head of a round of Run: waits, holding guard, until the worker
    // runs, and marks it busy; false when the worker ends instead. A pause
    // ends the run's companion connection.
    bool AwaitRound(std::unique_lock<std::mutex> &guard, std::unique_ptr<TTarnelCompanion> &companion);
    // The end of a round: the worker has left the link.
    void EndRound();

    mutable std::mutex lock_;
    std::condition_variable event_;
    // Set to wake the worker out of a wait.
    bool eventSet_ = false;
    bool paused_ = true;
    bool terminated_ = false;
    bool busy_ = false;

private:
    std::function<void()> abortTransfer_;
    std::function<void()> allowTransfers_;
    std::thread thread_;
};

// What an acoustic controller leaves once its worker has ended: the rows,
// saved under the measurement's name (without a measurement there is no name
// and nothing is saved). Nothing is told of a failure: the controller is gone.
void SaveAcousticTable(TData *table);

} // namespace pelagon
