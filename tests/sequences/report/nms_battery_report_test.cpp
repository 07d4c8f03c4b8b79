/*
 * Tests the NMS battery and memory prediction and the report built from it. Prepare selects a
 * recorder, fills every interval row with one row and the sequence with position 1, and sets
 * memory, battery, start time and sensor labels in CDSet. PredictNmsSequence steps the sequence,
 * NmsEstimateLines turns the prediction into text, and WriteNmsBatteryReport writes a file into
 * the temporary NmsDirectory. E and S rebuild the expected energies from BatteryProfiles and
 * RecorderTypes, so totals can be checked closely. NmsReportFile compares whole reports with
 * fixture files byte for byte.
 */
#include "core/model/model_table.h"
#include "core/util/application_title.h"
#include "core/model/type_tables.h"
#include "sequences/report/nms_battery_report.h"
#include "sequences_fixture.h"
#include "support/box_recorder.h"
#include "support/recorder_setup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace pelagon {
namespace {

using test::BoxRecorder;
using test::UseRecorder;

// Every prediction starts at this midnight, and times below are compared as day offsets from it.
const TDateTime Start = EncodeDateTime(2024, 3, 1, 0, 0, 0, 0);

// One interval row: step length in seconds, steps per interval, primary mode and secondary count.
struct Row {
    std::uint32_t Seconds = 0;
    std::uint32_t Count = 0;
    std::uint8_t Primary = 0;
    std::uint8_t SecondaryCount = 0;
};

class NmsReport : public SequencesTest {
protected:
    void SetUp() override
    {
        SequencesTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        Sequences().NmsDirectory = dir_.path();
    }

    // The recorder and a sequence of one row repeated, memory and battery as given.
    static void Prepare(TLoggerType type, std::uint8_t firmware, Row row, std::int32_t memoryBytes,
                        std::int32_t batteryEnergy)
    {
        UseRecorder(type, firmware);
        Core().CurrentLogger.RecorderID = QStringLiteral("TEST0042");
        TNmsDefinition &nms = Sequences().Nms;
        for (TIntervalSummary &summary : nms.NmsReportRows) {
            summary = TIntervalSummary{};
            summary.IntervalSeconds = row.Seconds;
            // The sum adds the seconds, minutes and hours of the step, so 21600 seconds gives 0 +
            // 0 + 6 = 6, the sum S takes for six-hour steps.
            summary.IntervalSum = static_cast<std::uint16_t>(row.Seconds % 60 + row.Seconds / 60 % 60 + row.Seconds / 3600);
            summary.Count = row.Count;
            summary.Primary = row.Primary;
            summary.SecondaryCount = row.SecondaryCount;
        }
        // Every sequence position uses row 1, so all intervals are alike.
        nms.NmsReportSequence.fill(1);
        TCD_SET &set = Core().CDSet;
        set.MemoryBytes = memoryBytes;
        set.BatteryEnergy = batteryEnergy;
        // The capacity comes from NmsReportCapacity for the chosen type and firmware.
        set.BatteryCapacity = NmsReportCapacity();
        set.StartTime = Start;
        set.StartValue = RecorderTypes[type].StartValue;
        set.ColumnHeadings = QStringLiteral(" Temp   Depth");
        set.SensorLabels = {QStringLiteral("  Temp."), QStringLiteral("  Depth"), QStringLiteral("  -----")};
    }
    static long double E(int i)
    {
        // Profile entry i of the current model, stored in thousandths.
        return static_cast<long double>(BatteryProfiles[Core().CurrentLogger.Model][std::size_t(i)]) / 1000;
    }
    // Step energy of a row of the given seconds.
    static long double S(std::uint32_t seconds, std::uint32_t sum)
    {
        const TRec &row = RecorderTypes[Core().CurrentLogger.Model];
        // Battery1 and Battery2 are charged over the step's hours and Battery3 per unit of the
        // row's sum, so a six-hour step costs (B1 + B2) * 6 + B3 * 6.
        return (static_cast<long double>(row.Battery1) + static_cast<long double>(row.Battery2)) * seconds / 3600
               + static_cast<long double>(row.Battery3) * sum;
    }
    static QStringList Text(const TNmsPrediction &p) { return NmsEstimateLines(p); }
    static int IndexOf(const QStringList &lines, const QString &start)
    {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(start))
                return i;
        return -1;
    }
    // Reads the number after the last colon, where the report prints its values.
    static double ValueAfterColon(const QString &line) { return line.section(u':', -1).trimmed().toDouble(); }

