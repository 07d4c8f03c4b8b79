/*
 * Tests the recorder information report that RecorderInformationReport builds from the core and
 * link state, the RID register image and a TRitConnectionFacts record, and that WriteRitFile
 * writes to the data folder. The fixture resets state, installs recording main-window and sequence
 * services, sets the application title, and sets up a hulma with fixed RID registers, battery
 * results and two channels. Tests then change single registers, facts or the recorder type and
 * compare lines. Summary and Between cut out the block a test pins, so the whole report is fixed
 * only once. The fromStoredFile flag picks the stored form, which adds the last-known-settings
 * heading and the battery at connection.
 */
#include "core/reports/recorder_information_report.h"
#include "core/results/measurement_settings_report.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/application_title.h"
#include "support/recorder_setup.h"
#include "support/recording_services.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

using test::UseRecorder;

// ReportNow becomes the file creation time. ReportInitiation and ReportStart match the bytes Use
// writes to registers 18 to 29, so the expected settings block can be built with the same times.
const TDateTime ReportNow = EncodeDateTime(2024, 4, 2, 9, 15, 0, 0);
const TDateTime ReportInitiation = EncodeDateTime(2024, 3, 5, 10, 20, 30, 0);
const TDateTime ReportStart = EncodeDateTime(2024, 3, 6, 0, 0, 0, 0);

class RecorderInformationReportTest : public ::testing::Test {
protected:
    // State is reset before UseHulma, so the recorder set up here starts from fresh core and link
    // state rather than from a previous test's.
    void SetUp() override
    {
        ResetCoreState();
        ResetLinkState();
        InstallRecordingMainWindow();
        InstallRecordingSequenceServices();
        SetApplicationTitle(QStringLiteral("Pelagon 4.00"));
        UseHulma();
        facts_.ConnectionTimeText = QStringLiteral("2024-04-02 09:14:58");
        facts_.SequenceNumberText = QStringLiteral("12");
    }
    void TearDown() override
    {
        // Clearing the group lookup matters because a test installs a lambda capturing its own
        // locals by reference, and a later call through it would reach variables that no longer
        // exist.
        SetRitGroupLookup({});
        SetApplicationTitle(QString());
        ResetCoreState();
        ResetLinkState();
    }

    // A box-connected recorder with large memory, CRC-16 packets and both
    // newer-firmware features, measuring since 6 March; from firmware 17 a
    // hulma is always the temperature-only variant.
    static void UseHulma() { Use(TesselHulmaNr, 19); }

    // A recorder of the type measuring since 6 March, two kinds counted.
    static void Use(TLoggerType type, std::uint8_t firmware)
    {
        UseRecorder(type, firmware);
        CoreState &core = Core();
        core.CurrentLogger.RecorderID = QStringLiteral("U0123");
        Link().FirmwareVersionText = QStringLiteral("19");
        Link().LinkBaudRate = 9600;
        RegisterImage &rid = core.RidImage;
        // With these bytes, registers 18 to 23 hold 5, 3, 24, 30, 20, 10, which the report prints
        // as 2024-03-05 10:20:30 in the started-from-PC and put-to-sleep lines.
        const std::uint8_t initiation[] = {5, 3, 24, 30, 20, 10}; // day, month, year, second, minute, hour
        const std::uint8_t start[] = {24, 3, 6, 0, 0, 0};         // year, month, day, hour, minute, second
        for (int i = 0; i < 6; ++i) {
            rid[18 + i] = initiation[i];
            rid[24 + i] = start[i];
        }
        // Status 7 prints as "Measuring OK". Summary looks for that exact line, so changing this
        // register breaks Summary's anchor.
        rid[47] = 7;
        // These results feed the summary and the battery block. BatteryAtEndPercent (91) appears
        // only in the stored report, as checked at 549.
        TMBC_RES &battery = core.BatteryCalcResult;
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
        battery.BatteryAtEndPercent = 91;
        battery.BatteryNowPercent = 90;
        // Channel mode 2 gives both the Temperature and Pressure counter rows; the test at 523
        // varies it.
        core.CDSet.ChannelMode = 2;
    }

    QStringList Report(bool fromStoredFile) const
    {
        // The path is printed as-is in the first line, "Filename: /d/U0123.RIT".
        return RecorderInformationReport(QStringLiteral("/d/U0123.RIT"), ReportNow, fromStoredFile, facts_).Lines();
    }

