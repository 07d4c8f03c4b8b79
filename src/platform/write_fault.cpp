/*
 * Holds process-wide test hooks for the file writers: a write fault kept under a mutex, and crash
 * and pause step counters kept in atomics. SetWriteFault installs a fault and zeroes its counts;
 * WritableBytes and StepFault then count the matching writes or steps and report the fault's
 * error. CommitStepDone counts each finished step and, when the chosen number comes up, exits or
 * runs the stored call.
 */
#include "platform/write_fault.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>

namespace pelagon {

namespace {

struct TFaultState {
    std::mutex Lock;
    std::optional<TWriteFault> Fault;
    int Writes = 0;
    // Syncs, closes or renames of the fault's step counted so far.
    int Steps = 0;
};

TFaultState &State()
{
    static TFaultState state;
    return state;
}

// Asked before every write: the usual answer costs one load.
std::atomic<bool> FaultSet{false};

std::atomic<int> CrashStep{0};
std::atomic<int> StepsDone{0};
std::atomic<int> CallStep{0};
std::atomic<int> CallStepsDone{0};

std::function<void()> &StepCall()
{
    static std::function<void()> call;
    return call;
}

} // namespace

void SetWriteFault(std::optional<TWriteFault> fault)
{
    TFaultState &state = State();
    const std::lock_guard guard(state.Lock);
    state.Fault = std::move(fault);
    state.Writes = 0;
    state.Steps = 0;
    // Lets WritableBytes and StepFault skip the lock entirely while no fault is set.
    FaultSet = state.Fault.has_value();
}

qint64 WritableBytes(const QString &path, qint64 size, int *error)
{
    if (!FaultSet.load(std::memory_order_relaxed))
        return size;
    TFaultState &state = State();
    const std::lock_guard guard(state.Lock);
    if (!state.Fault || state.Fault->Step != TFaultStep::Write || !path.endsWith(state.Fault->NameEnd))
        return size;
    // With FailingWrite 2 and BytesKept 10, write 1 passes whole, write 2 lets min(size, 10) bytes
    // through and sets the error, and write 3 onward gets 0 bytes with the same error; a negative
    // BytesKept counts as 0.
    const int write = ++state.Writes;
    if (write < state.Fault->FailingWrite)
        return size;
    *error = state.Fault->Error;
    if (write > state.Fault->FailingWrite)
        return 0;
    return std::min(size, std::max<qint64>(state.Fault->BytesKept, 0));
}

int StepFault(TFaultStep step, const QString &path)
{
    if (!FaultSet.load(std::memory_order_relaxed))
        return 0;
    TFaultState &state = State();
    const std::lock_guard guard(state.Lock);
    if (!state.Fault || state.Fault->Step != step || !path.endsWith(state.Fault->NameEnd))
        return 0;
    // Steps reuse FailingWrite as their count, and from that step on every matching step fails.
    return ++state.Steps < state.Fault->FailingWrite ? 0 : state.Fault->Error;
}

void SetCrashAfterCommitStep(int step)
{
    StepsDone = 0;
    CrashStep = step;
}

// CallStep is zeroed first and set last, so the hook stays off while the call and its count are
// replaced.
void SetCallAfterCommitStep(int step, std::function<void()> call)
{
    CallStep = 0;
    StepCall() = std::move(call);
    CallStepsDone = 0;
    CallStep = step;
}

void CommitStepDone()
{
    const int chosen = CrashStep.load(std::memory_order_relaxed);
    // StepsDone grows only while a crash step is chosen, so counting starts from the choice; _exit
    // skips destructors and unflushed output, as a kill would.
    if (chosen > 0 && ++StepsDone == chosen)
        ::_exit(CrashExitCode);
    const int called = CallStep.load(std::memory_order_relaxed);
    if (called > 0 && ++CallStepsDone == called)
        StepCall()();
}

} // namespace pelagon