    QTemporaryDir dir_;
};

// Type 4, six-hour steps, both sensors each time, two steps per interval:
// 3 bytes a step, so 30 bytes are full after ten steps, 2.5 days in.
TEST_F(NmsReport, MemoryFullBeforeTheBattery)
{
    Prepare(TesselHulmaNr, 12, {6 * 3600, 2, 0, 0}, 30, 14080);
    const TNmsPrediction p = PredictNmsSequence();
    const TNmsEstimate &est = p.Estimate;
    EXPECT_EQ(est.BatteryOut, 0);
    ASSERT_EQ(est.MemoryFull, 1);
    EXPECT_EQ(est.MemoryFullTotal, 10);
    EXPECT_EQ(est.MemoryFullPrimary, 10);
    EXPECT_EQ(est.MemoryFullSecondary, 10);
    EXPECT_DOUBLE_EQ(est.MemoryFullTime.value, Start.value + 2.5);
    EXPECT_EQ(est.MemoryFullDays, 2);
    EXPECT_EQ(est.MemoryFullHours, 12);
    // Five intervals ended; the tenth step also closed a block of ten.
    EXPECT_EQ(est.LineCount, 5);
    // Each of the ten steps pays S plus profile entries 0 and 3. Entry 6 is paid once per ended
    // interval and once more for the closed block.
    const long double energy = 10 * (S(21600, 6) + E(0) + E(3)) + 5 * E(6) + E(6);
    EXPECT_NEAR(double(est.MemoryFullEnergy), double(energy), 1e-9);
    EXPECT_NEAR(double(est.MemoryFullEnergyLeft), double(14080 - energy), 1e-9);
    // Six steps ended the third interval: the line after it.
    EXPECT_EQ(est.Lines[2].Total, 6);
    // Six steps of three bytes are 18 of the 30 bytes, which is 60%, reached at 36 hours or 1.5
    // days.
    EXPECT_EQ(est.Lines[2].MemoryPercent, 60);
    EXPECT_DOUBLE_EQ(est.Lines[2].Time.value, Start.value + 1.5);

    const QStringList lines = Text(p);
    EXPECT_EQ(IndexOf(lines, QStringLiteral("\tBattery ran out")), -1);
    EXPECT_GE(IndexOf(lines, QStringLiteral("\tMemory full                : ")), 0);
    EXPECT_GE(lines.indexOf(QStringLiteral("\t    After (days:hours)     : 2:12")), 0);
    EXPECT_GE(lines.indexOf(QStringLiteral("\t    Total   Temp. taken    : 10")), 0);
    EXPECT_GE(lines.indexOf(QStringLiteral("\t    Total   Depth taken    : 10")), 0);
    // Within the first week: the rate over 60 hours.
    EXPECT_NEAR(double(p.WeeklyBatteryUsage), double(energy / 60 * 24 * 7), 1e-9);
}

