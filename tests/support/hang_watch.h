#pragma once

// A call a test makes that may hang (a wait a fault keeps from returning)
// ends the test process in moments, naming the test and the call, instead
// of holding its shard until ctest's time-out.
#include "support/test_end.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace pelagon::test {

// A call the test met that cannot return: the process ends, naming the test
// and what hangs, as every later test here would meet it too.
[[noreturn]] inline void EndHungTest(const char *what)
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::fflush(stdout);
    char line[1024];
    std::snprintf(line, sizeof line, "[  FAILED  ] %s.%s: %s. The tests after it here are not run.\n",
                  test ? test->test_suite_name() : "?", test ? test->name() : "?", what);
    EndTestProgram(line);
}

// While it lives, the process ends (EndHungTest) should it live longer than
// bound: made before a call that may hang, gone once it returned.
class THangWatch {
public:
    THangWatch(std::chrono::milliseconds bound, std::string what)
        : what_(std::move(what)), watch_([this, bound] {
              std::unique_lock guard(lock_);
              if (!ended_.wait_for(guard, bound, [this] { return returned_; }))
                  EndHungTest(what_.c_str());
          })
    {
    }
    ~THangWatch()
    {
        {
            const std::lock_guard guard(lock_);
            returned_ = true;
        }
        ended_.notify_all();
        watch_.join();
    }
    THangWatch(const THangWatch &) = delete;
    THangWatch &operator=(const THangWatch &) = delete;

private:
    const std::string what_;
    std::mutex lock_;
    std::condition_variable ended_;
    bool returned_ = false;
    std::thread watch_;
};

} // namespace pelagon::test
