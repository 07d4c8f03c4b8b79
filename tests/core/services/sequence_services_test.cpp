/*
 * Checks the sequence services in place when none are installed: each unbuilt member writes
 * "<name>(<arguments>) is not available in this version" to the event log and answers zero or
 * false, while BcdToByte still decodes and logs nothing. The fixture clears the installed services
 * before each test and puts recording ones back after it, so the tests around these keep
 * recording; the log lives in a temporary home of its own.
 */
#include "core/services/event_log.h"
#include "core/services/sequence_services.h"
#include "fresh_state.h"
#include "log_test_home.h"
#include "support/recording_services.h"

#include <gtest/gtest.h>

#include <QFile>

#include <string>
#include <vector>

namespace pelagon {
namespace {

// The defaults write to the event log, which lives in a home of its own here.
class SequenceServicesDefault : public FreshState {
protected:
    void SetUp() override
    {
        FreshState::SetUp();
        // Installing nullptr leaves the defaults in place for the test.
        SetSequenceServices(nullptr);
    }
    void TearDown() override
    {
        // Put back before FreshState tears down, so later tests find recording services again.
        InstallRecordingSequenceServices();
        FreshState::TearDown();
    }

    // The event log's messages, without their time stamps.
    static std::vector<std::string> LogMessages()
    {
        // A log never written gives an empty list, which is what a test expecting no line relies
        // on.
        std::vector<std::string> messages;
        QFile file(EventLog::LogPath());
        if (!file.open(QIODevice::ReadOnly))
            return messages;
        // The last, empty piece has no ']' and is skipped; after ']' the time stamp is gone, and
        // chopped drops the line's trailing '\r'.
        for (const QByteArray &line : file.readAll().split('\n'))
            if (const qsizetype end = line.indexOf(']'); end >= 0)
                messages.push_back(line.mid(end + 1).chopped(1).toStdString());
        return messages;
    }

    // Made with the fixture before SetUp and removed after TearDown, so the whole test logs into
    // it.
    test::TemporaryHome home_;
};

TEST_F(SequenceServicesDefault, DefaultsLogEveryUnbuiltFeatureAndAnswerFailure)
{
    ISequenceServices &installed = SequenceServices();
    ASSERT_NE(dynamic_cast<TDefaultSequenceServices *>(&installed), nullptr);

    installed.CalcBatteryAndMemoryUsage(2);
    EXPECT_EQ(installed.AskTemplateDescription(), 0);
    EXPECT_FALSE(installed.EditGpsReceiveCodeFormats());
    EXPECT_FALSE(installed.TestRecorderId());
    EXPECT_FALSE(installed.CompareNewWithRecorderImage());
    installed.WriteSnmsErrorReport(19);
    installed.ClearRunStatusRegisters();
    EXPECT_FALSE(installed.ClockDriftValid());
    EXPECT_FALSE(installed.SequenceTimingSettings().MultiIntervalMode);
    installed.SetGpsPosition({0, 1, 45, 30, 2});

    // One line per call, in call order, with the arguments echoed, e.g. "SetGpsPosition(0, 1, 45,
    // 30, 2)".
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{
                                 "CalcBatteryAndMemoryUsage(2) is not available in this version",
                                 "AskTemplateDescription() is not available in this version",
                                 "EditGpsReceiveCodeFormats() is not available in this version",
                                 "TestRecorderId() is not available in this version",
                                 "CompareNewWithRecorderImage() is not available in this version",
                                 "WriteSnmsErrorReport(19) is not available in this version",
                                 "ClearRunStatusRegisters() is not available in this version",
                                 "ClockDriftValid() is not available in this version",
                                 "SequenceTimingSettings() is not available in this version",
                                 "SetGpsPosition(0, 1, 45, 30, 2) is not available in this version",
                             }));
}

TEST_F(SequenceServicesDefault, DefaultsStillDecodeBcdWithoutALogLine)
{
    // 0x59 holds 5 in its high nibble and 9 in its low one, so it decodes as 5 * 10 + 9 = 59.
    EXPECT_EQ(SequenceServices().BcdToByte(0x59), 59);
    EXPECT_TRUE(LogMessages().empty());
}

TEST_F(SequenceServicesDefault, InstallingNothingGivesFreshDefaults)
{
    InstallRecordingSequenceServices();
    // The previous services come back as an owning pointer, and a new default takes their place.
    auto previous = SetSequenceServices(nullptr);
    EXPECT_NE(dynamic_cast<TRecordingSequenceServices *>(previous.get()), nullptr);
    EXPECT_NE(dynamic_cast<TDefaultSequenceServices *>(&SequenceServices()), nullptr);
}

} // namespace
} // namespace pelagon