    // The lines between the status line and the battery block.
    QStringList Summary(bool fromStoredFile) const
    {
        const QStringList lines = Report(fromStoredFile);
        // For a first line equal to from, mid takes the lines from from up to to, not including
        // to. Since to is one before the battery heading, the blank line in front of that heading
        // is dropped too.
        const qsizetype from = lines.indexOf("\tStatus (7)                    : Measuring OK") + 1;
        const qsizetype to = lines.indexOf("\tEstimated battery life calculations") - 1;
        return lines.mid(from, to - from);
    }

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
    const QStringList expected = expectedHead + MeasurementSettingsLines(Core().RidImage, ReportStart, ReportInitiation);
    // The live report has no last-known-settings heading and no battery at connection. After the
    // CRC line and a blank, it ends with the settings lines for the image's start and initiation
    // times.
    EXPECT_EQ(Report(false), expected);
}

struct CounterCase {
    const char *name;
    std::uint8_t channelMode;
    bool fromStoredFile;
    QStringList rows;
};

// Channel mode 0 leaves only the table head, 1 adds the Temperature row, and 2 adds both rows. The
// stored form puts a blank line, the centred heading and two 54-dash lines before the measurement
// time.
TEST_F(RecorderInformationReportTest, CounterRowsFollowTheChannelModeLiveAndStored)
{
    const QString table = "\tMeasurements           Number    Mem.used(%)";
    const QString dashes46 = "\t" + QString(46, u'-');
    const QString row1 = "\tTemperature                617              1";
    const QString row2 = "\tPressure                   308              0";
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
        Core().CDSet.ChannelMode = c.channelMode;
        EXPECT_EQ(Summary(c.fromStoredFile), c.rows);
    }
}

TEST_F(RecorderInformationReportTest, OnlyTheStoredReportHasTheBatteryAtConnection)
{
    // The connection percentage comes from BatteryAtEndPercent and is printed only when the report
    // is built from a stored file, like the settings heading.
    EXPECT_FALSE(Report(false).contains("\t       At connection time (%) : 91"));
    EXPECT_TRUE(Report(true).contains("\t       At connection time (%) : 91"));
    EXPECT_FALSE(Report(false).contains("\t                Last known settings                   "));
}

TEST_F(RecorderInformationReportTest, UnknownStatusKeepsItsNarrowerPadding)
{
    // A status with no known text prints "Unknown" with less padding after the label than a known
    // status such as 10.
    Core().RidImage[47] = 5;
    EXPECT_TRUE(Report(false).contains("\tStatus (5)          : Unknown"));
    Core().RidImage[47] = 10;
    EXPECT_TRUE(Report(false).contains("\tStatus (10)                   : Restart fault: CLK error"));
}

TEST_F(RecorderInformationReportTest, SleepingRecorderHasNoStatusNorSummary)
{
    // Register 45 set to 1 turns the mode line into the sleep form. The put-to-sleep line reuses
    // the initiation time from registers 18 to 23, and it is followed directly by a blank line and
    // the battery heading, with no status or summary.
    Core().RidImage[45] = 1;
    const QStringList lines = Report(true);
    const qsizetype sleep = lines.indexOf("\tRecorder was last in          : Power saving sleep mode");
    ASSERT_GE(sleep, 0);
    EXPECT_EQ(lines[sleep + 1], "\tRecorder was put to sleep     : 2024-03-05 10:20:30");
    EXPECT_EQ(lines[sleep + 2], "");
    EXPECT_EQ(lines[sleep + 3], "\tEstimated battery life calculations");
    EXPECT_FALSE(lines.join('\n').contains("Status ("));
}

TEST_F(RecorderInformationReportTest, RetrievedAndUnretrievedSleep)
{
    // Values 2 and 3 of register 45 each add a continuation line saying whether the data was
    // retrieved.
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
    // A count of 1 blames the battery. A count of 2 blames the connection, a battery connection
    // for the hulma and a cable connection for the orvi, so the cause depends on how the type
    // connects.
    const PowerDownCase cases[] = {
        {"once", TesselHulmaNr, 1, "\tPossibly caused by   : Expired battery"},
        {"twice, box", TesselHulmaNr, 2, "\tPossibly caused by   : Bad battery connection"},
        {"twice, cable", VostrelOrviNr, 2, "\tPossibly caused by   : Bad cable connection"},
    };
    for (const PowerDownCase &c : cases) {
        SCOPED_TRACE(c.name);
        // UseHulma restores the fixture's registers and battery results each time, so one case's
        // register 57 cannot carry into the next.
        UseHulma();
        if (c.type != TesselHulmaNr)
            UseRecorder(c.type, 1);
        Core().RidImage[57] = c.count;
        const QStringList lines = Report(false);
        const qsizetype at = lines.indexOf("\tPower-down count     : " + QString::number(c.count));
        ASSERT_GE(at, 0);
        EXPECT_EQ(lines[at + 1], c.cause);
    }
}