TEST_F(NmsReport, BatteryFirstWritesBothBlocksBatteryFirst)
{
    // A battery of 10 runs out before the memory fills, but memory-full is still reported after
    // it.
    Prepare(TesselHulmaNr, 12, {6 * 3600, 2, 0, 0}, 30, 10);
    const TNmsPrediction p = PredictNmsSequence();
    const TNmsEstimate &est = p.Estimate;
    ASSERT_EQ(est.BatteryOut, 1);
    // Each step costs about 4.6: the third one empties 10.
    EXPECT_EQ(est.BatteryOutTotal, 3);
    // The third step is position 2 of the sequence and the first step of its interval, since two
    // steps make an interval.
    EXPECT_EQ(est.BatteryOutSequencePos, 2);
    EXPECT_EQ(est.BatteryOutInInterval, 1);
    // Three steps of three bytes use 9 of the 30 bytes and leave 21, printed below as 70.0%.
    EXPECT_EQ(est.BatteryOutMemory, 9);
    EXPECT_EQ(est.BatteryOutMemoryLeft, 21);
    EXPECT_EQ(est.MemoryFull, 1);
    const QStringList lines = Text(p);
    const int battery = IndexOf(lines, QStringLiteral("\tBattery ran out            : "));
    const int memory = IndexOf(lines, QStringLiteral("\tMemory full                : "));
    ASSERT_GE(battery, 0);
    EXPECT_GT(memory, battery);
    // The battery block gives the total taken six lines after its heading and the memory left
    // eight lines after it.
    ASSERT_GT(lines.size(), battery + 8);
    EXPECT_EQ(lines[battery + 6], QStringLiteral("\t    Total   Temp. taken    : 3"));
    EXPECT_EQ(lines[battery + 8], QStringLiteral("\t    Memory left (%)        :  70.0"));
    // The weekly usage comes from the battery-out record: 0 days 18 hours.
    EXPECT_NEAR(double(p.WeeklyBatteryUsage), double(est.BatteryOutEnergy / 18 * 168), 1e-9);
}

TEST_F(NmsReport, PercentagesAboveHundredArePrintedAsTheyAre)
{
    Prepare(TesselHulmaNr, 5, {6 * 3600, 2, 0, 0}, 30000, 14080); // capacity 14080 below firmware 9
    const QStringList lines = Text(PredictNmsSequence());
    const int used = IndexOf(lines, QStringLiteral("\tMemory full"));
    ASSERT_GE(used, 0);
    const int usedLine = IndexOf(lines.mid(used), QStringLiteral("\t    Battery used (%)       : ")) + used;
    const int leftLine = IndexOf(lines.mid(used), QStringLiteral("\t    Battery left (%)       : ")) + used;
    ASSERT_GT(usedLine, used);
    ASSERT_GT(leftLine, used);
    // 30000 bytes outlast the 14080 battery, so the battery used by the time the memory is full
    // passes 100% and the left value goes negative. The two still sum to exactly 100.
    EXPECT_GT(ValueAfterColon(lines[usedLine]), 100);
    EXPECT_LT(ValueAfterColon(lines[leftLine]), 0);
    EXPECT_EQ(ValueAfterColon(lines[usedLine]) + ValueAfterColon(lines[leftLine]), 100.0);
}

TEST_F(NmsReport, BatteryAtStartIsFiveWideWithOneDecimal)
{
    Prepare(TesselHulmaNr, 5, {3600, 10, 0, 0}, 30, 6378); // 6378 of 14080: 45.298
    UseRecorder(TesselHulmaNr, 5);
    Core().CDSet.BatteryEnergy = 6378;
    Core().CDSet.MemoryBytes = 30;
    const QStringList lines =
        NmsReportLines(QStringLiteral("x"), PredictNmsSequence(), Core().NewSettingsImage, Start);
    // The value prints five wide with one decimal, so 45.298 shows as " 45.3" after the colon.
    EXPECT_GE(lines.indexOf(QStringLiteral("\tBattery energy at start (%):  45.3")), 0);
}

