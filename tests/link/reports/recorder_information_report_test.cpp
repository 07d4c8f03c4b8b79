/*
 * Checks the lines of the recorder information report, which is built from the shared core and
 * link state plus a connection-facts struct. Each test starts from reset state with recording
 * main-window and sequence services installed, an application title set and one configured hulma
 * recorder. It then changes single registers or facts and compares the whole report, the slice
 * between status and battery lines, or single lines. Report fixes the file name and creation time
 * so the output repeats exactly. TearDown clears the title and state so nothing carries into later
 * tests.
 */
#include "core/results/measurement_settings_report.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/application_title.h"
#include "link/reports/recorder_information_report.h"
#include "support/recorder_setup.h"
#include "support/recording_services.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

using test::UseRecorder;

// Now_ becomes the report's creation time; Initiation and Start must agree with the bytes UseHulma
// writes into registers 18..23 and 24..29, because the expected settings block is built from them.
const TDateTime Now_ = EncodeDateTime(2024, 4, 2, 9, 15, 0, 0);
const TDateTime Initiation = EncodeDateTime(2024, 3, 5, 10, 20, 30, 0);
const TDateTime Start = EncodeDateTime(2024, 3, 6, 0, 0, 0, 0);

class RecorderInformationReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The resets come before the installs and before UseHulma, so the configuration below is
        // not wiped.
        ResetCoreState();
        ResetLinkState();
        InstallRecordingMainWindow();
        InstallRecordingSequenceServices();
        // This title is printed as the report's second line, right after the file name.
        SetApplicationTitle(QStringLiteral("Pelagon 4.00"));
        UseHulma();
        // The two texts are copied into the "PC Connection Time" and "Measurement sequence number"
        // lines.
        facts_.ConnectionTimeText = QStringLiteral("2024-04-02 09:14:58");
        facts_.SequenceNumberText = QStringLiteral("12");
    }
    void TearDown() override
    {
        // Without this the title would leak into tests that expect none.
        SetApplicationTitle(QString());
        ResetCoreState();
        ResetLinkState();
    }

    // A box-connected recorder with large memory, CRC-16 packets and both
    // newer-firmware features, measuring since 6 March; from firmware 17 a
    // hulma is always the temperature-only variant.
    static void UseHulma()
    {
        // The fields below are written after UseRecorder, so these values, not any it sets, are
        // what the report reads.
        UseRecorder(TesselHulmaNr, 19);
        CoreState &core = Core();
        core.CurrentLogger.RecorderID = QStringLiteral("U0123");
        // Firmware text and baud rate both appear in the "Recorder version" line as "19
        // DM/CRC16/9600/MSO/RST".
        Link().FirmwareVersionText = QStringLiteral("19");
        Link().LinkBaudRate = 9600;
        RegisterImage &rid = core.RidImage;
        const std::uint8_t initiation[] = {5, 3, 24, 30, 20, 10}; // day, month, year, second, minute, hour
        const std::uint8_t start[] = {24, 3, 6, 0, 0, 0};         // year, month, day, hour, minute, second
        // One pass copies both six-byte stamps, each in its own byte order.
        for (int i = 0; i < 6; ++i) {
            rid[18 + i] = initiation[i];
            rid[24 + i] = start[i];
        }
        // Register 47 is the status code; 7 prints "Measuring OK", the line Summary searches for.
        rid[47] = 7;
        TMBC_RES &battery = core.BatteryCalcResult;
        // Days and Hours print as "27:9"; the counts and percents fill the two counter rows.
        battery.Days = 27;
        battery.Hours = 9;
        battery.MemoryUsedBytes = 1850;
        battery.MemoryUsedPercent = 1;
        battery.FirstLabel = QStringLiteral("Temperature");
        battery.PrimaryCount = 617;
        battery.PrimaryMemPercent = 1;
        battery.SecondLabel = QStringLiteral("Pressure");
        battery.SecondaryCount = 308;
        battery.SecondaryMemPercent = 0;
        battery.BatteryAtInitiationPercent = 98;
        // The end percent is printed only in the stored report, as "At connection time".
        battery.BatteryAtEndPercent = 91;
        battery.BatteryNowPercent = 90;
        // Mode 2 prints both counter rows, 1 only the first and 0 none.
        core.CDSet.ChannelMode = 2;
    }

    // fromStoredFile selects the stored form, which adds the "Last known settings" header and the
    // battery-at-connection line.
    QStringList Report(bool fromStoredFile) const
    {
        return RecorderInformationReport(QStringLiteral("/d/U0123.RIT"), Now_, fromStoredFile, facts_).Lines();
    }

    // The lines between the status line and the battery block.
    QStringList Summary(bool fromStoredFile) const
    {
        const QStringList lines = Report(fromStoredFile);
        // Worked example from the live report: status is at index 15, so from is 16; the battery
        // heading is at 23, so to is 22 and mid(16, 6) returns indexes 16..21, leaving out the
        // blank line at 22.
        const qsizetype from = lines.indexOf("\tStatus (7)                    : Measuring OK") + 1;
        const qsizetype to = lines.indexOf("\tEstimated battery life calculations") - 1;
        return lines.mid(from, to - from);
    }

    // Every Report call reads these facts, so a test changes them before it calls Report.
    TRitConnectionFacts facts_;
};

