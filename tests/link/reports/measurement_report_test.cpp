// The measurement information report (.MIT): its head, how the download
// ended, the recorder's state and mode, and the group lines.
#include "core/reports/recorder_information_report.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/application_title.h"
#include "link/device/link_errors.h"
#include "link/download/memory_download.h"
#include "link/reports/measurement_report.h"
#include "support/recorder_setup.h"
#include "support/recording_services.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

// Fixed report time passed to every build.
const TDateTime Now_ = EncodeDateTime(2024, 4, 2, 9, 15, 0, 0);

class MeasurementReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCoreState();
        ResetLinkState();
        ResetDownloadStats();
        InstallRecordingMainWindow();
        InstallRecordingSequenceServices();
        SetApplicationTitle(QStringLiteral("Pelagon 4.00"));
        // Recorder type and firmware, recorder number, sequence 12, firmware text and baud rate
        // all feed the head lines the tests check.
        test::UseRecorder(TesselZervaNr, 14);
        CoreState &core = Core();
        core.CurrentLogger.RecorderID = QStringLiteral("C0057");
        core.CurrentLogger.SeqNumber = 12;
        Link().FirmwareVersionText = QStringLiteral("14");
        Link().LinkBaudRate = 4800;
        RegisterImage &mid = core.MidImage;
        const std::uint8_t initiation[] = {1, 5, 24, 0, 30, 10}; // day, month, year, second, minute, hour
        for (int i = 0; i < 6; ++i)
            mid[18 + i] = initiation[i];
        // Status byte 7 prints as "Measuring OK".
        mid[47] = 7;
        TDownloadStats &stats = DownloadStats();
        // PacketCount prints as requested packs and LastGoodPacket as received packs. No count is
        // set for empty packs, which print 0.
        stats.ReceivedBytes = 1000;
        stats.PacketCount = 7;
        stats.LastGoodPacket = 4;
        stats.ResentPackets = 2;
        stats.ReadErrors = 1;
        // Figures not kept in link state: the requested bytes and the connection time text, both
        // printed as given.
        facts_.RequestedBytes = 1500;
        facts_.ConnectionTimeText = QStringLiteral("2024-04-02 09:14:58");
    }
    void TearDown() override
    {
        // Clears the group lookup that one test installs, so later reports find no group.
        SetRitGroupLookup({});
        SetApplicationTitle(QString());
        ResetCoreState();
        ResetLinkState();
        ResetDownloadStats();
    }

    QStringList Lines() const { return MeasurementInformationReport(QStringLiteral("/d/12C0057.MIT"), Now_, facts_).Lines(); }

    TMitFacts facts_;
};

TEST_F(MeasurementReportTest, TheHeadNamesTheRecorderAndTheDownloadItsFigures)
{
    const QStringList lines = Lines();
    ASSERT_GE(lines.size(), 24);
    EXPECT_EQ(lines.mid(0, 2), (QStringList{"\tFilename: /d/12C0057.MIT", "\tPelagon 4.00"}));
    EXPECT_TRUE(lines[2].startsWith("\tDate & Time: "));
    EXPECT_EQ(lines[3], "\t----------------------------------------------------");
    EXPECT_EQ(lines[5], "\tRecorder number           : C0057");
    // The version line joins the firmware text with the link settings and the 4800 baud rate.
    EXPECT_EQ(lines[6], "\tRecorder version          : 14  DM/CRC16/4800");
    EXPECT_EQ(lines[9], "\tMeasurement seq. number   : 12");
    EXPECT_EQ(lines.mid(12, 9), (QStringList{"\tRetrieved according to    : Recorder definition",
                                             "\tCommunication statistics",
                                             "\t\tRequested bytes  : 1500",
                                             "\t\tReceived bytes   : 1000",
                                             "\t\tRequested packs  : 7",
                                             "\t\tReceived packs   : 4",
                                             "\t\tRe-sent packs    : 2",
                                             "\t\tEmpty packs      : 0",
                                             "\t\tNumber of errors : 1"}));
    EXPECT_TRUE(lines.contains("\tPC connection time       : 2024-04-02 09:14:58"));
    EXPECT_TRUE(lines.contains("\tStatus (7)               : Measuring OK"));
    EXPECT_TRUE(lines.contains("\tRecorder mode            : Measurement mode"));
    EXPECT_TRUE(lines.contains("\tCRC test on MID          : Enabled"));
    EXPECT_FALSE(lines.contains("\t    Statistical Data"));
}

