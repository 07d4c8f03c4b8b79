#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

namespace pelagon::test {

// The handle the next file opened gets: the system gives the lowest free
// one. -1 when none is free.
inline int LowestFreeHandle()
{
    const int handle = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (handle >= 0)
        ::close(handle);
    return handle;
}

// Holds every free handle below the first run of length free ones, so that
// the files opened next get that run's handles in order, whatever handles
// the process inherited further up; they are given back at the end.
class ScopedFreeHandleRun {
public:
    explicit ScopedFreeHandleRun(int length)
    {
        for (;;) {
            start_ = LowestFreeHandle();
            if (start_ < 0)
                return;
            int open = 1;
            while (open < length && ::fcntl(start_ + open, F_GETFD) == -1)
                ++open;
            if (open == length)
                return;
            held_.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        }
    }
    ~ScopedFreeHandleRun()
    {
        for (const int handle : held_)
            ::close(handle);
    }
    ScopedFreeHandleRun(const ScopedFreeHandleRun &) = delete;
    ScopedFreeHandleRun &operator=(const ScopedFreeHandleRun &) = delete;

    // The run's first handle: the next file opened gets it.
    int Start() const { return start_; }

private:
    int start_ = -1;
    std::vector<int> held_;
};

// How many more files the process can open now, up to most: what a box's
// window, the log and a worker's wake-up have to share.
inline int FreeHandles(int most)
{
    std::vector<int> taken;
    while (static_cast<int>(taken.size()) < most) {
        const int handle = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (handle < 0)
            break;
        taken.push_back(handle);
    }
    for (const int handle : taken)
        ::close(handle);
    return static_cast<int>(taken.size());
}

// The process's soft limit on open files set to soft for one scope, as a
// user's "ulimit -Sn" sets it; the limit before comes back at its end.
class ScopedOpenFileLimit {
public:
    explicit ScopedOpenFileLimit(rlim_t soft)
    {
        set_ = ::getrlimit(RLIMIT_NOFILE, &saved_) == 0 && soft <= saved_.rlim_max;
        if (set_) {
            rlimit limit = saved_;
            limit.rlim_cur = soft;
            set_ = ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
        }
    }
    ~ScopedOpenFileLimit() { Restore(); }
    ScopedOpenFileLimit(const ScopedOpenFileLimit &) = delete;
    ScopedOpenFileLimit &operator=(const ScopedOpenFileLimit &) = delete;

    // False when the system did not take the limit (one above the hard limit).
    bool Set() const { return set_; }
    void Restore()
    {
        if (set_)
            ::setrlimit(RLIMIT_NOFILE, &saved_);
        set_ = false;
    }

private:
    rlimit saved_{};
    bool set_ = false;
};

} // namespace pelagon::test
