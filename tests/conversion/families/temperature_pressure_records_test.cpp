/*
 * Tests how record writers turn raw temperature, pressure, TD, light and paired-sample counts into
 * rows of the .DAB (raw counts), .DAT (converted values), .OOR and .BTD files or into data tables,
 * and how they advance the pass counters. The fixture sets the initiation to 04.03.15 10:00:00
 * with one-second interval rows. It opens the output files in a temporary folder and wires them
 * into a TRecordOutputs with a tab separator and a point as decimal mark. A typical test calls
 * ConvertRecordTemperature to load a temperature sample into the TRecordPass, then one Write
 * function. That function writes the rows, stepping the measurement number and time. Lines commits
 * a file and returns its rows for exact comparison, so a file can be read back only once.
 */
#include "conversion/families/temperature_pressure_records.h"

#include "conversion/families/ctd_records.h"
#include "conversion/intervals/time_stepping.h"
#include "conversion_fixture.h"
#include "core/model/type_tables.h"
#include "platform/file_writer.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace pelagon {
namespace {

// A pass of a temperature/pressure recorder with zero calibration sets, so
// every converted value is 0 and the rows show the layout and raw counts.
class TemperaturePressureRecords : public FreshConversion {
protected:
    // DateOrderPref 0 gives the dd.mm.yy dates seen in the rows. Plan rows of {1, 0} put
    // measurements one second apart, and StartDelay 0 puts the first row at the initiation time.
    void SetUp() override
    {
        FreshConversion::SetUp();
        CoreState &core = Core();
        core.CurrentLogger.Model = TesselHulmaNr;
        core.CurrentLogger.FirmwareVersion = 1;
        core.DataFilePrefs.DateOrderPref = 0;
        SetDateRecord(core.Timing.InitiationDate, 2015, 3, 4, 10, 0, 0);
        core.Timing.StartDelay = 0;
        TIntervalPlan &plan = Conversion().IntervalPlan;
        plan.Rows.fill({1, 0});
        plan.Order.fill(1);

        ASSERT_TRUE(dab_.open(dir_.filePath(QStringLiteral("x.DAB"))));
        ASSERT_TRUE(dat_.open(dir_.filePath(QStringLiteral("x.DAT"))));
        ASSERT_TRUE(oor_.open(dir_.filePath(QStringLiteral("x.OOR"))));
        out_.Dab = &dab_;
        out_.Dat = &dat_;
        out_.Oor = &oor_;
        out_.Format = {'\t', '.'};
    }

    // Commits the files and gives their lines.
    QList<QByteArray> Lines(FileWriter &file)
    {
        const QString path = file.path();
        EXPECT_TRUE(file.commit());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = f.readAll().split('\n');
        // Splitting on newline leaves an empty element after the final CRLF, so it is removed
        // before each line's trailing CR is chopped.
        lines.removeLast();
        for (QByteArray &line : lines)
            line.chop(1); // "\r"
        return lines;
    }