TEST_F(MeasurementReportTest, HowTheDownloadEndedFollowsTheLinkErrorAndTheUsersCount)
{
    struct Case {
        std::uint8_t Error;
        bool User;
        const char *Retrieved;
        const char *Ending; // nullptr: no ending line
    };
    const Case cases[] = {
        {LinkOK, false, "\tRetrieved according to    : Recorder definition", nullptr},
        {LinkStopped, true, "\tRetrieved according to    : User definition", "\t\tRetrieval of data stopped by user"},
        {LinkDataTimeout, false, "\tRetrieved according to    : Recorder definition",
         "\t\tError message    : Timeout on Data"},
        {LinkCrcErrors, false, "\tRetrieved according to    : Recorder definition",
         "\t\tError message    : Receive CRC-errors > 30"},
    };
    // Index 21 is the line after the nine statistics lines. It holds an ending message when the
    // download stopped or failed, and otherwise the closing rule.
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Error));
        Link().LinkErrorCode = c.Error;
        // UserDefinition alone selects "User definition". The stopped case pairs it with
        // LinkStopped to get the user-stop message.
        facts_.UserDefinition = c.User;
        const QStringList lines = Lines();
        EXPECT_EQ(lines[12], QLatin1String(c.Retrieved));
        const QString after = lines[21];
        if (c.Ending)
            EXPECT_EQ(after, QLatin1String(c.Ending));
        else
            EXPECT_EQ(after, "\t----------------------------------------------");
    }
}

TEST_F(MeasurementReportTest, TheStateAndModeRegistersAreNamed)
{
    struct Case {
        std::uint8_t Status;
        std::uint8_t Mode;
        QStringList Expected;
    };
    // Known status codes 0 and 11 show the code in brackets, while the unknown 5 shows it bare.
    // Modes 2 and 3 both read as Sleep mode and differ in whether data was retrieved. Mode 1 adds
    // the sleep time, built from the initiation bytes.
    const Case cases[] = {
        {0, 2, {"\tStatus (0)               : Initiated without starting", "\tRecorder mode            : Sleep mode",
                "\t                         : Data already retrieved"}},
        {11, 3, {"\tStatus (11)              : POR before start measuring", "\tRecorder mode            : Sleep mode",
                 "\t                         : Data NOT retrieved"}},
        {5, 1, {"\tStatus 5               : Unknown", "\tRecorder was last in     : Power saving sleep mode",
                "\tRecorder was put to sleep: 2024-05-01 10:30:00"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Status));
        Core().MidImage[47] = c.Status;
        Core().MidImage[45] = c.Mode;
        const QStringList lines = Lines();
        const qsizetype at = lines.indexOf(c.Expected.front());
        // On failure the whole report is printed, joined by '|'.
        ASSERT_GE(at, 0) << lines.join(u'|').toStdString();
        EXPECT_EQ(lines.mid(at, 3), c.Expected);
    }
}

TEST_F(MeasurementReportTest, ASequenceInAGroupAddsItsGroupLines)
{
    // The lookup receives the sequence number and the logger's serial. Returning a member adds the
    // group block, with each field on its own line after a blank.
    SetRitGroupLookup([](std::int32_t seq, std::int32_t serial, TLoggerType) {
        EXPECT_EQ(seq, 12);
        EXPECT_EQ(serial, Core().CurrentLogger.Serial);
        return std::optional<TRitGroupMember>(TRitGroupMember{"North", 1, "buoy", 5, true, 2, 30});
    });
    const QStringList lines = Lines();
    const qsizetype at = lines.indexOf("\tIn Group : North");
    ASSERT_GE(at, 1);
    EXPECT_EQ(lines.mid(at - 1, 12),
              (QStringList{"", "\tIn Group : North", "", "\t   Member: 2Alias: buoy", "", "\tRF interval (min): 5", "",
                           "\tMinutes int. ON: True", "", "\tMinutes shift: 2", "", "\tSeconds shift: 30"}));
}

TEST_F(MeasurementReportTest, TheReportAfterTheConversionCarriesItsStatistics)
{
    // Kind 1 selects the report written after conversion, which adds the statistics block.
    facts_.Kind = 1;
    const QStringList lines = Lines();
    const qsizetype at = lines.indexOf("\t    Statistical Data");
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines[at + 2], "\tUnit value statistics");
    EXPECT_TRUE(lines.contains("\tDecimal value statistics"));
}

} // namespace
} // namespace pelagon
