#pragma once

#include "charts/online/online_window_logic.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace pelagon::test {

// What a recorder's exchange throws when the test asks it to, as a register
// read past its image would.
inline constexpr const char *GatedWindowThrowText = "register 45 is beyond the image (40 bytes)";

// A recorder whose exchanges can be held open until the test lets them go,
// and made to throw.
class GatedWindowRecorder final : public IOnlineWindowExchange {
public:
    bool StartUpAnswer = true;
    // Set before the run starts.
    bool StartUpThrows = false;
    bool PollThrows = false;
    std::atomic<int> StartUps = 0;
    std::atomic<int> Polls = 0;
    std::atomic<bool> InExchange = false;

    bool StartUpCommand(bool) override
    {
        ++StartUps;
        if (StartUpThrows)
            throw std::out_of_range(GatedWindowThrowText);
        return StartUpAnswer;
    }
    TOnlineReply Poll(const TOnlineWindowPoll &poll) override
    {
        InExchange = true;
        {
            std::unique_lock guard(lock_);
            opened_.wait(guard, [this] { return !held_; });
        }
        ++Polls;
        InExchange = false;
        if (PollThrows)
            throw std::out_of_range(GatedWindowThrowText);
        return TOnlineReply(poll.Count, 0x10);
    }
    void Hold()
    {
        const std::lock_guard guard(lock_);
        held_ = true;
    }
    void Release()
    {
        {
            const std::lock_guard guard(lock_);
            held_ = false;
        }
        opened_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool held_ = false;
};

} // namespace pelagon::test