    QTemporaryDir dir_;
    FileWriter dab_, dat_, oor_;
    TRecordOutputs out_;
    TRecordPass pass_;
};

// One converted temperature and a second raw count make two rows, each with "____" in the missing
// second column of both files. MeasNr, RecordCount and IntervalRecordCount each reach 2.
TEST_F(TemperaturePressureRecords, TemperaturePairWithGapMarksTheMissingColumnInBothFiles)
{
    ConvertRecordTemperature(pass_, 0, 100);
    WriteTemperaturePairWithGap(pass_, out_, 101);
    EXPECT_EQ(pass_.MeasNr, 2);
    EXPECT_EQ(pass_.RecordCount, 2);
    EXPECT_EQ(pass_.IntervalRecordCount, 2);
    EXPECT_EQ(Lines(dab_), (QList<QByteArray>{"1\t04.03.15 10:00:00\t100\t____", "2\t04.03.15 10:00:01\t101\t____"}));
    EXPECT_EQ(Lines(dat_),
              (QList<QByteArray>{"1\t04.03.15 10:00:00\t0.000\t____", "2\t04.03.15 10:00:01\t0.000\t____"}));
}

TEST_F(TemperaturePressureRecords, PlainTemperaturePairHasOneColumn)
{
    // Without the gap form, each row carries only the one temperature column in DAB and DAT.
    ConvertRecordTemperature(pass_, 0, 7);
    WriteTemperaturePair(pass_, out_, 8);
    EXPECT_EQ(pass_.IntervalRecordCount, 0) << "only the two-channel form counts interval records";
    EXPECT_EQ(Lines(dab_), (QList<QByteArray>{"1\t04.03.15 10:00:00\t7", "2\t04.03.15 10:00:01\t8"}));
    EXPECT_EQ(Lines(dat_), (QList<QByteArray>{"1\t04.03.15 10:00:00\t0.000", "2\t04.03.15 10:00:01\t0.000"}));
}

// With TemperatureGap, the DAB gets only the pressure counts while the DAT puts "____" before the
// pressure. The BPD table in slot 0 gets both rows, and with TwoSampleSwitch the interval step
// reaches 2.
TEST_F(TemperaturePressureRecords, PressurePairMarksOnlyTheDatTemperatureColumn)
{
    TDataTables tables;
    tables[0] = std::make_unique<TData>(); // BPD
    tables[0]->SetColumnCount(2);
    out_.Tables = &tables;
    pass_.TwoSampleSwitch = true;
    WritePressurePair(pass_, out_, 200, 201, TPressurePairColumns::TemperatureGap);
    EXPECT_EQ(pass_.IntervalStep, 2);
    EXPECT_EQ(pass_.IntervalRecordCount, 2);
    EXPECT_EQ(tables[0]->RowCount(), 2);
    EXPECT_EQ(Lines(dab_), (QList<QByteArray>{"1\t04.03.15 10:00:00\t200", "2\t04.03.15 10:00:01\t201"}));
    EXPECT_EQ(Lines(dat_), (QList<QByteArray>{"1\t04.03.15 10:00:00\t____\t0.00", "2\t04.03.15 10:00:01\t____\t0.00"}));
}

TEST_F(TemperaturePressureRecords, PressureOnlyPairHasNoTemperatureColumn)
{
    // PressureOnly puts no gap column in the DAT.
    WritePressurePair(pass_, out_, 200, 201, TPressurePairColumns::PressureOnly);
    EXPECT_EQ(Lines(dab_), (QList<QByteArray>{"1\t04.03.15 10:00:00\t200", "2\t04.03.15 10:00:01\t201"}));
    EXPECT_EQ(Lines(dat_), (QList<QByteArray>{"1\t04.03.15 10:00:00\t0.00", "2\t04.03.15 10:00:01\t0.00"}));
}

// Each pressure of a pair takes the linear adjustment at its own
// measurement's elapsed time, for both forms of the pair.
TEST_F(TemperaturePressureRecords, PressurePairAdjustsEachSampleAtItsOwnTime)
{
    // StepTime sets the elapsed time to 1000 s per measurement number. At 0.001 bar a second over
    // zero calibration, measurements 1 to 4 read 1 to 4 bar. After the second pair, the pass holds
    // 3 and 4.
    for (const TPressurePairColumns columns : {TPressurePairColumns::PressureOnly, TPressurePairColumns::TemperatureGap}) {
        // Reset clears the state but not the open files, so the second form's four rows follow the
        // first's in the DAT.
        Reset();
        Core().PressureLinearCorrection.On = true;
        Conversion().Formulas.PressureLinearRate = 0.001L; // bar a second
        TRecordPass pass;
        pass.StepTime = [](std::int32_t nr) { Core().ConvertedMeasurementTime.Seconds = 1000 * nr; };
        TTemperatureSample &t = pass.Samples.Temperature[0];
        t = TTemperatureSample{};
        WritePressurePair(pass, out_, 200, 201, columns);
        WritePressurePair(pass, out_, 202, 203, columns);
        EXPECT_NEAR(double(pass.Samples.Pressure[0].Bar), 3.0, 1e-12);
        EXPECT_NEAR(double(pass.Samples.Pressure[1].Bar), 4.0, 1e-12);
    }
    QList<QByteArray> pressures;
    for (const QByteArray &line : Lines(dat_))
        pressures.append(line.split('\t').last());
    EXPECT_EQ(pressures, (QList<QByteArray>{"1.00", "2.00", "3.00", "4.00", "1.00", "2.00", "3.00", "4.00"}));
}

// A full record writes temperature and pressure on one row. Switches {true, false} turn a record
// into two temperature rows with the pressure shown as "____". Switches {false, true} turn it into
// two pressure rows, with no DAB temperature and "____" in the DAT. The rows number 1 to 5, while
// LastMeasNr stays at the full record's 1.
TEST_F(TemperaturePressureRecords, FullRecordAndTheSwitchedPairs)
{
    ConvertRecordTemperature(pass_, 0, 300);
    WriteTemperaturePressureRecord(pass_, out_, 300, 400);
    pass_.Switches = {true, false};
    WriteTemperaturePressureRecord(pass_, out_, 301, 302);
    pass_.Switches = {false, true};
    WriteTemperaturePressureRecord(pass_, out_, 401, 402);
    EXPECT_EQ(pass_.MeasNr, 5);
    EXPECT_EQ(pass_.LastMeasNr, 1);
    EXPECT_EQ(Lines(dab_), (QList<QByteArray>{"1\t04.03.15 10:00:00\t300\t400", "2\t04.03.15 10:00:01\t301\t____",
                                              "3\t04.03.15 10:00:02\t302\t____", "4\t04.03.15 10:00:03\t401",
                                              "5\t04.03.15 10:00:04\t402"}));
    EXPECT_EQ(Lines(dat_),
              (QList<QByteArray>{"1\t04.03.15 10:00:00\t0.000\t0.00", "2\t04.03.15 10:00:01\t0.000\t____",
                                 "3\t04.03.15 10:00:02\t0.000\t____", "4\t04.03.15 10:00:03\t____\t0.00",
                                 "5\t04.03.15 10:00:04\t____\t0.00"}));
}

// With DAT and DAB tables in slots 3 and 4, the record goes to the tables and both direct files
// stay empty. The DAB table row holds the counts 300 and 400 under record number 1.
TEST_F(TemperaturePressureRecords, ModelWithTablesWritesNoDirectRows)
{
    TDataTables tables;
    for (const std::size_t kind : {std::size_t(3), std::size_t(4)}) { // DAT, DAB
        tables[kind] = std::make_unique<TData>();
        tables[kind]->SetColumnCount(2);
    }
    out_.Tables = &tables;
    ConvertRecordTemperature(pass_, 0, 300);
    WriteTemperaturePressureRecord(pass_, out_, 300, 400);
    EXPECT_TRUE(Lines(dat_).isEmpty());
    EXPECT_TRUE(Lines(dab_).isEmpty());
    ASSERT_EQ(tables[4]->RowCount(), 1);
    EXPECT_EQ(tables[4]->GetColumnValues(0)[0], 300);
    EXPECT_EQ(tables[4]->GetColumnValues(1)[0], 400);
    EXPECT_EQ(tables[3]->RowCount(), 1);
    EXPECT_EQ(tables[4]->GetRecordNumber(0), 1u);
}

TEST_F(TemperaturePressureRecords, TenPerSecondBurstNumbersTheSubSamples)
{
    // The burst flag on interval 0 spaces rows 100 ms apart and adds milliseconds to the times, so
    // the eleventh row falls at 10:00:01.000 while numbering runs 1 to 11.
    Core().IntervalFlags[0].Burst = true;
    for (int i = 0; i < 11; ++i) {
        ConvertRecordTemperature(pass_, 0, 300);
        WriteTemperaturePressureRecord(pass_, out_, 300, 400);
    }
    const QList<QByteArray> lines = Lines(dab_);
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], "1\t04.03.15 10:00:00.000\t300\t400");
    EXPECT_EQ(lines[1], "2\t04.03.15 10:00:00.100\t300\t400");
    EXPECT_EQ(lines[9], "10\t04.03.15 10:00:00.900\t300\t400");
    EXPECT_EQ(lines[10], "11\t04.03.15 10:00:01.000\t300\t400");
}