TEST_F(RecorderInformationReportTest, WholeLiveReportOfAHulma)
{
    const QStringList expectedHead{
        "\tFilename: /d/U0123.RIT",
        "\tPelagon 4.00",
        "\tFile creation Date & Time: 2024-04-02 09:15:00",
        "\t------------------------------------------------------",
        "\tRecorder type              : Tessel hulma",
        "\tRecorder number            : U0123",
        "\tRecorder version           : 19  DM/CRC16/9600/MSO/RST",
        "\tRecorder measures          : Temperature only",
        "\tMemory capacity (Meas/Byte): 87166 / 130751",
        "\tMeasurement sequence number: 12",
        "",
        "\t------------------------------------------------------",
        "\tRecorder was started from PC  : 2024-03-05 10:20:30",
        "\tPC Connection Time            : 2024-04-02 09:14:58",
        "\tRecorder mode                 : Measurement mode",
        "\tStatus (7)                    : Measuring OK",
        "\tMeasurement time (days:hours) : 27:9",
        "\tMemory used Byte / (%)        : 1850  /  1",
        "\tMeasurements           Number    Mem.used(%)",
        "\t----------------------------------------------",
        "\tTemperature                617              1",
        "\tPressure                   308              0",
        "",
        "\tEstimated battery life calculations",
        "\t       At initiation time (%) : 98",
        "\t            Remaining now (%) : 90",
        "\tCRC test on RID          : Enabled",
        "",
    };
    // The settings block is its own unit; here only that it follows, whole.
    const QStringList expected = expectedHead + MeasurementSettingsLines(Core().RidImage, Start, Initiation);
    // The live form: no stored header and no battery-at-connection line.
    EXPECT_EQ(Report(false), expected);
}

struct CounterCase {
    const char *name;
    std::uint8_t channelMode;
    bool fromStoredFile;
    QStringList rows;
};

TEST_F(RecorderInformationReportTest, CounterRowsFollowTheChannelModeLiveAndStored)
{
    const QString table = "\tMeasurements           Number    Mem.used(%)";
    const QString dashes46 = "\t" + QString(46, u'-');
    const QString row1 = "\tTemperature                617              1";
    const QString row2 = "\tPressure                   308              0";
    // In the stored form these four lines sit between the status line and the measured lines, so
    // they fall inside the Summary slice.
    const QStringList stored{"", "\t                Last known settings                   ", "\t" + QString(54, u'-'),
                             "\t" + QString(54, u'-')};
    const QStringList measured{"\tMeasurement time (days:hours) : 27:9", "\tMemory used Byte / (%)        : 1850  /  1",
                               table, dashes46};
    const CounterCase cases[] = {
        {"no kind", 0, false, measured},
        {"one kind", 1, false, measured + QStringList{row1}},
        {"two kinds", 2, false, measured + QStringList{row1, row2}},
        {"one kind, stored", 1, true, stored + measured + QStringList{row1}},
        {"two kinds, stored", 2, true, stored + measured + QStringList{row1, row2}},
    };
    for (const CounterCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the channel mode changes from case to case; everything else stays as UseHulma left
        // it.
        Core().CDSet.ChannelMode = c.channelMode;
        EXPECT_EQ(Summary(c.fromStoredFile), c.rows);
    }
}

TEST_F(RecorderInformationReportTest, OnlyTheStoredReportHasTheBatteryAtConnection)
{
    EXPECT_FALSE(Report(false).contains("\t       At connection time (%) : 91"));
    EXPECT_TRUE(Report(true).contains("\t       At connection time (%) : 91"));
    EXPECT_FALSE(Report(false).contains("\t                Last known settings                   "));
}

