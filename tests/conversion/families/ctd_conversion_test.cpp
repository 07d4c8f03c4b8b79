/*
 * Drives each CTD conversion routine through one fixture whose calibration is chosen so every
 * expected number can be worked out by hand. ConvertCTDRecord, ConvertVostrelCTDRecord,
 * ConvertTemperatureConductivityRecord and ConvertEightWordRecord write raw counts to the .DAB
 * writer, engineering values to .DAT, the compensated conductivity and its compensation to .BCD,
 * and out-of-range lines to .OOR. They also fill rows of the data tables and add to the channel
 * statistics. Settings live in the shared Core() and Conversion() state, and the RID decoding is
 * reset before and after it is changed, so it does not leak into other tests.
 */
#include "conversion/families/ctd_records.h"

#include "conversion/readers/download_readers.h"
#include "conversion_fixture.h"
#include "core/results/channel_statistics.h"
#include "core/results/data_table.h"
#include "platform/file_writer.h"

#include "core/images/rid_ranges.h"

#include <QFile>
#include <QTemporaryDir>

#include <sstream>
#include <string>

namespace pelagon {
namespace {

// A CTD record pass with its .DAB, .DAT, .BCD and .OOR in a temporary folder
// and a clock whose time text names the measurement number as its seconds.
class CTDRecordTest : public FreshConversion {
protected:
    // Runs the base setup first so the shared state is fresh before any setting here is applied.
    void SetUp() override
    {
        FreshConversion::SetUp();
        // An ASSERT inside SetUp ends the test when any of the four writers fails to open.
        for (const char *ext : {"DAB", "DAT", "BCD", "OOR"})
            ASSERT_TRUE(files[ext].open(dir.filePath(QStringLiteral("x.") + ext)));
        out.Dab = &files["DAB"];
        out.Dat = &files["DAT"];
        out.Bcd = &files["BCD"];
        out.Oor = &files["OOR"];
        // Only table 0 exists, with two columns; tests that need other tables create them.
        tables[0] = std::make_unique<TData>();
        tables[0]->SetColumnCount(2);
        out.Tables = &tables;
        // The decimal point preference is set before CurrentRowFormat is read into out.Format.
        Core().DataFilePrefs.DecimalPointPref = 1;
        out.Format = CurrentRowFormat();
        // Sets the seconds of the clock to the measurement number, zero-padded to two digits, so
        // measurement 5 is stamped "10:00:05".
        pass.StepTime = [](std::int32_t nr) {
            TMeasurementClock &clock = Conversion().Clock;
            clock.Year = 24;
            clock.Month = 2;
            clock.Day = 1;
            clock.Hour = 10;
            clock.Second = nr;
            SetClockTexts(QStringLiteral("01.02.24"), QStringLiteral("10:00:%1").arg(nr, 2, 10, QLatin1Char('0')));
        };

        // T = 0.01 x raw, bar = 0.01 x raw without compensation, and a
        // conductivity count compensated by Tr - T (Tr 25 °C) at both
        // reference points, so C = 0.01 x (raw - 25 + T).
        CoreState &core = Core();
        core.Calibration.Temperature = {0, 0.01L};
        core.Calibration.Pressure = {0, 0.01L};
        // With Tr 25 °C, the first test's raw 3000 at 20 °C gives 0.01 x (3000 - 25 + 20) = 29.95
        // and compensation 20 - 25 = -5. Raw 2000 at 15 °C gives 19.90 and -10.
        core.Calibration.ConductivityCompensation1 = {1000, -1};
        core.Calibration.ConductivityCompensation2 = {3000, -1};
        core.Coefficients12 = {0, 0.01L};
        Conversion().References.Conductivity = 25;
        // These units write conductivity in the last .DAT column; the salinity tests switch to {0,
        // 3}.
        core.SalinityUnits = {1, 2};
    }