TEST_F(TemperaturePressureRecords, OutsideTheWindowOnlyCountersMove)
{
    // A reconversion window from 2 to 2 writes only measurement 2, yet MeasNr still counts all
    // three records.
    out_.Window.Reconversion = true;
    out_.Window.AllData = false;
    out_.Window.From = 2;
    out_.Window.To = 2;
    for (int i = 0; i < 3; ++i) {
        ConvertRecordTemperature(pass_, 0, 300);
        WriteTemperaturePressureRecord(pass_, out_, 300, std::uint16_t(400 + i));
    }
    EXPECT_EQ(pass_.MeasNr, 3);
    EXPECT_EQ(Lines(dab_), (QList<QByteArray>{"2\t04.03.15 10:00:01\t300\t401"}));
}

TEST_F(TemperaturePressureRecords, OutOfRangeTemperatureGetsAnOorLine)
{
    // An upper DV limit of 4000 on temperature channel 0 puts raw 4090 above range and sets
    // TemperatureDvOut. The record then writes an OOR line that holds the raw count.
    Conversion().OutOfRange.TemperatureDV.Upper[0] = 4000;
    ConvertRecordTemperature(pass_, 0, 4090);
    EXPECT_EQ(pass_.Samples.Temperature[0].DvResult, OorAbove);
    EXPECT_TRUE(pass_.Samples.TemperatureDvOut);
    WriteTemperaturePressureRecord(pass_, out_, 4090, 400);
    const QList<QByteArray> lines = Lines(oor_);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines[0].contains("4090")) << lines[0].toStdString();
}

