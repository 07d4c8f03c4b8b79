#include "conversion_pass_fixture.h"
#include "core/images/rid_ranges.h"

#include <QDir>

namespace pelagon {
namespace {

using Lines = std::vector<std::string>;

TEST_F(ConversionPassTest, TemperaturePressureRecordsOneRowPerTriple)
{
    // 0x123 = 291 and 0x456 = 1110; 0x7D0 = 2000 and 0x3E8 = 1000.
    WriteDad({0x23, 0x56, 0x41, 0xD0, 0xE8, 0x37});
    ASSERT_TRUE(Convert());
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Rows("DAT"), (Lines{"1\t01.02.24\t10:00:00\t2.910\t11.10", "2\t01.02.24\t10:01:00\t20.000\t10.00"}));
    EXPECT_EQ(Rows("DAB"), (Lines{"1\t01.02.24\t10:00:00\t291\t1110", "2\t01.02.24\t10:01:00\t2000\t1000"}));
}

} // namespace
} // namespace pelagon

namespace pelagon {
namespace {

using Lines = std::vector<std::string>;

std::vector<int> Triples(int count, int b1, int b2, int b3)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.insert(values.end(), {b1, b2, b3});
    return values;
}

TEST_F(ConversionPassTest, OrviWordsAreOneMeasurementPerPairAndTenPerEchoLine)
{
    UseRecorder(VostrelOrviNr, 22);
    // 0x0110 = 272 twelve times.
    std::vector<int> values;
    for (int i = 0; i < 12; ++i)
        values.insert(values.end(), {0x10, 0x01});
    WriteDad(values);
    ASSERT_TRUE(Convert());
    const Lines dat = Rows("DAT");
    ASSERT_EQ(dat.size(), 12u);
    EXPECT_TRUE(Contains(dat[0], "\t2.720")) << dat[0];
    EXPECT_EQ(Rows("DAB")[0].substr(Rows("DAB")[0].rfind('\t')), "\t272");
    // The bank line, then one echo line per ten measurements.
    EXPECT_EQ(Rows("DAC").size(), 3u);
}

TEST_F(ConversionPassTest, PressureVariantGivesTwoPressuresFirstFromWordA)
{
    Core().CurrentLogger.VariantFlag = true;
    Core().ModelNameSuffixIndex = 2;
    WriteDad({16, 32, 33});
    ASSERT_TRUE(Convert());
    // Pressure is the variant's only column.
    EXPECT_EQ(Rows("DAT"), (Lines{"1\t01.02.24\t10:00:00\t2.72", "2\t01.02.24\t10:01:00\t5.44"}));
    EXPECT_EQ(Rows("DAB"), (Lines{"1\t01.02.24\t10:00:00\t272", "2\t01.02.24\t10:01:00\t544"}));
    const std::string oor = Text("OOR");
    EXPECT_FALSE(Contains(oor, "Temperature OORS")) << oor;
    EXPECT_TRUE(Contains(oor, "\tPressure OORS\r\n\tDV-OORS detected :  0")) << oor;
}

TEST_F(ConversionPassTest, CTDWithoutPressureIsTemperatureAndConductivity)
{
    UseRecorder(TesselCTDNr, 1);
    Core().CurrentLogger.VariantFlag = true;
    Core().SalinityUnits = {1, 3};
    Conversion().Formulas.ConductivityZeroWhenDvOor = true;
    // Temperature 0x7D0 = 2000, conductivity word 0xFFE = 4094.
    WriteDad({0xD0, 0xFE, 0xF7});
    ASSERT_TRUE(Convert());
    EXPECT_EQ(Rows("DAT"), (Lines{"1\t01.02.24\t10:00:00\t20.000\t0.000"}));
    EXPECT_EQ(Rows("DAB"), (Lines{"1\t01.02.24\t10:00:00\t2000\t4094"}));
    EXPECT_TRUE(Contains(Text("OOR"), "\tConductivity OORS")) << Text("OOR");
}

TEST_F(ConversionPassTest, ReconversionRangeWritesItsMeasurementsAndStopsAfterTheLast)
{
    ConversionState &conversion = Conversion();
    conversion.ReconAllData = false;
    conversion.ReconFirstNr = 100;
    conversion.ReconLastNr = 200;
    Link().ExtraMeasurements[0] = {1500, true};
    WriteDad(Triples(300, 0x10, 0x20, 0x00));
    ASSERT_TRUE(Convert(true));
    const Lines dat = Rows("DAT");
    ASSERT_EQ(dat.size(), 101u);
    EXPECT_EQ(dat.front().substr(0, 4), "100\t");
    EXPECT_EQ(dat.back().substr(0, 4), "200\t");
    EXPECT_EQ(conversion.Totals.Measurements, 200);
}

TEST_F(ConversionPassTest, PartialTripleAtTheEndKeepsTheCompleteOnesAndTheRamMeasurement)
{
    Link().ExtraMeasurements[0] = {1500, true};
    Link().ExtraMeasurements[1] = {500, true};
    std::vector<int> values = Triples(2, 0xD0, 0xE8, 0x37);
    values.insert(values.end(), {1, 2});
    WriteDad(values);
    ASSERT_TRUE(Convert());
    EXPECT_EQ(Rows("DAT"), (Lines{"1\t01.02.24\t10:00:00\t20.000\t10.00", "2\t01.02.24\t10:01:00\t20.000\t10.00",
                                  "3\t01.02.24\t10:02:00\t15.000\t5.00"}));
}

struct TDiveCase {
    std::uint32_t IntervalSeconds;
    Lines Temperatures;
};

TEST_F(ConversionPassTest, DiveShiftRunsASecondPassOnlyAtOneSecond)
{
    const TDiveCase cases[] = {
        {2, {"1.000", "2.000", "3.000"}},
        // The second pass reads each temperature one measurement later; the
        // last has none after it and keeps the last word.
        {1, {"2.000", "3.000", "3.000"}},
    };
    for (const TDiveCase &c : cases) {
        UseRecorder(TesselHulmaNr, 1, c.IntervalSeconds);
        Core().DiveResponseShiftEnabled = true;
        TFormulaSettings &f = Conversion().Formulas;
        f.DiveShiftStart = 0;
        f.DiveShiftEnd = 100;
        f.DiveShift = 1;
        // Temperature words 100, 200, 300, pressure 0.
        WriteDad({100, 0, 0, 200, 0, 0, 0x2C, 0, 1});
        ASSERT_TRUE(Convert());
        const Lines dat = Rows("DAT");
        ASSERT_EQ(dat.size(), 3u) << c.IntervalSeconds;
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(Contains(dat[i], "\t" + c.Temperatures[i] + "\t")) << c.IntervalSeconds << ": " << dat[i];
    }
}

TEST_F(ConversionPassTest, EmptyDownloadFailsOnceWithoutASecondPass)
{
    UseRecorder(TesselHulmaNr, 1, 1);
    Core().DiveResponseShiftEnabled = true;
    WriteDad({});
    EXPECT_FALSE(Convert());
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(Messages[0].Text.startsWith(QStringLiteral("No data in "))) << Messages[0].Text.toStdString();
    EXPECT_EQ(Text("DAT"), "<missing>");
}

TEST_F(ConversionPassTest, RetrievalKeepsOutOfRangeValuesWhateverTheSettings)
{
    TOutOfRangeSettings &settings = Conversion().OutOfRange;
    settings.DvCorrectionMethod = 1;
    settings.UvCorrectionMethod = 2;
    WriteDad(Triples(1, 0xD0, 0xE8, 0x37));
    ASSERT_TRUE(ConvertRetrievedData(Path("DAT"), oors));
    EXPECT_EQ(settings.DvCorrectionMethod, 0);
    EXPECT_EQ(settings.UvCorrectionMethod, 0);
}

TEST_F(ConversionPassTest, HeartTemperaturePairsHonourTheReconversionRange)
{
    UseRecorder(TesselHeartNr, 4);
    Core().MidImage[66] = 0x08; // interval 1 active, no heart bursts
    ConversionState &conversion = Conversion();
    conversion.ReconAllData = false;
    conversion.ReconFirstNr = 2;
    conversion.ReconLastNr = 2;
    // A heart record (T 2000, H 0x3E8), then a pair of temperatures 100 and 200.
    WriteDad({0xD0, 0xE8, 0x37, 100, 200, 0});
    ASSERT_TRUE(Convert(true));
    const Lines dat = Rows("DAT");
    ASSERT_EQ(dat.size(), 1u);
    EXPECT_EQ(dat[0].substr(0, 2), "2\t");
    EXPECT_TRUE(Contains(dat[0], "\t1.000\t____")) << dat[0];
}

TEST_F(ConversionPassTest, HeartQualityThreeRemovedKeepsItsQualityIndex)
{
    UseRecorder(TesselHeartRFnr, 1);
    THeartRateFilter &filter = Conversion().Recon.HeartRateFilter;
    filter.UseCorrection = true;
    filter.Options = 0;
    filter.Output = 1;
    // Temperature 2000 and heart word 0xC50: QI 3, rate 80.
    WriteDad({0xD0, 0x50, 0xC7});
    ASSERT_TRUE(Convert(true));
    const Lines dat = Rows("DAT");
    ASSERT_EQ(dat.size(), 1u);
    EXPECT_TRUE(Contains(dat[0], "\t20.000\t____\t3")) << dat[0];
    EXPECT_TRUE(Contains(Rows("DAB")[0], "\t2000\t3152")) << Rows("DAB")[0];
}

TEST_F(ConversionPassTest, LoadCellTakesWordBFirstAndEchoesOnce)
{
    UseRecorder(VostrelLCnr, 1);
    WriteDad({16, 32, 33});
    ASSERT_TRUE(Convert());
    // load = 0.01 x word, two decimals.
    EXPECT_EQ(Rows("DAT"), (Lines{"1\t01.02.24\t10:00:00\t5.44", "2\t01.02.24\t10:01:00\t2.72"}));
    EXPECT_EQ(Rows("DAC").size(), 2u) << Text("DAC");
}

TEST_F(ConversionPassTest, VostrelCTDReportsConductivityOutOfRangeTotals)
{
    UseRecorder(VostrelCTDnr, 1);
    WriteDad(std::vector<int>(10, 255));
    ASSERT_TRUE(Convert());
    EXPECT_TRUE(Rows("DAT").empty());
    EXPECT_TRUE(Contains(Text("OOR"), "\tConductivity OORS")) << Text("OOR");
}

TEST_F(ConversionPassTest, ErrorInsideTheConversionIsReportedAsAFailure)
{
    Core().MidImage = RegisterImage(20);
    WriteDad(Triples(1, 1, 2, 3));
    EXPECT_FALSE(Convert());
    ASSERT_FALSE(Messages.empty());
    EXPECT_EQ(Messages.back().Caption, QStringLiteral("Conversion Error"));
    EXPECT_EQ(Text("DAT"), "<missing>");
}

TEST_F(ConversionPassTest, ProgressIsClosedWhenTheConversionFails)
{
    struct TProgress : IConversionProgress {
        int Closed = 0;
        void ShowMeasurementCount(std::int32_t) override {}
        void Close() override { ++Closed; }
    } progress;
    WriteDad({});
    EXPECT_FALSE(ConvertData(Request(), oors, &progress));
    EXPECT_EQ(progress.Closed, 1);
}

} // namespace
} // namespace pelagon