TEST_F(RecorderInformationReportTest, UnknownStatusKeepsItsNarrowerPadding)
{
    // Code 5 has no known text and gets the shorter padding; code 10 has a text and keeps the full
    // width.
    Core().RidImage[47] = 5;
    EXPECT_TRUE(Report(false).contains("\tStatus (5)          : Unknown"));
    Core().RidImage[47] = 10;
    EXPECT_TRUE(Report(false).contains("\tStatus (10)                   : Restart fault: CLK error"));
}

TEST_F(RecorderInformationReportTest, SleepingRecorderHasNoStatusNorSummary)
{
    // A nonzero register 45 puts the recorder in a sleep state, and the status and summary lines
    // are replaced.
    Core().RidImage[45] = 1;
    const QStringList lines = Report(true);
    const qsizetype sleep = lines.indexOf("\tRecorder was last in          : Power saving sleep mode");
    ASSERT_GE(sleep, 0);
    // The sleep time printed is the initiation stamp from registers 18..23.
    EXPECT_EQ(lines[sleep + 1], "\tRecorder was put to sleep     : 2024-03-05 10:20:30");
    EXPECT_EQ(lines[sleep + 2], "");
    EXPECT_EQ(lines[sleep + 3], "\tEstimated battery life calculations");
    EXPECT_FALSE(lines.join('\n').contains("Status ("));
}

TEST_F(RecorderInformationReportTest, RetrievedAndUnretrievedSleep)
{
    // Values 2 and 3 add a continuation line saying whether the data were retrieved.
    Core().RidImage[45] = 2;
    EXPECT_TRUE(Report(false).contains("\t                              : Data already retrieved"));
    Core().RidImage[45] = 3;
    EXPECT_TRUE(Report(false).contains("\t                              : Data NOT retrieved"));
}

struct PowerDownCase {
    const char *name;
    TLoggerType type;
    std::uint8_t count;
    QString cause;
};

TEST_F(RecorderInformationReportTest, PowerDownCauseDependsOnCountAndConnection)
{
    // One power-down points to the battery; two point to the connection, which differs between the
    // box-connected hulma and the cable-connected orvi.
    const PowerDownCase cases[] = {
        {"once", TesselHulmaNr, 1, "\tPossibly caused by   : Expired battery"},
        {"twice, box", TesselHulmaNr, 2, "\tPossibly caused by   : Bad battery connection"},
        {"twice, cable", VostrelOrviNr, 2, "\tPossibly caused by   : Bad cable connection"},
    };
    for (const PowerDownCase &c : cases) {
        SCOPED_TRACE(c.name);
        // UseHulma runs again in each case so the previous case's register 57 and type do not
        // carry over.
        UseHulma();
        // Changing the type after UseHulma keeps the hulma's other state while the connection kind
        // changes.
        if (c.type != TesselHulmaNr)
            UseRecorder(c.type, 1);
        Core().RidImage[57] = c.count;
        const QStringList lines = Report(false);
        // The line is found by its printed count, and the cause must follow it directly.
        const qsizetype at = lines.indexOf("\tPower-down count     : " + QString::number(c.count));
        ASSERT_GE(at, 0);
        EXPECT_EQ(lines[at + 1], c.cause);
    }
}

TEST_F(RecorderInformationReportTest, PowerDownSeenOnlyInRamAndCrcOff)
{
    facts_.PowerDownInRam = true;
    facts_.CrcTestEnabled = false;
    const QStringList lines = Report(false);
    EXPECT_TRUE(lines.contains("\tPower-down occured   : RAM detection"));
    EXPECT_TRUE(lines.contains("\tCRC test on RID          : Disabled"));
    EXPECT_TRUE(lines.contains("\t                         : MDD file not found"));
    facts_.MddMismatchCount = 3;
    EXPECT_TRUE(Report(false).contains("\tRID v.s. MDD mismatches  : 3"));
}

TEST_F(RecorderInformationReportTest, WrittenToTheRecorderFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // WriteRitFile writes into this data path under the recorder number with the .RIT extension.
    MainWindow().SetDataPath(dir.path());
    ASSERT_TRUE(WriteRitFile(false, facts_));
    QFile file(MainWindow().GetDataPath() + "U0123.RIT");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Lines in the written file end with CRLF, and the first line names the full path that was
    // written.
    EXPECT_TRUE(file.readAll().startsWith("\tFilename: " + file.fileName().toLatin1() + "\r\n\tPelagon 4.00\r\n"));
}

} // namespace
} // namespace pelagon