TEST_F(TemperaturePressureRecords, PasteurisationColumnsFollowTheRow)
{
    CoreState &core = Core();
    // Edition 2 with the Sarvo adds PU and CO2 columns, with PUDecimals and CO2Decimals giving 2
    // and 3 places. Rows of {60, 0} put samples one minute apart. The first row's PU is 0, and
    // each later minute at 70 °C over the limit of 60 adds 27.51.
    core.Edition = 2;
    core.CurrentLogger.Model = TesselSarvoNr;
    core.PUDecimals = 2;
    core.CO2Decimals = 3;
    core.DataFilePrefs.DecimalPointPref = 1;
    core.Calibration.Temperature[0] = 70; // every sample at 70 °C
    Conversion().IntervalPlan.Rows.fill({60, 0});
    pass_.PasteurisationLimit = 60;
    for (int i = 0; i < 3; ++i) {
        ConvertRecordTemperature(pass_, 0, 300);
        WriteTemperaturePressureRecord(pass_, out_, 300, 400);
    }
    // PU += 1.393^(70-60) per minute = 27.5113; CO2 = exp(2617.25/343.15 - 10.73797) * 1.013 * 10 = 0.45143 g/l.
    EXPECT_EQ(Lines(dat_), (QList<QByteArray>{"1\t04.03.15 10:00:00\t70.000\t0.00\t0.00\t0.451",
                                              "2\t04.03.15 10:01:00\t70.000\t0.00\t27.51\t0.451",
                                              "3\t04.03.15 10:02:00\t70.000\t0.00\t55.02\t0.451"}));
    // MaxCo2Text keeps the largest CO2 value as text, in the CO2 column's format.
    EXPECT_EQ(Conversion().Pasteurisation.MaxCo2Text, "0.451");
}

// The Vostrel TD: sub-second rates from the interval's option byte.
class TDRecords : public TemperaturePressureRecords {
protected:
    // Switches the model to the Vostrel TD and adds the .BTD writer the TD rows need.
    void SetUp() override
    {
        TemperaturePressureRecords::SetUp();
        Core().CurrentLogger.Model = VostrelTDNr;
        ASSERT_TRUE(btd_.open(dir_.filePath(QStringLiteral("x.BTD"))));
        out_.Btd = &btd_;
    }