TEST_F(RecorderInformationReportTest, PowerDownSeenOnlyInRamAndCrcOff)
{
    // A RAM-detected power-down and a disabled CRC test each add their line. With the facts'
    // default mismatch count the report says the MDD file was not found, while a count of 3 is
    // printed as a number.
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
    // WriteRitFile saves under the recorder number with the .RIT extension in the main window's
    // data path. The bytes begin with the full file path and use CRLF line ends, read back here as
    // Latin-1.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MainWindow().SetDataPath(dir.path());
    ASSERT_TRUE(WriteRitFile(false, facts_));
    QFile file(MainWindow().GetDataPath() + "U0123.RIT");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("\tFilename: " + file.fileName().toLatin1() + "\r\n\tPelagon 4.00\r\n"));
}

// The lines from the one that equals first up to, not including, the one
// that equals last (to the end when last is empty).
QStringList Between(const QStringList &lines, const QString &first, const QString &last = QString())
{
    // A missing first line is reported as a failure and gives an empty list. The last line is
    // searched only from first on, so an earlier copy of it cannot end the slice before it starts.
    const qsizetype from = lines.indexOf(first);
    EXPECT_GE(from, 0) << first.toStdString();
    if (from < 0)
        return {};
    const qsizetype to = last.isEmpty() ? lines.size() : lines.indexOf(last, from);
    EXPECT_GE(to, from) << last.toStdString();
    return lines.mid(from, to - from);
}

// These lines are shared by the tests below as anchors and expected rows, and they match the
// fixture's battery results.
const QString Table = "\tMeasurements           Number    Mem.used(%)";
const QString Dashes46 = "\t----------------------------------------------";
const QString Row1 = "\tTemperature                617              1";
const QString Row2 = "\tPressure                   308              0";
const QString Battery = "\tEstimated battery life calculations";

TEST_F(RecorderInformationReportTest, GpsRecorderCountsItsFixesBeforeTheTable)
{
    Use(TesselGPSNr, 12);
    RegisterImage &rid = Core().RidImage;
    // Registers 191 to 193 are read low byte first: 0x10 + 0x27 × 256 = 16 + 9984 = 10000.
    // Likewise 0x2C + 0x01 × 256 = 300, and 0xFA = 250.
    rid[191] = 0x10; // 10000 TD measurements
    rid[192] = 0x27;
    rid[193] = 0x00;
    rid[161] = 0x2C; // 300 fixes
    rid[162] = 0x01;
    rid[163] = 0xFA; // 250 good ones
    rid[164] = 0x00;
    Core().CDSet.ChannelMode = 1; // the GPS table has both rows whatever the mode
    EXPECT_EQ(Between(Report(false), "\tMeasurement time (days:hours) : 27:9", Battery),
              (QStringList{"\tMeasurement time (days:hours) : 27:9", "\tMemory used Byte / (%)        : 1850  /  1",
                           "\tNumber of TD measurements     : 10000", "\tNumber of GPS measurements    : 300",
                           "\tNumber of GOOD GPS meas.      : 250", Table, Dashes46, Row1, Row2, ""}));
}

struct SonicCase {
    const char *name;
    TLoggerType type;
    std::uint8_t firmware;
    QStringList summary;
};