// Four cycles of the fourteen one-step intervals fill the table; the fifth
// cycle adds no line.
TEST_F(NmsReport, FourCyclesGiveFiftySixLinesWithHeaders)
{
    Prepare(TesselHulmaNr, 12, {60, 1, 0, 0}, 3 * 100, 14080);
    // Row 2 differs, with primary 2 and secondary count 7, and only position 2 of the sequence
    // uses it.
    Sequences().Nms.NmsReportRows[1].Primary = 2;
    Sequences().Nms.NmsReportRows[1].SecondaryCount = 7;
    Sequences().Nms.NmsReportSequence = {1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const TNmsPrediction p = PredictNmsSequence();
    // Four cycles of fourteen positions give 56 lines, and further steps add none.
    ASSERT_EQ(p.Estimate.LineCount, 56);
    const QStringList lines = Text(p);
    // The 56 lines, a two-line head for each of the four cycles and a blank
    // line between cycles, before what follows them.
    ASSERT_GE(lines.size(), 56 + 4 * 2 + 3);
    const QString cycle1 = QStringLiteral("\tCycle 1                                                    Meas.taken   Interval Def.");
    EXPECT_EQ(lines[0], cycle1);
    EXPECT_EQ(lines[1], QStringLiteral("\tSeq/Inr      Date&Time      Batt.used(%)  Mem.used(%)    Temp   Depth   Primary   Sec-CNT"));
    for (int cycle = 2; cycle <= 4; ++cycle) {
        const int header = lines.indexOf(QString(cycle1).replace(u'1', QString::number(cycle)));
        ASSERT_GE(header, 0) << cycle;
        EXPECT_TRUE(lines[header - 1].isEmpty());
        // Lines 15, 29 and 43 follow their headers, as position 1.
        EXPECT_TRUE(lines[header + 2].startsWith(QStringLiteral("\t  1/1   "))) << cycle;
        // Each cycle takes two header lines and fourteen lines, and every cycle after the first
        // adds a blank line. So cycle 2's header is at 2 + 14 + 0 + 1 = 17 and cycle 3's at 2 + 28
        // + 3 + 1 = 34.
        EXPECT_EQ(header, 2 + 14 * (cycle - 1) + 3 * (cycle - 2) + 1);
    }
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("\t  2/2   ")));
    // Position 2 prints row 2's primary as Depth with secondary count 7, while position 1 prints
    // Normal and 0.
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(" Depth     7")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" Normal    0")));
    // This is the last line of cycle 2: position 14, interval 1.
    EXPECT_TRUE(lines[2 + 14 + 3 + 13].startsWith(QStringLiteral("\t 14/1   ")));
}

TEST_F(NmsReport, TwoIntervalRecordersPrintAtMostEightLines)
{
    Prepare(VostrelOrviNr, 17, {60, 1, 0, 0}, 1000, 1080000);
    const TNmsPrediction p = PredictNmsSequence();
    // The Orvi gets eight lines, two per cycle for four cycles.
    ASSERT_EQ(p.Estimate.LineCount, 8);
    const QStringList lines = Text(p);
    // The 8 lines, a two-line head for each of the four cycles and a blank
    // line between cycles.
    ASSERT_GE(lines.size(), 8 + 4 * 2 + 3);
    const QString cycle1 = QStringLiteral("\tCycle 1                                                    Meas.taken");
    EXPECT_EQ(lines[0], cycle1);
    // Headers before lines 3, 5 and 7; Seq/Inr alternate 1 and 2.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("\t 1/1   ")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("\t 2/2   ")));
    EXPECT_TRUE(lines[4].isEmpty());
    EXPECT_EQ(lines[5], QStringLiteral("\tCycle 2                                                    Meas.taken"));
    // Exactly four empty lines appear in the whole text.
    EXPECT_EQ(lines.count(QString()), 4);
    // Outside the two-kind types: the total alone, width 7.
    EXPECT_TRUE(lines[2].contains(QStringLiteral("         ") + QStringLiteral("%1").arg(p.Estimate.Lines[0].Total, 7)));
}

TEST_F(NmsReport, LogicRecorderTimeOnDeck)
{
    struct Case {
        std::uint8_t OnDeck;
        std::int32_t Memory;
        std::int32_t Total;
        std::int32_t Saved;
    };
    // Always on deck: one byte per phase of 100 steps, at the phase start.
    // Always in water: 1 + 3.125 bytes at the first step, 3.125 after.
    for (const Case c : {Case{100, 5, 401, 0}, Case{0, 10, 3, 3}}) {
        // Steps of 60 seconds with 65535 steps per interval keep these short runs inside one
        // interval.
        Prepare(TesselLogicNr, 2, {60, 65535, 0, 0}, c.Memory, 153000);
        Core().CDSet.TimeOnDeckPercent = c.OnDeck;
        const TNmsPrediction p = PredictNmsSequence();
        // On deck, five bytes last until step 401, the start of the fifth phase of 100. In water,
        // the third step is the one that passes 10 bytes (4.125, 7.25, 10.375), and all three are
        // saved.
        EXPECT_EQ(p.Estimate.MemoryFullTotal, c.Total) << int(c.OnDeck);
        EXPECT_EQ(p.Estimate.SavedCount, c.Saved) << int(c.OnDeck);
        EXPECT_GE(Text(p).indexOf(QStringLiteral("\t    Total meas. saved      : %1").arg(c.Saved)), 0);
    }
}