    // Builds a sample whose value, Celsius and correction temperature are all raw / 100, so 2000
    // is 20 °C.
    static TTemperatureSample Temperature(std::uint16_t raw)
    {
        TTemperatureSample t;
        t.RawUsed = raw;
        t.Value = t.Celsius = t.CorrectionTemperature = raw / 100.0L;
        return t;
    }

    // Commits a writer that is still open before reading its file, so the text holds everything
    // written so far. A writer that was already committed is read as it stands.
    std::string Text(const char *ext)
    {
        FileWriter &file = files[ext];
        if (file.isOpen()) {
            EXPECT_TRUE(file.commit());
        }
        QFile read(dir.filePath(QStringLiteral("x.") + ext));
        EXPECT_TRUE(read.open(QIODevice::ReadOnly));
        return read.readAll().toStdString();
    }

    QTemporaryDir dir;
    // Keyed by extension; operator[] creates a writer on first use.
    std::map<std::string, FileWriter> files;
    TDataTables tables;
    TRecordOutputs out;
    TRecordPass pass;
};

TEST_F(CTDRecordTest, RecordWritesBothSamplesThroughTheirCoefficients)
{
    // A phase 3 record yields two samples, numbered MeasNr + 1 and MeasNr + 2, here 5 and 6.
    pass.MeasNr = 4;
    TCTDRecord record;
    record.Phase = 3;
    record.FirstTemperature = Temperature(2000);
    record.SecondTemperature = 1500;
    record.Pressure = {1000, 500};
    record.Conductivity = {3000, 2000};

    const auto samples = ConvertCTDRecord(pass, out, TesselCTDNr, record);
    EXPECT_EQ(samples[0].MeasNr, 5);
    EXPECT_EQ(samples[1].MeasNr, 6);
    EXPECT_EQ(pass.RecordCount, 2);

    EXPECT_EQ(Text("DAB"), "5\t01.02.24 10:00:05\t2000\t1000\t3000\r\n"
                           "6\t01.02.24 10:00:06\t1500\t500\t2000\r\n");
    EXPECT_EQ(Text("DAT"), "5\t01.02.24 10:00:05\t20.000\t10.00\t29.95\r\n"
                           "6\t01.02.24 10:00:06\t15.000\t5.00\t19.90\r\n");
    EXPECT_EQ(Text("BCD"), "5\t01.02.24 10:00:05\t2995\t-5\r\n"
                           "6\t01.02.24 10:00:06\t1990\t-10\r\n");
    EXPECT_EQ(Text("OOR"), "");

    // Column 0 of table 0 takes the raw pressure of each sample, 1000 and 500.
    ASSERT_EQ(tables[0]->RowCount(), 2);
    EXPECT_EQ(tables[0]->GetColumnValues(0)[0], 1000);
    EXPECT_EQ(tables[0]->GetColumnValues(0)[1], 500);
    EXPECT_EQ(tables[0]->GetColumnValues(1)[1], 0);

    // Channel 0 sums the raw temperatures 2000 + 1500 = 3500. Channel 1 sums the pressures 10 + 5
    // = 15. Channel 2 sums the raw conductivity 3000 + 2000 = 5000 and the values 29.95 + 19.90 =
    // 49.85.
    const auto &stats = Core().ChannelStatistics.Channels;
    EXPECT_EQ(stats[0].Count, 2u);
    EXPECT_EQ(stats[0].RawSum, 3500);
    EXPECT_NEAR(static_cast<double>(stats[1].ValueSum), 15.0, 1e-12);
    EXPECT_EQ(stats[2].RawSum, 5000);
    EXPECT_NEAR(static_cast<double>(stats[2].ValueSum), 49.85, 1e-12);
}

TEST_F(CTDRecordTest, SalinityUnitWritesSalinityAndItsOwnOorLines)
{
    // Standard seawater: 42.914 mS/cm at 15 °C and 0 dbar is salinity 35.
    CoreState &core = Core();
    core.SalinityUnits = {0, 3};
    core.Coefficients12 = {42.914L};
    core.Calibration.ConductivityCompensation1 = {1000};
    core.Calibration.ConductivityCompensation2 = {3000};
    // A salinity of 35 is above the upper limit of 30, so each sample gets a UV-max line with the
    // label exactly as written.
    Conversion().OutOfRange.SalinityUV = {0, 30};
    TCTDRecord record;
    record.Phase = 3;
    record.FirstTemperature = Temperature(1500);
    record.SecondTemperature = 1500;
    record.Conductivity = {2000, 2000};

    ConvertCTDRecord(pass, out, TesselCTDNr, record);
    EXPECT_EQ(Text("DAT"), "1\t01.02.24 10:00:01\t15.000\t0.00\t35.000\r\n"
                           "2\t01.02.24 10:00:02\t15.000\t0.00\t35.000\r\n");
    EXPECT_EQ(Text("OOR"), "\t1\t01.02.24 10:00:01\tSalinty\t35.000\tUV-max  \t\r\n"
                           "\t2\t01.02.24 10:00:02\tSalinty\t35.000\tUV-max  \t\r\n");
    // The statistics take the salinity.
    EXPECT_NEAR(static_cast<double>(core.ChannelStatistics.Channels[2].ValueSum), 70.0, 1e-3);
}

// Each CTD route takes the salinity at the record's own temperature, 15 °C,
// whatever temperature compensates its count: the fixed reference of 25 °C
// (the three-triple record), the calibration range's lower end of 16 °C
// (the Vostrel CTD). Standard seawater, 42.914 mS/cm, is then 35.
TEST_F(CTDRecordTest, EveryRouteTakesTheSalinityAtTheRecordsTemperature)
{
    CoreState &core = Core();
    core.SalinityUnits = {0, 3};
    core.Coefficients12 = {42.914L};
    core.Calibration.ConductivityCompensation1 = {1000};
    core.Calibration.ConductivityCompensation2 = {3000};
    // Takes the text after the last tab of each .DAT row; the '\r' stays because the rows are
    // split only on '\n'.
    const auto salinities = [this] {
        std::vector<std::string> values;
        std::istringstream rows(Text("DAT"));
        for (std::string row; std::getline(rows, row);)
            values.push_back(row.substr(row.find_last_of('\t') + 1));
        return values;
    };

    // First route: the fixed reference of 25 °C is kept as the second sample's correction
    // temperature, yet the salinity still comes out as 35.
    pass.FixedReference = true;
    Conversion().Formulas.FixedTemperatureReferenceValue = 25;
    TCTDRecord record;
    record.Phase = 3;
    record.FirstTemperature = Temperature(1500);
    record.FirstTemperature.CorrectionTemperature = 25;
    record.SecondTemperature = 1500;
    record.Conductivity = {2000, 2000};
    const auto samples = ConvertCTDRecord(pass, out, TesselCTDNr, record);
    EXPECT_EQ(samples[1].Temperature.CorrectionTemperature, 25);
    EXPECT_EQ(salinities(), (std::vector<std::string>{"35.000\r", "35.000\r"}));

    pass.FixedReference = false;
    // The Vostrel rows go to their own file so they do not mix with the rows of the first route.
    FileWriter vostrelDat;
    ASSERT_TRUE(vostrelDat.open(dir.filePath(QStringLiteral("y.DAT"))));
    out.Dat = &vostrelDat;
    ResetRidDecoding();
    // With the temperature limit enabled, the correction temperature is held at the range's lower
    // end of 16, as checked below.
    RidDecoding().Temperature.EngAtLow = 16;
    RidDecoding().Temperature.EngAtHigh = 30;
    core.LimitTempCorrOTCR = true;
    pass.MeasNr = 8;
    ConvertVostrelCTDRecord(pass, out, {1000, 1500, 2000, 2000, 500}, true);
    EXPECT_EQ(core.CorrectionTemperature.Value, 16);
    QFile dat(dir.filePath(QStringLiteral("y.DAT")));
    // Commits before reading, so the row is on disk.
    ASSERT_TRUE(vostrelDat.commit());
    ASSERT_TRUE(dat.open(QIODevice::ReadOnly));
    const std::string row = dat.readAll().toStdString();
    EXPECT_NE(row.find("\t35.000\r\n"), std::string::npos) << row;
    ResetRidDecoding();
}

TEST_F(CTDRecordTest, EveryCtdFamilyWritesTheSameBcdRow)
{
    // The logic CTD's temperature and conductivity record.
    pass.MeasNr = 7;
    // The temperature and conductivity record writes pass.MeasNr as it stands (7) with the time
    // already on the clock. The Vostrel record with MeasNr 8 is written as 9.
    pass.StepTime(7);
    pass.Samples.Temperature[0] = Temperature(2000);
    ConvertTemperatureConductivityRecord(pass, out, 3000);
    // The Vostrel CTD's record: its two conductivity words as they split.
    pass.MeasNr = 8;
    ConvertVostrelCTDRecord(pass, out, {1000, 2000, 0x1234, 0x5678, 500}, false);
    EXPECT_EQ(Text("BCD"), "7\t01.02.24 10:00:07\t2995\t-5\r\n"
                           "9\t01.02.24 10:00:09\t-8358\t13018\r\n");
}

TEST_F(CTDRecordTest, ConductivityAtTheTopOfItsRangeIsWrittenAsZeroOnRequest)
{
    // No compensation: the compensated count is the raw count.
    CoreState &core = Core();
    core.Calibration.ConductivityCompensation1 = {1000};
    core.Calibration.ConductivityCompensation2 = {3000};
    const struct {
        bool Option;
        std::uint16_t Raw;
        std::uint16_t Upper;
        const char *Dat; // conductivity column
        const char *Bcd; // compensated count and compensation
    } cases[] = {
        {true, 4094, 4090, "0.00", "0\t0"},      // above 4093
        {true, 4093, 4093, "0.00", "0\t0"},      // reaches the DV limit
        {true, 4093, 4095, "40.93", "4093\t0"},  // neither
        {false, 4094, 4095, "40.94", "4094\t0"}, // option off
    };
    // Measurement numbers run 1 to 8, so the single "0" before the number in the time text holds
    // only while there are at most nine samples.
    int nr = 0;
    std::string dat, bcd;
    for (const auto &c : cases) {
        Conversion().Formulas.ConductivityZeroWhenDvOor = c.Option;
        Conversion().OutOfRange.ConductivityDV.Upper[0] = c.Upper;
        TCTDRecord record;
        record.Phase = 3;
        record.FirstTemperature = Temperature(2000);
        record.SecondTemperature = 2000;
        record.Conductivity = {c.Raw, c.Raw};
        ConvertCTDRecord(pass, out, TesselCTDNr, record);
        for (int i = 0; i < 2; ++i) {
            ++nr;
            const std::string head = std::to_string(nr) + "\t01.02.24 10:00:0" + std::to_string(nr) + "\t";
            dat += head + "20.000\t0.00\t" + c.Dat + "\r\n";
            bcd += head + c.Bcd + "\r\n";
        }
    }
    EXPECT_EQ(Text("DAT"), dat);
    EXPECT_EQ(Text("BCD"), bcd);
}

TEST_F(CTDRecordTest, ConductivityOutOfRangeLinesFollowTemperatureAndPressure)
{
    Core().Calibration.ConductivityCompensation1 = {1000};
    Core().Calibration.ConductivityCompensation2 = {3000};
    TCTDRecord record;
    record.Phase = 3;
    record.FirstTemperature = Temperature(2000);
    record.FirstTemperature.UvResult = OorAbove;
    // Only the first temperature is marked above its limit, with a tested value of 60. Both lines
    // belong to sample 1: the temperature line comes first, then the line for conductivity 4095.
    pass.TemperatureOOR.UV.Tested = 60;
    record.SecondTemperature = 2000;
    record.Conductivity = {4095, 100};
    ConvertCTDRecord(pass, out, TesselCTDNr, record);
    EXPECT_EQ(Text("OOR"), "\t1\t01.02.24 10:00:01\tTemp\t60.000\tUV-max  \t\r\n"
                           "\t1\t01.02.24 10:00:01\tConduc\t4095\tDV-max  \t\r\n");
}

TEST_F(CTDRecordTest, LogicCTDPhaseThreeReusesPhaseOnesNumberAndTime)
{
    std::string heads;
    // Each phase writes two samples. Phase 2 starts again at number 2, and phase 3's first sample
    // repeats phase 1's number and time, so the pass ends at MeasNr 4.
    for (const std::uint8_t phase : {1, 2, 3}) {
        TCTDRecord record;
        record.Phase = phase;
        record.FirstTemperature = Temperature(2000);
        record.SecondTemperature = 2000;
        ConvertCTDRecord(pass, out, TesselLogicCTDNr, record);
    }
    std::string expected;
    for (const char *head : {"1\t01.02.24 10:00:01", "2\t01.02.24 10:00:02", "2\t01.02.24 10:00:02",
                             "3\t01.02.24 10:00:03", "1\t01.02.24 10:00:01", "4\t01.02.24 10:00:04"})
        expected += std::string(head) + "\t2000\t0\t0\r\n";
    EXPECT_EQ(Text("DAB"), expected);
    EXPECT_EQ(pass.MeasNr, 4);
}

TEST_F(CTDRecordTest, OutsideTheWindowOnlyStatisticsAreKept)
{
    // With this window only measurement 2 is written to the files and table, but the statistics
    // still count both samples on all three channels.
    out.Window = {true, false, 2, 2, false, TDateTime()};
    TCTDRecord record;
    record.Phase = 3;
    record.FirstTemperature = Temperature(2000);
    record.SecondTemperature = 1500;
    record.Conductivity = {3000, 2000};
    const auto samples = ConvertCTDRecord(pass, out, TesselCTDNr, record);
    EXPECT_FALSE(samples[0].Written);
    EXPECT_TRUE(samples[1].Written);
    EXPECT_EQ(Text("DAB"), "2\t01.02.24 10:00:02\t1500\t0\t2000\r\n");
    EXPECT_EQ(tables[0]->RowCount(), 1);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_EQ(Core().ChannelStatistics.Channels[channel].Count, 2u) << channel;
}

TEST_F(CTDRecordTest, EightWordRecordsNumberThemselvesAndStopAtTheEnd)
{
    // This family writes its raw rows to table 4 and its values to table 3, eight columns each.
    tables[4] = std::make_unique<TData>();
    tables[3] = std::make_unique<TData>();
    TData &dab = *tables[4];
    TData &dat = *tables[3];
    dab.SetColumnCount(8);
    dat.SetColumnCount(8);
    out.Window = {true, false, 2, 2, false, TDateTime()};
    TDadSource source;
    source.OpenBytes(DadLines(16, 1) + DadLines(16, 1) + DadLines(10, 1));
    TDownloadReader reader(source, nullptr, PTQuorvanNr, 1);

    // Returns true while a whole record is read, even when it falls outside the window and leaves
    // no row.
    EXPECT_TRUE(ConvertEightWordRecord(pass, out, reader)); // outside the window
    EXPECT_EQ(dab.RowCount(), 0);
    EXPECT_TRUE(ConvertEightWordRecord(pass, out, reader));
    ASSERT_EQ(dab.RowCount(), 1);
    EXPECT_EQ(dab.GetColumnValues(2)[0], 0x0201);
    EXPECT_EQ(dat.GetColumnValues(7)[0], 8);
    // Only ten bytes remain, too few for a record, so the call returns false and adds no row.
    EXPECT_FALSE(ConvertEightWordRecord(pass, out, reader)); // ten bytes left
    EXPECT_EQ(pass.MeasNr, 3);
    EXPECT_EQ(dab.RowCount(), 1);
}

} // namespace
} // namespace pelagon
