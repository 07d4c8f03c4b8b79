#include "conversion/families/temperature_pressure_records.h"

#include "conversion/intervals/time_stepping.h"
#include "conversion_fixture.h"
#include "core/model/type_tables.h"
#include "platform/file_writer.h"

#include <QFile>
#include <QTemporaryDir>

namespace pelagon {
namespace {

// A pass of a temperature/pressure recorder with zero calibration sets, so
// every converted value is 0 and the rows show the layout and raw counts.
class TemperaturePressureRecords : public FreshConversion {
protected:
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
    ConvertRecordTemperature(pass_, 0, 7);
    WriteTemperaturePair(pass_, out_, 8);
    EXPECT_EQ(pass_.IntervalRecordCount, 0) << "only the two-channel form counts interval records";
    EXPECT_EQ(Lines(dab_), (QList<QByteArray>{"1\t04.03.15 10:00:00\t7", "2\t04.03.15 10:00:01\t8"}));
    EXPECT_EQ(Lines(dat_), (QList<QByteArray>{"1\t04.03.15 10:00:00\t0.000", "2\t04.03.15 10:00:01\t0.000"}));
}

TEST_F(TemperaturePressureRecords, PressurePairMarksOnlyTheDatTemperatureColumn)
{
    TDataTables tables;
    tables[0] = std::make_unique<TData>(); // BPD
    tables[0]->SetColumnCount(2);
    out_.Tables = &tables;
    pass_.TwoSampleSwitch = true;
    WritePressurePair(pass_, out_, 200, 201);
    EXPECT_EQ(pass_.IntervalStep, 2);
    EXPECT_EQ(pass_.IntervalRecordCount, 2);
    EXPECT_EQ(tables[0]->RowCount(), 2);
    EXPECT_EQ(Lines(dab_), (QList<QByteArray>{"1\t04.03.15 10:00:00\t200", "2\t04.03.15 10:00:01\t201"}));
    EXPECT_EQ(Lines(dat_), (QList<QByteArray>{"1\t04.03.15 10:00:00\t____\t0.00", "2\t04.03.15 10:00:01\t____\t0.00"}));
}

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
    Conversion().OutOfRange.TemperatureDV.Upper[0] = 4000;
    ConvertRecordTemperature(pass_, 0, 4090);
    EXPECT_EQ(pass_.Samples.Temperature[0].DvResult, OorAbove);
    EXPECT_TRUE(pass_.Samples.TemperatureDvOut);
    WriteTemperaturePressureRecord(pass_, out_, 4090, 400);
    const QList<QByteArray> lines = Lines(oor_);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines[0].contains("4090")) << lines[0].toStdString();
}

} // namespace
} // namespace pelagon
