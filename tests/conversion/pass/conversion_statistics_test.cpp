/*
 * Checks the statistics block at the end of the conversion report, and the per-pass counter lines,
 * against a real conversion of small downloads. StatisticsBlock cuts the report from its heading
 * line on. ExpectLines then compares that block line by line with the expected text. Percent
 * builds the memory-used field that the expected rows splice in. Each test writes a download,
 * converts it through the fixture, and only then builds a ConversionReport, so the report reflects
 * the state that conversion left in Core().
 */
#include "conversion_pass_fixture.h"

#include "conversion/report/conversion_report.h"
#include "core/model/memory_capacity.h"
#include "core/images/rid_ranges.h"
#include "core/results/channel_statistics.h"

#include <QStringList>

namespace pelagon {
namespace {

// The statistics block at the end of the conversion report: from the line
// "\t    Statistical Data" on.
QStringList StatisticsBlock(const QStringList &report)
{
    // indexOf gives -1 when the heading is absent. The empty list then fails ExpectLines on its
    // size check, instead of slicing from a bogus index.
    const qsizetype at = report.indexOf(QStringLiteral("\t    Statistical Data"));
    return at < 0 ? QStringList{} : report.mid(at);
}

void ExpectLines(const QStringList &lines, const QStringList &expected)
{
    // The size is asserted before the loop so that expected[i] is never read past its end. The
    // failure message prints the whole actual block.
    ASSERT_EQ(lines.size(), expected.size()) << lines.join(u'\n').toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].toStdString(), expected[i].toStdString()) << "line " << i;
}

QString Percent(int countAndHalf)
{
    // The field is the byte count as a share of the memory size: bytes * 100 / GetMemoryBytes(),
    // right-aligned in 10 characters with 2 decimals. These downloads use 3 bytes, matching the
    // Bytes used column.
    return QStringLiteral("%1").arg(countAndHalf * 100.0 / GetMemoryBytes(), 10, 'f', 2);
}

TEST_F(ConversionPassTest, TheReportNamesEveryConvertedChannelAsItsDataFileDoes)
{
    // Temperatures 1000 and 2000 (10 and 20 °C), pressures 500 and 1500 (5 and 15 bar).
    WriteDad({0xE8, 0xF4, 0x13, 0xD0, 0xDC, 0x57});
    ASSERT_TRUE(Convert());

    const TChannelStatistics &statistics = Core().ChannelStatistics;
    // Short labels are padded with spaces to a fixed 20 characters, so the comparison includes the
    // trailing blanks.
    EXPECT_EQ(statistics.ShortLabels[0].toStdString(), "Temp(°C)            ");
    EXPECT_EQ(statistics.ShortLabels[1].toStdString(), "Press(Bar)          ");
    // A channel beyond the two converted ones carries a blank long label.
    EXPECT_TRUE(statistics.LongLabels[2].trimmed().isEmpty());

    const QStringList report = ConversionReport(Path("CIT"), {}, {}).Lines();
    ExpectLines(StatisticsBlock(report),
                {
                    "\t    Statistical Data",
                    "\t----------------------------",
                    "",
                    "\tUnit value statistics",
                    "\tParameter             Nr.Meas.       Mem.used(%)      Min        Max    Average     Middle",
                    "\t" + QString(90, u'-'),
                    "\tTemperature(°C)              2   " + Percent(3) +
                        "          10.0       20.0       15.0       15.0",
                    "\tPressure(Bar)                2   " + Percent(3) +
                        "           5.0       15.0       10.0       10.0",
                    "",
                    "\tDecimal value statistics",
                    "\tParameter             Nr.Points      Bytes used       Min        Max    Average     Middle",
                    "\t" + QString(90, u'-'),
                    "\tTemperature(°C)              2            3          1000       2000       1500       1500",
                    "\tPressure(Bar)                2            3           500       1500       1000       1000",
                });
}

TEST_F(ConversionPassTest, ATemperatureOnlyVariantReportsOneChannel)
{
    // The variant flag together with suffix index 1 makes this recorder a temperature-only model,
    // so only one channel row appears per table.
    Core().CurrentLogger.VariantFlag = true;
    Core().ModelNameSuffixIndex = 1;
    // Two temperatures, 1000 and 2000.
    WriteDad({0xE8, 0xD0, 0x73});
    ASSERT_TRUE(Convert());

    const QStringList block = StatisticsBlock(ConversionReport(Path("CIT"), {}, {}).Lines());
    // Twelve lines: heading, rule, blank, then the unit table (title, header, rule, one row), a
    // blank, then the decimal table (title, header, rule, one row). Indices 6 and 11 are therefore
    // the two channel rows.
    ASSERT_EQ(block.size(), 12);
    EXPECT_EQ(block[6].toStdString(), ("\tTemperature(°C)              2   " + Percent(3) +
                                       "          10.0       20.0       15.0       15.0")
                                          .toStdString());
    EXPECT_EQ(block[11].toStdString(),
              "\tTemperature(°C)              2            3          1000       2000       1500       1500");
}

// The report's counters of one pass: the temperature and pressure counts
// outside the information image's limits (50..4050) taken by their linear
// estimates, and the correction temperatures limited to the calibration
// range, 0 to 30 °C.
class PassCountersTest : public ConversionPassTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, so these settings land on a freshly prepared core.
        ConversionPassTest::SetUp();
        // Clears RID decoding left by earlier tests before the calibration high end is set to 30
        // °C.
        ResetRidDecoding();
        Core().CalibrationRangesFoundInRid = true;
        RidDecoding().Temperature.EngAtHigh = 30;
        Core().LimitTempCorrOTCR = true;
    }
    void TearDown() override
    {
        // Resets the decoding again before the base teardown, so the 30 °C setting does not leak
        // into later tests.
        ResetRidDecoding();
        ConversionPassTest::TearDown();
    }

    // The counter lines of the report, one a line.
    std::string CounterLines() const
    {
        const QStringList lines = ConversionReport(Path("CIT"), {}, {}).Lines();
        // Keeps only the lines containing "Number of L", which are the three counter lines, in
        // report order.
        return lines.filter(QStringLiteral("Number of L")).join(u'\n').toStdString();
    }
};

TEST_F(PassCountersTest, EveryConversionCountsItsOwnPassOnly)
{
    // T 10 and P 10 (both estimated), T 3500 (35 °C, limited) with P 1000.
    WriteDad(Join({Triple(10, 10), Triple(3500, 1000)}));
    // Both estimations ticked for the next retrieval.
    Conversion().Recon.TemperatureEstimation = {false, true};
    Conversion().Recon.PressureEstimationAtRetrieve = true;
    const TConvertDataRequest request = Request();
    const std::string expected = "\tNumber of Linear Temperature Estimates: 1\n"
                                 "\tNumber of Linear Pressure Estimates: 1\n"
                                 "\tNumber of Limit Temp. Corrections: 1";
    // The same request is converted three times. Each report must still say 1, so the counters
    // start from zero every pass rather than adding up to 2 and 3.
    for (int run = 1; run <= 3; ++run) {
        ASSERT_TRUE(ConvertData(request, oors)) << "run " << run;
        EXPECT_EQ(CounterLines(), expected) << "run " << run;
    }
}

} // namespace
} // namespace pelagon