// Firmware 6 has no level line. Firmware 7 adds register 60 as the level reference, then a blank
// line. Firmware 8 keeps the level, drops the recordings row and moves the 3% onto the Pressure
// row. The kovra at firmware 9 matches sonic firmware 6.
TEST_F(RecorderInformationReportTest, SonicAndKovraRecordersListTheirRecordings)
{
    const QStringList head{"\tMeasurement time (days:hours) : 27:9", "\tMemory used Byte / (%)        : 1850  /  1"};
    const QStringList level{"\tLevel reference number        : 42", ""};
    // The second kind's row has no share of memory; the recordings' row shows it.
    const QStringList recordings{Table, Dashes46, Row1, "\tPressure                   308",
                                 "\tSonic Recordings            12              3"};
    const SonicCase cases[] = {
        {"sonic, firmware 6", TesselSonicNr, 6, head + recordings},
        {"sonic, firmware 7", TesselSonicNr, 7, head + level + recordings},
        {"sonic, firmware 8", TesselSonicNr, 8,
         head + level + QStringList{Table, Dashes46, Row1, "\tPressure                   308              3"}},
        {"kovra", TesselKovraNr, 9, head + recordings},
    };
    for (const SonicCase &c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.type, c.firmware);
        Core().RidImage[60] = 42;
        // ExtraCount (12) and SecondaryMemPercent (3) fill the Sonic Recordings row, which is why
        // that row rather than Pressure shows a share of memory.
        Core().BatteryCalcResult.ExtraCount = 12;
        Core().BatteryCalcResult.SecondaryMemPercent = 3;
        EXPECT_EQ(Between(Report(false), head[0], Battery), c.summary + QStringList{""});
    }
}

TEST_F(RecorderInformationReportTest, LogicRecordersCountTakenAndSavedAndTheirPressureLimit)
{
    for (TLoggerType type : {TesselLogicNr, TesselLogicCTDNr, TesselLogicPRNr}) {
        SCOPED_TRACE(TypeNumber(type));
        Use(type, 9);
        Core().BatteryCalcResult.MeasurementsTaken = 925;
        // Taken comes from the battery result and saved from the connection facts, so the two
        // counts can differ, as 925 and 900 do here.
        facts_.StoredMeasurementCount = 900;
        // Unlike the GPS counters, registers 59 and 60 are read high byte first: 0x04 × 256 + 0xB0
        // = 1024 + 176 = 1200.
        Core().RidImage[59] = 0x04; // 1200
        Core().RidImage[60] = 0xB0;
        EXPECT_EQ(Between(Report(false), "\tMeasurement time (days:hours) : 27:9", Battery),
                  (QStringList{"\tMeasurement time (days:hours) : 27:9", "\tMemory used Byte / (%)        : 1850  /  1",
                               "\tNumber of measurements taken  : 925", "\tNumber of measurements saved  : 900",
                               "\tPressure limit (decimal)      : 1200", ""}));
    }
}

TEST_F(RecorderInformationReportTest, SarvoRAddsRecyclesAndTheCurrentPosition)
{
    Use(TesselSarvoRNr, 9);
    // For the sarvo-R, the recycle count and the position come from the connection facts and
    // follow the counter rows. A position of 1000 is printed as 333.
    facts_.RecycleCount = 2;
    facts_.CurrentMeasurementPosition = 1000;
    EXPECT_EQ(Between(Report(false), Table, Battery),
              (QStringList{Table, Dashes46, Row1, Row2, "\tNumber of memory recycles     : 2",
                           "\tCurrent no. / pos. of meas.   : 333", ""}));
}

TEST_F(RecorderInformationReportTest, HeartRateCountersOnlyWithTheExtraMeasurementOptionAndAlsoAsleep)
{
    Use(TesselHeartNr, 11);
    RegisterImage &rid = Core().RidImage;
    // Register 12 is the bad count. Registers 14 and 15 are read low byte first: 0x10 + 0x01 × 256
    // = 272.
    rid[12] = 5;
    rid[14] = 0x10; // 272
    rid[15] = 0x01;
    const QStringList counters{"\tBad measurement count    : 5", "\tExtra measurements taken : 272", ""};
    EXPECT_FALSE(Report(false).join('\n').contains("Bad measurement count"));
    facts_.ExtraMeasurementOption = true;
    EXPECT_EQ(Between(Report(false), counters[0], Battery), counters);
    // Asleep, the counters still appear, now right after the put-to-sleep line instead of after
    // the summary.
    rid[45] = 1;
    EXPECT_EQ(Between(Report(false), "\tRecorder was put to sleep     : 2024-03-05 10:20:30", Battery),
              QStringList{"\tRecorder was put to sleep     : 2024-03-05 10:20:30"} + counters);
    // The extra-measurement option in facts_ is still true here, so the missing line shows that
    // the recorder type, not the option, keeps the hulma's counters out.
    Use(TesselHulmaNr, 19); // not a heart-rate recorder
    Core().RidImage[12] = 5;
    EXPECT_FALSE(Report(false).join('\n').contains("Bad measurement count"));
}