// Long runs of a logic recorder, up to 79 million steps, on deck, in water
// and both, ended by the battery or the memory: the numbers are those that
// stepping round by round gave, the times and energies to the last bit.
TEST_F(NmsReport, LongLogicRunsKeepEveryNumber)
{
    struct Case {
        const char *Name;
        std::uint8_t OnDeck;
        std::int32_t Memory;
        std::int32_t Battery;
        std::uint16_t PeriodDays;
        std::uint64_t Rounds;
        std::int32_t Total;
        std::int32_t Saved;
        std::uint8_t BatteryOut;
        double EndTime;
        long double EndEnergy;
        double PeriodTime;
    };
    // The expected times and energies are written as hexadecimal floats so that they can be
    // compared exactly, with no tolerance.
    const Case cases[] = {
        {"on deck, battery first", 100, 30000, 153000, 7, 2999901u, 2847423, 0, 1, 0x1.71c2c111e957ap+15,
         0x9.56a011f317175f6p+14L, 0x1.625e000000c4p+15},
        {"in water, memory full", 0, 2000000, 153000, 30, 637959u, 637959, 637959, 0, 0x1.65c60dde0e52ap+15,
         0x8.ce19b7542e33347p+12L, 0x1.628c00000348p+15},
        {"mixed, memory full", 30, 500000, 153000, 100, 226501u, 226501, 158551, 0, 0x1.638a95b06c39ep+15,
         0xc.58307874cf7ca02p+10L, 0x1.631800000afp+15},
        {"on deck, small battery", 100, 786101, 4000, 7, 78610001u, 74443, 0, 1, 0x1.62b7649f4f9c2p+15,
         0xf.a0094ad0437a015p+8L, 0x1.625e000000c4p+15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Prepare(TesselLogicNr, 2, {60, 65535, 0, 0}, c.Memory, c.Battery);
        Core().CDSet.TimeOnDeckPercent = c.OnDeck;
        Sequences().Nms.Options.EstimatedPeriodDays = c.PeriodDays;
        const TNmsPrediction p = PredictNmsSequence();
        const TNmsEstimate &e = p.Estimate;
        // The run ends at the battery-out or the memory-full record, whichever BatteryOut names,
        // and the total and end values come from that record.
        const double endTime = e.BatteryOut ? e.BatteryOutTime.value : e.MemoryFullTime.value;
        const long double endEnergy = e.BatteryOut ? e.BatteryOutEnergy : e.MemoryFullEnergy;
        const std::int32_t total = e.BatteryOut ? e.BatteryOutTotal : e.MemoryFullTotal;
        // The number of stepping rounds must match, as well as the results.
        EXPECT_EQ(p.Rounds, c.Rounds);
        EXPECT_EQ(total, c.Total);
        EXPECT_EQ(e.SavedCount, c.Saved);
        EXPECT_EQ(e.BatteryOut, c.BatteryOut);
        EXPECT_EQ(endTime, c.EndTime);
        EXPECT_EQ(endEnergy, c.EndEnergy);
        EXPECT_EQ(p.PeriodTime.value, c.PeriodTime);
    }
}

TEST_F(NmsReport, GpsFixesOnlyWhileScheduled)
{
    struct Case {
        std::uint16_t Scheduled;
        std::int32_t Total;
    };
    // GPS primary: one secondary byte a step (B1 = 1) and, while scheduled, a
    // fix of 58 bytes counting 19 measurements.
    for (const Case c : {Case{0, 200}, Case{2, 200 - 116 + 2 * 19}}) {
        Prepare(TesselGPSNr, 17, {60, 65535, 1, 0}, 200, 153000);
        Core().CDSet.GpsScheduled = c.Scheduled;
        Core().CDSet.SiScheduled = 0;
        const TNmsPrediction p = PredictNmsSequence();
        // Two scheduled fixes take 116 of the 200 bytes and count 38 measurements, giving 200 -
        // 116 + 38 = 122.
        EXPECT_EQ(p.Estimate.MemoryFullTotal, c.Total) << c.Scheduled;
    }
}

TEST_F(NmsReport, RadioRecorderKeepsTransmittingAfterTheMemory)
{
    struct Case {
        std::uint8_t Primary;
        std::uint8_t SecondaryCount;
        bool Block;
    };
    // Primary 1 without a counter never transmits: no block.
    for (const Case c : {Case{0, 0, true}, Case{1, 0, false}, Case{1, 5, true}}) {
        // A battery of 200 outlasts 30 bytes of hourly steps, so measurements go on after the
        // memory is full.
        Prepare(TesselHulmaRFNr, 8, {3600, 65535, c.Primary, c.SecondaryCount}, 30, 200);
        const TNmsPrediction p = PredictNmsSequence();
        EXPECT_EQ(p.Estimate.BatteryOut, 0);
        EXPECT_GT(p.ExtraMeasurements, 0);
        const QStringList lines = Text(p);
        // When the block is printed, it also lists the extra RF transmissions with their count.
        EXPECT_EQ(IndexOf(lines, QStringLiteral("\tBattery empty              : ")) >= 0, c.Block) << int(c.Primary);
        if (c.Block) {
            EXPECT_GE(lines.indexOf(QStringLiteral("\t  Extra RF transmissions   : %1").arg(p.ExtraTransmissions)), 0);
        }
    }
    // A battery that runs out first: nothing after the memory.
    Prepare(TesselHulmaRFNr, 8, {3600, 65535, 0, 0}, 3000, 1);
    EXPECT_EQ(PredictNmsSequence().ExtraMeasurements, 0);
}

TEST_F(NmsReport, ExperimentPeriodOnlyWhenReachedBeforeTheMemoryIsFull)
{
    struct Case {
        std::uint16_t Days;
        bool Reached;
    };
    for (const Case c : {Case{2, true}, Case{3, false}}) {
        Prepare(TesselHulmaNr, 12, {6 * 3600, 2, 0, 0}, 30, 14080); // full after 2.5 days
        Sequences().Nms.Options.EstimatedPeriodDays = c.Days;
        const TNmsPrediction p = PredictNmsSequence();
        EXPECT_EQ(p.PeriodReached, c.Reached) << c.Days;
        if (c.Reached) {
            // Two days of six-hour steps give 8 measurements.
            EXPECT_EQ(p.PeriodTotal, 8);
            EXPECT_GE(Text(p).indexOf(QStringLiteral("\t    Meas. taken      :      8")), 0);
        }
    }
}

TEST_F(NmsReport, WeeklyUsageWithinTheFirstHourIsTheEnergyItself)
{
    Prepare(TesselHulmaNr, 12, {60, 2, 0, 0}, 30, 14080);
    const TNmsPrediction p = PredictNmsSequence();
    // Ten one-minute steps fill the 30 bytes in ten minutes, under an hour, so the weekly usage is
    // the energy used, not scaled.
    EXPECT_EQ(p.WeeklyBatteryUsage, p.Estimate.MemoryFullEnergy);
}

TEST_F(NmsReport, AcousticTransmitterStaysWithinItsTables)
{
    // One-second steps against 43689 bytes run through many cycles. The line count and the
    // memory-full position must stay within 56 lines and positions 1 to 14.
    Prepare(TarnelTxNr, 2, {1, 1, 0, 0}, 43689, 22100);
    const TNmsPrediction p = PredictNmsSequence();
    EXPECT_EQ(p.Estimate.LineCount, 56);
    EXPECT_GE(p.Estimate.MemoryFullSequencePos, 1);
    EXPECT_LE(p.Estimate.MemoryFullSequencePos, 14);
}

TEST_F(NmsReport, SequenceThatStoresNothingEnds)
{
    Prepare(TesselGPSNr, 17, {60, 10, 2, 0}, 100, 153000); // no step of "GPS primary 2" is modelled
    const TNmsPrediction p = PredictNmsSequence();
    // With nothing stored, the prediction must still end and set NeverFull.
    EXPECT_TRUE(p.NeverFull);
    EXPECT_EQ(p.Estimate.MemoryFull, 0);
}

TEST_F(NmsReport, HalvaneIsNotSupported)
{
    BoxRecorder boxes;
    UseRecorder(ltHalvane, 7);
    Core().CurrentLogger.RecorderID = QStringLiteral("HAL0001");
    // Halvane is refused with one error box, and no bytes are found at the returned path.
    const QString path = WriteNmsBatteryReport(Start);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Text, "This is not supported in battery calculation\rTerminating battery calculation");
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Batt. calc. Error");
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

TEST_F(NmsReport, PathFollowsHowTheTypeWasChosen)
{
    Prepare(TesselHulmaNr, 12, {60, 2, 0, 0}, 30, 14080);
    EXPECT_EQ(NmsReportPath(), dir_.path() + QStringLiteral("/TEST0042.NMS"));
    Core().CurrentLogger.NotConnected = true;
    // When no recorder is connected, a name taken from the type replaces the recorder ID.
    EXPECT_EQ(NmsReportPath(), dir_.path() + QStringLiteral("/TslU.NMS"));
}

TEST_F(NmsReport, ARecorderIdThatIsNoPlainNameWritesNothing)
{
    // IDs with a separator, a parent reference or a drive form are refused before any file is
    // made.
    for (const char *id : {"../TEST0042", "a/b", "..", "C:\\x"}) {
        SCOPED_TRACE(id);
        BoxRecorder boxes;
        Prepare(TesselHulmaNr, 12, {60, 2, 0, 0}, 30, 14080);
        Core().CurrentLogger.RecorderID = QString::fromLatin1(id);
        EXPECT_TRUE(NmsReportPath().isEmpty());
        EXPECT_TRUE(WriteNmsBatteryReport(Start).isEmpty());
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].Caption, "File name error");
    }
    // The folder stays empty after all four IDs.
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(NmsReport, FailedWriteKeepsTheOldFileAndResults)
{
    BoxRecorder boxes;
    Prepare(TesselHulmaNr, 12, {60, 2, 0, 0}, 30, 14080);
    // A folder with the report's name makes creating the file fail.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("TEST0042.NMS"))); // a folder in the way
    // A marker in the stored results that must survive the failed write.
    Sequences().NmsEstimate.LineCount = 77;
    EXPECT_TRUE(WriteNmsBatteryReport(Start).isEmpty());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // The file and the system's reason: no program holds it.
    const QString text = boxes.Boxes()[0].Text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Cannot create file \"") +
                                QDir::toNativeSeparators(dir_.path() + QStringLiteral("/TEST0042.NMS")) +
                                QStringLiteral("\": ")))
        << text.toStdString();
    // The box names the file in native form, gives the system's reason and ends with the
    // termination line.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\rTerminating Calculation"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("by another program"))) << text.toStdString();
    EXPECT_EQ(boxes.Boxes()[0].Caption, "File handle error");
    EXPECT_EQ(Sequences().NmsEstimate.LineCount, 77);
}

