#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace pelagon {

class TPtQuorvanReport;
class TArgosControllerLog;

// The highest command state a button can set.
inline constexpr std::uint8_t LastArgosState = 36;

// Runs the satellite controller's commands one at a time on its own thread.
// A button sets the state; the worker runs that state's operation and,
// for most states, goes idle after it. Workers never touch a widget: the
// window hears of idle and busy through Idle and Starting, called on the
// worker's thread.
class TWorker {
public:
    TWorker(TPtQuorvanReport &report, TArgosControllerLog &log);
    // Ends the thread: stops the running operation at its next wait and
    // waits for the thread to end.
    ~TWorker();
    TWorker(const TWorker &) = delete;
    TWorker &operator=(const TWorker &) = delete;

    // Called on the worker's thread before each operation and when it
    // becomes idle; set before Start.
    std::function<void()> Starting;
    std::function<void()> Idle;

    void Start();
    // Under the lock: a new state replaces the current one when expected is
    // 0 or the current state; 0 over 0 changes nothing.
    void SetState(std::uint8_t newState, std::uint8_t expected);
    std::uint8_t State() const;
    void SetReceiveDelay(std::uint16_t seconds);
    std::uint16_t ReceiveDelay() const;
    // The Stop button: idle, then the running operation ends at its wait.
    void StopCommand();

    // Runs the operation of state on the report; true when the worker goes
    // idle after it. Public for the tests of the state table.
    bool RunCommand(std::uint8_t state);

private:
    void Run();

    TPtQuorvanReport &report_;
    TArgosControllerLog &log_;
    mutable std::mutex lock_;
    std::condition_variable event_;
    bool eventSet_ = false;
    bool terminated_ = false;
    std::uint8_t state_ = 0;
    std::uint16_t receiveDelay_ = 60;
    std::thread thread_;
};

} // namespace pelagon
