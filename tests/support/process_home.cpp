// Every test process writes below a folder of its own. The suites run as
// several processes side by side, and with the one default folder they
// shared an event log: a test that reads the lines written meanwhile read
// another process's too. A test that needs a home of its own still sets it.
#include "platform/app_paths.h"
#include "platform/folder_lock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

// A test that waits for a folder (a lock a fault left held) fails in
// seconds, not at ctest's time-out, and the output names what it waited
// for. A test that starts the program has the program's own waiter.
constexpr std::chrono::seconds TestFolderWaitDeadline{5};

class NamedFolderWaits final : public pelagon::IFolderWaiter {
public:
    void Begin(const pelagon::TFolderWait &wait) override
    {
        std::fprintf(stderr, "waiting for %s\n", qPrintable(pelagon::FolderWaitText(wait)));
    }
    bool Pause(std::chrono::milliseconds interval) override
    {
        std::this_thread::sleep_for(interval);
        return true;
    }
    void End(const pelagon::TFolderWait &wait, const QString &refusal) override
    {
        if (!refusal.isEmpty())
            std::fprintf(stderr, "stopped waiting: %s\n", qPrintable(refusal));
        else
            std::fprintf(stderr, "%s\n", qPrintable(pelagon::FolderWaitEndedText(wait)));
    }
};

class ProcessHomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        folder_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(folder_->isValid());
        qputenv(pelagon::HomeVariable, folder_->path().toLocal8Bit());
        pelagon::SetFolderWaitDeadline(TestFolderWaitDeadline);
        static NamedFolderWaits waits;
        pelagon::SetFolderWaiter(&waits);
    }
    void TearDown() override
    {
        qunsetenv(pelagon::HomeVariable);
        folder_.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> folder_;
};

[[maybe_unused]] ::testing::Environment *const ProcessHome =
    ::testing::AddGlobalTestEnvironment(new ProcessHomeEnvironment);

} // namespace