    // Converts one TD sample from its temperature, pressure and Ti counts and writes it. With
    // output false, the record still counts but writes no row.
    void Record(std::uint16_t t, std::uint16_t p, std::uint16_t ti, bool output = true)
    {
        ConvertTDRecordSample(pass_, t, p, ti);
        WriteTDRecord(pass_, out_, output, true);
    }

    FileWriter btd_;
};

// Option 0x10 gives 200 ms steps, 0x20 gives 100 ms, 0x30 gives 67 ms, and 0x00 gives whole
// seconds. The first measurement shows no fraction, and sub-second steps begin at the next second.
// At 0x30 the sixteenth time lands on 2.000 rather than continuing from 1.938 by 67 ms.
TEST_F(TDRecords, OptionByteGivesTheSubSecondTimes)
{
    struct Case {
        std::uint8_t option;
        std::vector<QByteArray> times; // of measurements 1, 2, ...
    };
    const Case cases[] = {
        {0x10, {"10:00:00", "10:00:01.000", "10:00:01.200", "10:00:01.400", "10:00:01.600", "10:00:01.800",
                "10:00:02.000"}},
        {0x20, {"10:00:00", "10:00:01.000", "10:00:01.100", "10:00:01.200", "10:00:01.300", "10:00:01.400",
                "10:00:01.500", "10:00:01.600", "10:00:01.700", "10:00:01.800", "10:00:01.900", "10:00:02.000"}},
        {0x30, {"10:00:00", "10:00:01.000", "10:00:01.067", "10:00:01.134", "10:00:01.201", "10:00:01.268",
                "10:00:01.335", "10:00:01.402", "10:00:01.469", "10:00:01.536", "10:00:01.603", "10:00:01.670",
                "10:00:01.737", "10:00:01.804", "10:00:01.871", "10:00:01.938", "10:00:02.000"}},
        {0x00, {"10:00:00", "10:00:01", "10:00:02"}},
    };
    for (const Case &c : cases) {
        // Each case starts from reset state, so the plan rows and the option row are set again
        // before records are written.
        ResetConversionState();
        TIntervalPlan &plan = Conversion().IntervalPlan;
        plan.Rows.fill({1, 0});
        plan.Order.fill(1);
        // The option row is built with the same decoder the option-byte cases test, so the times
        // follow from the flags it gives.
        Conversion().IntervalOptions[0] = IntervalOptionFlags(VostrelTDNr, 1, c.option);
        pass_ = TRecordPass{};
        for (std::size_t n = 0; n < c.times.size(); ++n) {
            Record(100, 200, 300, false);
            EXPECT_EQ(Conversion().Clock.TimeText.toLatin1(), c.times[n])
                << "option " << int(c.option) << ", measurement " << n + 1;
        }
    }
}

// The BTD row holds the compensated temperature word and the 20 counts added to it. The DAT's last
// column, Ti, reads 0 under zero calibration. Both pressure tables, BPD in slot 0 and BPI in slot
// 2, get the raw pressure counts.
TEST_F(TDRecords, RowsTablesAndTheBtd)
{
    Core().Calibration.Temperature[0] = 10;               // T = 10 °C
    Core().Calibration.TemperatureCountCompensation[1] = 2; // + 2 counts per °C of T - Ti
    TDataTables tables;
    for (const std::size_t kind : {std::size_t(0), std::size_t(2)}) { // BPD, BPI
        tables[kind] = std::make_unique<TData>();
        tables[kind]->SetColumnCount(2);
    }
    out_.Tables = &tables;
    Record(100, 200, 300);
    Record(101, 201, 301);
    // The temperature word is the count compensated by Ti: 100 + 2 * (10 - 0).
    EXPECT_EQ(Lines(dab_), (QList<QByteArray>{"1\t04.03.15 10:00:00\t120\t200\t300",
                                              "2\t04.03.15 10:00:01\t121\t201\t301"}));
    EXPECT_EQ(Lines(dat_), (QList<QByteArray>{"1\t04.03.15 10:00:00\t10.000\t0.00\t0",
                                              "2\t04.03.15 10:00:01\t10.000\t0.00\t0"}));
    EXPECT_EQ(Lines(btd_), (QList<QByteArray>{"1\t04.03.15 10:00:00\t120\t20", "2\t04.03.15 10:00:01\t121\t20"}));
    ASSERT_EQ(tables[0]->RowCount(), 2);
    ASSERT_EQ(tables[2]->RowCount(), 2);
    EXPECT_EQ(tables[0]->GetColumnValues(0)[1], 201);
    EXPECT_EQ(tables[2]->GetColumnValues(0)[1], 201);
}