TEST_F(NmsReport, ReportLeavesTheWrittenImageAlone)
{
    Prepare(TesselHulmaNr, 12, {60, 2, 0, 0}, 30, 14080);
    // The image is filled with a marker to show that the report reads it but never writes it.
    Core().NewSettingsImage.fill(0x5A);
    const RegisterImage before = Core().NewSettingsImage;
    EXPECT_FALSE(WriteNmsBatteryReport(Start).isEmpty());
    EXPECT_EQ(Core().NewSettingsImage, before);
}

} // namespace
} // namespace pelagon

namespace pelagon {
namespace {

// Whole reports of two hand-chosen sequences, compared byte for byte with
// files that were read line by line against the report's layout.
class NmsReportFile : public NmsReport {
protected:
    // Writes the report with a fixed application title and date so the bytes repeat from run to
    // run, then compares it with the fixture file of that name.
    void CompareWithFixture(const QString &fixture)
    {
        SetApplicationTitle(QStringLiteral("Pelagon 1.0"));
        const QString path = WriteNmsBatteryReport(EncodeDateTime(2024, 2, 20, 9, 15, 0, 0));
        ASSERT_FALSE(path.isEmpty());
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        QByteArray bytes = written.readAll();
        // The temporary folder differs from run to run.
        bytes.replace(QDir::toNativeSeparators(dir_.path()).toLatin1(), "NMSDIR");
        const QString expectedPath = QStringLiteral(PELAGON_FIXTURES_DIR "/sequences/") + fixture;
        QFile expected(expectedPath);
        if (!expected.open(QIODevice::ReadOnly)) {
            // Without a fixture, the report is written beside the temporary folder for inspection
            // and the test fails. FAIL returns from this function.
            QFile out(dir_.path() + QStringLiteral("/../") + fixture);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            FAIL() << "no fixture; written to " << out.fileName().toStdString();
        }
        EXPECT_EQ(bytes.toStdString(), expected.readAll().toStdString());
    }
};

TEST_F(NmsReportFile, HulmaThreeRowsUntilTheMemoryIsFull)
{
    UseRecorder(TesselHulmaNr, 12);
    Core().CurrentLogger.RecorderID = QStringLiteral("U0042");
    TSequenceSettings &s = SequenceSettings();
    s.MultiIntervalMode = true;
    s.IntervalRows = {};
    s.IntervalRows[0] = TIntervalRow{.Dh = 0, .Dm = 30, .Ds = 0, .Dn = 100};
    s.IntervalRows[1] = TIntervalRow{.Dh = 2, .Dm = 0, .Ds = 0, .Dn = 12, .Dg = 3};
    s.IntervalRows[2] = TIntervalRow{.Dh = 0, .Dm = 0, .Ds = 10, .Dn = 360};
    s.IntervalPrimary = {0, 1, 0, 0, 0, 0, 0};
    s.IntervalSequence = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2};
    StoreMultiIntervalDefinition(true);
    TCD_SET &set = Core().CDSet;
    set.MemoryBytes = 8000;
    set.BatteryEnergy = 20000;
    set.StartTime = EncodeDateTime(2024, 3, 1, 12, 0, 0, 0);
    set.StartValue = 10;
    set.ColumnHeadings = QStringLiteral(" Temp   Depth");
    set.SensorLabels = {QStringLiteral("  Temp."), QStringLiteral("  Depth"), QStringLiteral("  -----")};
    Sequences().Nms.Options.EstimatedPeriodDays = 2;
    CompareWithFixture(QStringLiteral("hulma_u0042.NMS"));
}

TEST_F(NmsReportFile, HeartRateRadioRecorderTransmitsAfterTheMemory)
{
    UseRecorder(TesselHeartRFnr, 15);
    Core().CurrentLogger.RecorderID = QStringLiteral("UHT0007");
    TSequenceSettings &s = SequenceSettings();
    s.MultiIntervalMode = false;
    s.SingleInterval = {0, 2, 0};
    // The single interval is stored for SingleIntervalCount steps with Drf set.
    StoreSingleIntervalDefinition(0, 0, SingleIntervalCount, TIntervalRow{.Drf = true});
    TCD_SET &set = Core().CDSet;
    set.MemoryBytes = 6000;
    set.BatteryEnergy = 22100;
    set.StartTime = EncodeDateTime(2024, 3, 1, 12, 0, 0, 0);
    set.StartValue = 10;
    set.ColumnHeadings = QStringLiteral(" Temp   Heart");
    set.SensorLabels = {QStringLiteral("  Temp."), QStringLiteral("  Heart"), QStringLiteral("  -----")};
    Sequences().Nms.Options.EstimatedPeriodDays = 30;
    CompareWithFixture(QStringLiteral("heart_rf_uht0007.NMS"));
}

} // namespace
} // namespace pelagon