struct PositionCase {
    const char *name;
    TLoggerType type;
    std::uint8_t firmware;
    std::uint8_t count;
    QStringList lines; // from the count line to the CRC line
};

TEST_F(RecorderInformationReportTest, PowerDownPositionsAndThePowerDownAtConnection)
{
    // Empty address sets: the count routine gives measurement 1.
    const PositionCase cases[] = {
        {"hulma, once", TesselHulmaNr, 19, 1,
         {"\tPower-down count     : 1", "\tPossibly caused by   : Expired battery",
          "\tOccured after measurement nr: 1"}},
        {"hulma, three times", TesselHulmaNr, 19, 3,
         {"\tPower-down count     : 3", "\tPossibly caused by   : Bad battery connection",
          "\tOccured first after meas. nr: 1", "\tOccured last after meas. nr : 1"}},
        {"sarvo before firmware 11", TesselSarvoNr, 10, 2,
         {"\tPower-down count     : 2", "\tPossibly caused by   : Bad battery connection"}},
        {"sarvo from firmware 11", TesselSarvoNr, 11, 2,
         {"\tPower-down count     : 2", "\tPossibly caused by   : Bad battery connection",
          "\tOccured first after meas. nr: 1", "\tOccured last after meas. nr : 1"}},
        {"orvi keeps no position", VostrelOrviNr, 3, 1,
         {"\tPower-down count     : 1", "\tPossibly caused by   : Expired battery"}},
    };
    // A count of 1 gives one "after measurement" line. Higher counts give first and last lines.
    // The sarvo shows positions only from firmware 11, and the orvi never does.
    for (const PositionCase &c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.type, c.firmware);
        Core().RidImage[57] = c.count;
        EXPECT_EQ(Between(Report(false), c.lines[0], "\tCRC test on RID          : Enabled"), c.lines);
    }

    // Register 39 tells of a power-down while connecting, on the Tessel line only.
    const QStringList atConnection{"\tPower-down when connecting to PC", "\t   Possibly caused by   : Expired battery"};
    Use(TesselHulmaNr, 19);
    // The same register value leaves the orvi's report without the connection power-down lines,
    // while the hulma shows them.
    Core().RidImage[39] = 1;
    EXPECT_EQ(Between(Report(false), atConnection[0], "\tCRC test on RID          : Enabled"), atConnection);
    Use(VostrelOrviNr, 3);
    Core().RidImage[39] = 1;
    EXPECT_FALSE(Report(false).contains(atConnection[0]));
}

TEST_F(RecorderInformationReportTest, CrcFaultPassedOnCompare)
{
    // The compare-pass note goes right after the CRC line and is itself followed by a blank line.
    facts_.CrcPassedOnCompare = true;
    const QStringList lines = Report(false);
    const qsizetype crc = lines.indexOf("\tCRC test on RID          : Enabled");
    ASSERT_GE(crc, 0);
    EXPECT_EQ(lines.mid(crc, 3),
              (QStringList{"\tCRC test on RID          : Enabled", "\tCRC fault, passed on compare 2xRID", ""}));
}

TEST_F(RecorderInformationReportTest, QuorvanNamesItsArticProgram)
{
    Use(PTQuorvanNr, 2);
    // The Artic line sits between the sequence number and the dashed separator, with a blank line
    // after it. facts_ keeps this text after UseHulma, so its absence there comes from the type.
    facts_.ArticProgramText = "A3-2.1";
    EXPECT_EQ(Between(Report(false), "\tMeasurement sequence number: 12", "\t" + QString(54, u'-')),
              (QStringList{"\tMeasurement sequence number: 12", "\tArtic program: A3-2.1", ""}));
    UseHulma();
    EXPECT_FALSE(Report(false).join('\n').contains("Artic program"));
}

struct GpsCodeCase {
    const char *name;
    std::int32_t serial;
    std::uint8_t definition; // register 59
    std::uint8_t code;       // register 29
    std::uint8_t latitude;   // registers 25 to 28
    std::uint8_t longitude;
    QStringList lines;       // after the digital-filter line
};