// The window 2 to 3 with the third record's output off leaves only record 2 in the DAB and BTD,
// while MeasNr and RecordCount still reach 3.
TEST_F(TDRecords, OutsideTheWindowOrWithoutOutputOnlyCountersMove)
{
    out_.Window.Reconversion = true;
    out_.Window.AllData = false;
    out_.Window.From = 2;
    out_.Window.To = 3;
    Record(100, 200, 300);
    Record(101, 201, 301);
    Record(102, 202, 302, false);
    EXPECT_EQ(pass_.MeasNr, 3);
    EXPECT_EQ(pass_.RecordCount, 3);
    EXPECT_EQ(Lines(dab_), (QList<QByteArray>{"2\t04.03.15 10:00:01\t101\t201\t301"}));
    EXPECT_EQ(Lines(btd_).size(), 1);
}

// A Paine record holds two samples of temperature, pressure and a third word, and writes them as
// two rows. The VOH table in slot 1 gets T2ohm 1000 and P2volt 5 from calibration. The interval
// record count of 4 is reset to 0, and LastMeasNr and LastRecordCount become 2.
TEST_F(TemperaturePressureRecords, PaineRecordWritesTwoSamples)
{
    Core().CurrentLogger.Model = VostrelJXnr;
    Core().Timing.Interval1Seconds = 1; // a two-interval recorder
    Core().Timing.Interval1Count = 100;
    Core().Calibration.T2ohm[0] = 1000;
    Core().Calibration.P2volt[0] = 5;
    FileWriter btd;
    ASSERT_TRUE(btd.open(dir_.filePath(QStringLiteral("x.BTD"))));
    out_.Btd = &btd;
    TDataTables tables;
    for (const std::size_t kind : {std::size_t(0), std::size_t(1), std::size_t(2)}) { // BPD, VOH, BPI
        tables[kind] = std::make_unique<TData>();
        tables[kind]->SetColumnCount(2);
    }
    out_.Tables = &tables;
    pass_.IntervalRecordCount = 4;
    ConvertPaineRecord(pass_, out_, {100, 200, 300}, {101, 201, 301});
    EXPECT_EQ(pass_.MeasNr, 2);
    EXPECT_EQ(pass_.LastMeasNr, 2);
    EXPECT_EQ(pass_.LastRecordCount, 2);
    EXPECT_EQ(pass_.IntervalRecordCount, 0);
    EXPECT_EQ(Lines(dab_), (QList<QByteArray>{"1\t04.03.15 10:00:00\t100\t200\t300",
                                              "2\t04.03.15 10:00:01\t101\t201\t301"}));
    EXPECT_EQ(Lines(dat_), (QList<QByteArray>{"1\t04.03.15 10:00:00\t0.000\t0.00\t0",
                                              "2\t04.03.15 10:00:01\t0.000\t0.00\t0"}));
    EXPECT_EQ(Lines(btd), (QList<QByteArray>{"1\t04.03.15 10:00:00\t100\t0", "2\t04.03.15 10:00:01\t101\t0"}));
    ASSERT_EQ(tables[1]->RowCount(), 2);
    EXPECT_EQ(tables[1]->GetColumnValues(0)[0], 1000);
    EXPECT_EQ(tables[1]->GetColumnValues(1)[0], 5);
    EXPECT_EQ(tables[0]->GetColumnValues(0)[1], 201);
    EXPECT_EQ(tables[2]->GetColumnValues(0)[1], 201) << "both pressure tables get the same counts";
}

