#pragma once

namespace pelagon {

// A manual-reset event that blocking reads can wait on beside their file.
class WakeEvent {
public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent &) = delete;
    WakeEvent &operator=(const WakeEvent &) = delete;

    void Signal();
    void Reset();
    bool IsSignalled() const;
    // Readable while signalled.
    int Fd() const;

private:
    int fd_ = -1;
};

} // namespace pelagon
