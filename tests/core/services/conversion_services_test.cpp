/*
 * Checks that, once the conversion services are reset to their default, converting retrieved data
 * returns false and leaves a "not available" line in the event log kept under a temporary home.
 */
#include "core/services/conversion_services.h"
#include "core/services/event_log.h"
#include "fresh_state.h"
#include "log_test_home.h"

#include <gtest/gtest.h>

#include <QFile>

namespace pelagon {
namespace {

class ConversionServicesDefault : public FreshState {
protected:
    void SetUp() override
    {
        FreshState::SetUp();
        // Passing null installs the default services, so no services installed by an earlier test
        // can answer here.
        SetConversionServices(nullptr);
    }

    test::TemporaryHome home_;
};

TEST_F(ConversionServicesDefault, RetrievalConversionIsLoggedAsNotAvailableAndFails)
{
    EXPECT_FALSE(ConversionServices().ConvertRetrievedData(QStringLiteral("/data/R.DAT")));
    QFile file(EventLog::LogPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("ConvertRetrievedData(/data/R.DAT) is not available in this version"));
}

} // namespace
} // namespace pelagon