// Working the formula, 500 + 2 * (5 - 10) = 490. Raising the reference to 20 makes 1023 + 20
// exceed ten bits, so the count stays at 1023. The DV limit cuts 700 to 600 unless the pass's own
// estimation switch is on. Taking the reference off gives 490 - 100. A rate of 0.5 over 100 s adds
// 50. A negative result becomes 0. 1010 corrects to 1000 before foot-candle scaling.
TEST_F(TemperaturePressureRecords, LightSampleCases)
{
    struct Case {
        const char *name;
        std::uint16_t raw;
        long double value;
        std::function<void(TRecordPass &)> setUp;
    };
    // Light = count lux; correction count = raw + 2 * (Tr - Tc) with Tr 5 °C
    // and the record at 10 °C.
    const Case cases[] = {
        {"corrected", 500, 490, [](TRecordPass &) {}},
        {"correction disabled", 500, 500, [](TRecordPass &) { Conversion().Formulas.NoLightTemperatureCorrection = true; }},
        {"temperature out of range", 500, 500,
         [](TRecordPass &p) {
             p.Samples.TemperatureDvOut = true;
             Core().NoTempCorrOTCR = true;
         }},
        {"count limited to 10 bits", 1023, 1023, [](TRecordPass &) { Conversion().References.Pressure = 20; }},
        {"count above the DV limit takes the limit", 710, 600,
         [](TRecordPass &) {
             Conversion().OutOfRange.LightDV.Upper[0] = 600;
             Conversion().OutOfRange.DvCorrectionMethod = 2;
         }},
        {"estimation keeps the count", 710, 700,
         [](TRecordPass &p) {
             Conversion().OutOfRange.LightDV.Upper[0] = 600;
             Conversion().OutOfRange.DvCorrectionMethod = 2;
             p.LightEstimation = true;
         }},
        {"the dialog's tick alone is not the run's switch", 710, 600,
         [](TRecordPass &) {
             Conversion().OutOfRange.LightDV.Upper[0] = 600;
             Conversion().OutOfRange.DvCorrectionMethod = 2;
             Conversion().Formulas.LightEstimationOn = true;
         }},
        {"reference taken off", 500, 390,
         [](TRecordPass &p) {
             Conversion().Formulas.LightReference = 100;
             p.LightReference = true;
         }},
        {"reference set but not switched on", 500, 490, [](TRecordPass &) { Conversion().Formulas.LightReference = 100; }},
        {"linear correction", 500, 540,
         [](TRecordPass &) {
             Conversion().Formulas.LightLinearCorrectionOn = true;
             Conversion().Formulas.LightLinearRate = 0.5L;
             Core().ConvertedMeasurementTime.Seconds = 100;
         }},
        {"below zero", 500, 0, [](TRecordPass &) { Core().Calibration.Light[0] = -1000; }},
        {"foot-candles", 1010, 1000 * 0.0929022668L, [](TRecordPass &) { Core().LightUnits.Unit = 1; }},
    };
    for (const Case &c : cases) {
        // Every case starts from reset state with the same three settings that the formula comment
        // relies on, and each setUp changes only what its name describes.
        Reset();
        Core().Calibration.Light[1] = 1;
        Core().Calibration.LightReference[1] = 2;
        Conversion().References.Pressure = 5;
        TRecordPass pass;
        c.setUp(pass);
        const TLightSample light = ConvertLightSample(pass, c.raw, 10);
        EXPECT_NEAR(double(light.Value), double(c.value), 1e-9) << c.name;
        // A result clamped to zero also zeroes Raw and Count; this is checked only in the
        // below-zero case.
        if (c.value == 0) {
            EXPECT_EQ(light.Raw, 0) << c.name;
            EXPECT_EQ(light.Count, 0) << c.name;
        }
    }
}

} // namespace
} // namespace pelagon