TEST_F(RecorderInformationReportTest, GpsReceiveCodeSection)
{
    // Register 59 gives the good-definition text and register 29 the receive code. The same code 2
    // reads as Global position for serial 645 but as FPS-2 for 646, with different spacing.
    // Registers 25 and 26 give the hemispheres, and registers 27 and 28 the sector, which is shown
    // only for FPS-2.
    const GpsCodeCase cases[] = {
        {"old serial", 645, 0, 2, 1, 1,
         {"\tGood definition: Sync and parity OK", "\tPrim. receive code: Global position",
          "\tResolution approx.: 1220 (m)"}},
        {"global position", 646, 2, 0, 1, 1,
         {"\tGood definition: Three equal codes", "\tPrim. receive code: Global position",
          "\tResolution approx.: 1220(m)"}},
        {"FPS-1", 646, 1, 1, 1, 0,
         {"\tGood definition: Two equal codes", "\tPrim. receive code  : FPS-1. Known N/S and E/W",
          "\tResolution approx.  : 610(m)", "\tLatitude hemisphere : N", "\tLongitude hemisphere: W"}},
        {"FPS-2", 646, 3, 2, 0, 1,
         {"\tGood definition: Three equal codes", "\tPrim. receive code  : FPS-2. Known N/S, E/W and sector",
          "\tResolution approx.  : 70(m)", "\tLatitude hemisphere : S", "\tLongitude hemisphere: E", "\tSector:",
          "\t   Latitude         : 12", "\t   Longitude        : 34"}},
        {"fixed ID", 646, 0, 3, 1, 1,
         {"\tGood definition: Sync and parity OK", "\tPrim. receive code: Fixed FPS-ID code"}},
        {"no code", 646, 0, 4, 1, 1, {"\tGood definition: Sync and parity OK"}},
    };
    for (const GpsCodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        Use(TesselGPSNr, 12);
        Core().CurrentLogger.Serial = c.serial;
        RegisterImage &rid = Core().RidImage;
        rid[59] = c.definition;
        rid[29] = c.code;
        rid[25] = c.latitude;
        rid[26] = c.longitude;
        rid[27] = 12;
        rid[28] = 34;
        const QStringList lines = Report(false);
        // The GPS code section closes the report. The digital-filter line must sit just before the
        // expected lines, and those must run to the last line.
        ASSERT_EQ(lines.indexOf("\tDigital filter : "), lines.size() - c.lines.size() - 1);
        EXPECT_EQ(lines.mid(lines.size() - c.lines.size()), c.lines);
    }
    // A non-GPS recorder has no digital-filter line, and so no code section.
    UseHulma();
    EXPECT_FALSE(Report(false).contains("\tDigital filter : "));
}

// The group lines from a member made by hand, as the group module hands it over.
TEST(RitGroupBlock, LinesWithAndWithoutTheMinuteShift)
{
    // MemberIndex 2 prints as "Member: 3" and 31 as "Member: 32", so the printed member number is
    // one above the index. With the minute shift off, the "Minutes shift" line is left out.
    TRitGroupMember member{"North", 2, "12U0123", 2, true, 1, 10};
    TReportText on;
    AppendRitGroupBlock(on, member);
    EXPECT_EQ(on.Lines(), (QStringList{"", "\tIn Group : North", "\t   Member: 3Alias: 12U0123", "\tRF interval (min): 2",
                                       "\tMinutes int. ON: True", "\tMinutes shift: 1", "\tSeconds shift: 10"}));
    member.MinuteShiftOn = false;
    member.MemberIndex = 31;
    member.SecondShift = 30;
    TReportText off;
    AppendRitGroupBlock(off, member);
    EXPECT_EQ(off.Lines(), (QStringList{"", "\tIn Group : North", "\t   Member: 32Alias: 12U0123",
                                        "\tRF interval (min): 2", "\tMinutes int. ON: False", "\tSeconds shift: 30"}));
}

