#pragma once

namespace pelagon {

// A wake-up that one thread raises and another one's poll() sees: after
// Signal() the descriptor Fd() stays readable until Reset(). Signal and Reset
// may be called from any thread.
class WakeEvent {
public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent &) = delete;
    WakeEvent &operator=(const WakeEvent &) = delete;

    void Signal();
    void Reset();
    bool IsSignalled() const;
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
};

} // namespace pelagon
