#include "core/services/sequence_services.h"
#include "fresh_state.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

class SequenceServicesDefault : public FreshState {
protected:
    void TearDown() override
    {
        ResetSequenceServices();
        FreshState::TearDown();
    }
};

TEST_F(SequenceServicesDefault, HeadlessServicesRecordCallsAndCancelTheDialogs)
{
    THeadlessSequenceServices &services = ResetSequenceServices();
    ISequenceServices &installed = SequenceServices();
    EXPECT_EQ(&installed, &services);

    installed.CalcBatteryAndMemoryUsage(2);
    EXPECT_EQ(installed.AskTemplateDescription(), 0);
    EXPECT_FALSE(installed.EditGpsReceiveCodeFormats());
    EXPECT_FALSE(installed.TestRecorderId());
    EXPECT_FALSE(installed.CompareNewWithRecorderImage());
    installed.WriteSnmsErrorReport(19);
    installed.ClearRunStatusRegisters();

    EXPECT_EQ(services.Calls(), (QStringList{"CalcBatteryAndMemoryUsage(2)", "AskTemplateDescription()",
                                             "EditGpsReceiveCodeFormats()", "TestRecorderId()",
                                             "CompareNewWithRecorderImage()", "WriteSnmsErrorReport(19)",
                                             "ClearRunStatusRegisters()"}));
    EXPECT_EQ(installed.BcdToByte(0x59), 59);
    EXPECT_FALSE(installed.ClockDriftValid());
    EXPECT_EQ(installed.ClockDriftSecText(), "0");
    EXPECT_EQ(installed.ClockDriftPpmText(), "0");
    EXPECT_EQ(installed.CompareMismatchRegister(), 0);
    EXPECT_FALSE(installed.SequenceTimingSettings().MultiIntervalMode);
    services.ClearCalls();
    EXPECT_TRUE(services.Calls().isEmpty());
}

TEST_F(SequenceServicesDefault, InstallingNothingGivesFreshHeadlessServices)
{
    auto previous = SetSequenceServices(nullptr);
    EXPECT_NE(previous, nullptr);
    EXPECT_NE(dynamic_cast<THeadlessSequenceServices *>(&SequenceServices()), nullptr);
}

} // namespace
} // namespace pelagon