TEST_F(RecorderInformationReportTest, RadioRecordersLookTheirGroupUpAfterTheCrcLines)
{
    struct Asked {
        std::int32_t seqNumber, serial;
        TLoggerType type;
    };
    std::vector<Asked> asked;
    std::optional<TRitGroupMember> answer = TRitGroupMember{"North", 0, "12R0007", 5, false, 0, 0};
    // The lambda records each lookup and returns answer by reference capture, so resetting answer
    // later changes what the report receives without installing the lookup again.
    SetRitGroupLookup([&](std::int32_t seqNumber, std::int32_t serial, TLoggerType type) {
        asked.push_back({seqNumber, serial, type});
        return answer;
    });
    const QStringList block{"", "\tIn Group : North", "\t   Member: 1Alias: 12R0007", "\tRF interval (min): 5",
                            "\tMinutes int. ON: False", "\tSeconds shift: 0"};
    for (TLoggerType type : {TesselHulmaRFNr, TesselHeartRFnr, TesselIrvaRFnr}) {
        SCOPED_TRACE(TypeNumber(type));
        asked.clear();
        Use(type, 5);
        Core().CurrentLogger.Serial = 7;
        Core().CurrentLogger.SeqNumber = 12;
        // The stored report takes its sequence from registers 43 and 44, low byte first: 5 + 1 ×
        // 256 = 261. The live report uses CurrentLogger's SeqNumber, which is 12.
        Core().RidImage[43] = 5; // the stored image's sequence: 261
        Core().RidImage[44] = 1;
        const QStringList live = Report(false);
        const qsizetype crc = live.indexOf("\tCRC test on RID          : Enabled");
        // The group block follows the CRC line directly and ends with a blank line. The stored
        // report is built only to record its lookup, so there are two lookups per type.
        EXPECT_EQ(live.mid(crc + 1, block.size()), block);
        EXPECT_EQ(live[crc + 1 + block.size()], "");
        (void)Report(true);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0].seqNumber, 12);
        EXPECT_EQ(asked[1].seqNumber, 261);
        EXPECT_EQ(asked[0].serial, 7);
        EXPECT_EQ(asked[0].type, type);
    }

    // The last loop left a radio recorder selected, so the lookup still runs but returns no member
    // and no group block appears. The hulma then makes no lookup at all.
    answer.reset(); // the sequence belongs to no group
    EXPECT_FALSE(Report(false).contains("\tIn Group : North"));
    asked.clear();
    UseHulma();
    EXPECT_FALSE(Report(false).contains("\tIn Group : North"));
    EXPECT_TRUE(asked.empty());
}

struct VersionCase {
    TLoggerType type;
    std::uint8_t firmware;
    std::int32_t baud;
    bool highRes;
    QString line;
};

TEST_F(RecorderInformationReportTest, VersionLineNamesTheFirmwaresLinkFeatures)
{
    const VersionCase cases[] = {
        {TesselHulmaNr, 12, 9600, false, "\tRecorder version           : 12  CRC16/9600/MSO"},
        {TesselHulmaNr, 17, 9600, false, "\tRecorder version           : 17  CRC16/9600/MSO/RST"},
        {VostrelOrviNr, 3, 4800, false, "\tRecorder version           : 3  CRC8/4800"},
        {VostrelOrviNr, 3, 4800, true, "\tRecorder version           : 3  CRC8/4800/HighRes"},
    };
    for (const VersionCase &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        Use(c.type, c.firmware);
        Link().FirmwareVersionText = QString::number(c.firmware);
        Link().LinkBaudRate = c.baud;
        Core().OrviGen22 = c.highRes;
        EXPECT_EQ(Report(false)[6], c.line);
    }
}

TEST_F(RecorderInformationReportTest, TemperatureVariantsNameWhatTheyMeasure)
{
    struct Case {
        std::uint8_t suffix;
        QStringList lines;
    };
    // The fixture's hulma changes only its suffix index. That index selects both the measures text
    // and the memory capacity, so suffix 3 gives a lower measurement count for the same byte
    // count.
    const Case cases[] = {
        {3, {"\tRecorder measures          : Temperature and Conductivity", "\tMemory capacity (Meas/Byte): 65374 / 130751"}},
        {2, {"\tRecorder measures          : Pressure only", "\tMemory capacity (Meas/Byte): 87166 / 130751"}},
        {1, {"\tRecorder measures          : Temperature only", "\tMemory capacity (Meas/Byte): 87166 / 130751"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.suffix);
        Core().ModelNameSuffixIndex = c.suffix;
        EXPECT_EQ(Report(false).mid(7, 2), c.lines);
    }
}

TEST_F(RecorderInformationReportTest, FirstSeriesOrviAsleepHasNoSettingsBlock)
{
    // An asleep first-series orvi ends its report at the CRC line. Clearing OldOrviRecorder lets
    // the settings block follow again.
    Use(VostrelOrviNr, 3);
    Core().RidImage[45] = 1;
    Core().OldOrviRecorder = true;
    EXPECT_EQ(Report(false).back(), "\tCRC test on RID          : Enabled");
    Core().OldOrviRecorder = false;
    EXPECT_NE(Report(false).back(), "\tCRC test on RID          : Enabled");
}

} // namespace
} // namespace pelagon