namespace pelagon {
namespace {

struct TKindRowsCase {
    TLoggerType Type;
    std::uint8_t Firmware;
    std::vector<int> Values;
    std::size_t Rows;
};

// How many measurements a small download of each record layout gives.
TEST_F(ConversionPassTest, EachRecordLayoutGivesItsMeasurements)
{
    const std::vector<int> triple{0xD0, 0xE8, 0x37};
    const auto times = [](const std::vector<int> &v, int n) {
        std::vector<int> out;
        for (int i = 0; i < n; ++i)
            out.insert(out.end(), v.begin(), v.end());
        return out;
    };
    const TKindRowsCase cases[] = {
        // Two temperatures per triple.
        {TesselHulmaRFNr, 1, times(triple, 2), 4},
        {TesselIrvaRFnr, 1, times(triple, 1), 2},
        // Three triples, two measurements; a fourth triple alone is no record.
        {TesselCTDNr, 1, times(triple, 4), 2},
        {VostrelQVnr, 1, times(triple, 3), 2},
        {VostrelQVnr, 2, times(triple, 3), 2},
        {VostrelJXnr, 1, times(triple, 3), 2},
        // A sextet per measurement.
        {VostrelTDNr, 1, times(triple, 4), 2},
        // A triple first, quints after it.
        {TesselBirdNr, 1, {0xD0, 0xE8, 0x37, 0xD0, 0xE8, 0x37, 0, 0}, 2},
        // One triple, one measurement.
        {TesselSarvoNr, 1, times(triple, 3), 3},
        {TesselZervaNr, 1, times(triple, 3), 3},
    };
    for (const TKindRowsCase &c : cases) {
        UseRecorder(c.Type, c.Firmware);
        WriteDad(c.Values);
        ASSERT_TRUE(Convert()) << int(c.Type) << (Messages.empty() ? "" : Messages.back().Text.toStdString());
        EXPECT_EQ(Conversion().Totals.Measurements, static_cast<std::int32_t>(c.Rows)) << int(c.Type);
    }
}

// The header of a sound recorder's .SSD names the measurement sequence as the
// names of the result files begin with it: the sequence number.
TEST_F(ConversionPassTest, SoundFileHeaderNamesTheSequenceOfTheResultFiles)
{
    UseRecorder(TesselKovraNr, 1);
    Core().CurrentLogger.SeqNumber = 12;
    Core().MidImage[66] = 0x08; // interval 1 active,
    Core().MidImage[68] = 1;    // a sound recording with every measurement
    // The first measurement without sound, then an echo recording.
    Values values = Triple(2000, 1000);
    values.push_back(201);
    values.insert(values.end(), 400, 1);
    WriteDad(values);
    ASSERT_TRUE(Convert()) << (Messages.empty() ? "" : Messages.back().Text.toStdString());

    const QDir folder(dir.filePath(QStringLiteral("12/SSD")));
    const QStringList sound = folder.entryList({QStringLiteral("*.SSD")}, QDir::Files);
    ASSERT_EQ(sound, QStringList{QStringLiteral("2_R.SSD")});
    QFile file(folder.filePath(sound[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GT(lines.size(), 4);
    EXPECT_EQ(lines[2], "#M2\tRecorder number:\tR\r");
    EXPECT_EQ(lines[3], "#M3\tMeasurement sequence:\t12\r");
    EXPECT_EQ(lines[4], "#M4\tMeasurement Number:\t2\r");
}

} // namespace
} // namespace pelagon

namespace pelagon {
namespace {

// The conductivity variant's salinity is the water's at the record's own
// temperature; the correction temperature, here limited to the calibration
// range of -2..30 °C, only compensates the count. At 15 °C standard seawater
// (42.914 mS/cm) is 35; at -3.75 °C 30 mS/cm is 41.200 (38.788 at the
// limit's -2 °C).
TEST_F(ConversionPassTest, TheConductivityVariantsSalinityIsAtTheRecordsTemperature)
{
    UseRecorder(TesselCTDNr, 1);
    Core().CurrentLogger.VariantFlag = true;
    Core().ModelNameSuffixIndex = 3;
    Core().SalinityUnits = {0, 3};
    RegisterImage &mid = Core().MidImage;
    Put(mid, RecorderTypes[TesselCTDNr].CalibOffset1, {-5, 0.01L, 0, 0, 0, 0}); // T = 0.01 x count - 5
    // Conductivity 30.000 mS/cm at the count 1000, 42.914 at 3000.
    Put(mid, 320, {23.543L, 0.006457L, 0, 0, 0, 0});
    // No compensation of the count: the reference point's count alone.
    Put(mid, 380, {1000, 0, 0, 0, 0, 0});
    Core().RidImage = mid;
    ResetRidDecoding();
    RidDecoding().Temperature.EngAtLow = -2;
    RidDecoding().Temperature.EngAtHigh = 30;
    Core().LimitTempCorrOTCR = true;
    WriteDad(Join({Triple(2000, 3000), Triple(125, 1000)}));
    ASSERT_TRUE(Convert());
    EXPECT_EQ(Rows("DAT"), (Lines{"1\t01.02.24\t10:00:00\t15.000\t35.000", "2\t01.02.24\t10:01:00\t-3.750\t41.200"}));
    ResetRidDecoding();
}

} // namespace
} // namespace pelagon
