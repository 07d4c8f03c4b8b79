// Every test process writes below a folder of its own. The suites run as
// several processes side by side, and with the one default folder they
// shared an event log: a test that reads the lines written meanwhile read
// another process's too. A test that needs a home of its own still sets it.
#include "platform/app_paths.h"
#include "support/named_folder_waits.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ProcessHomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        folder_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(folder_->isValid());
        qputenv(pelagon::HomeVariable, folder_->path().toLocal8Bit());
        pelagon::test::NameFolderWaits();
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
