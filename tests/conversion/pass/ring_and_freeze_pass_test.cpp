#include "conversion_pass_fixture.h"

#include <limits>

namespace pelagon {
namespace {

using Lines = std::vector<std::string>;

// Four temperature-and-pressure triples, temperature words 100..400.
std::vector<int> FourTriples()
{
    return {100, 0, 0, 200, 0, 0, 0x2C, 0, 1, 0x90, 0, 1};
}

class RingPassTest : public ConversionPassTest {
protected:
    void UseRing(int recycles, std::int32_t position)
    {
        UseRecorder(TesselSarvoRNr, 1);
        Core().MidImage[32] = static_cast<std::uint8_t>(recycles);
        Link().RingPosition = position;
    }
};

struct TRingCase {
    int Recycles;
    std::int32_t Position;
    Lines Dat;
};

TEST_F(RingPassTest, WrappedRingIsConvertedFromItsOldestMeasurement)
{
    const TRingCase cases[] = {
        // Not wrapped: the download as it is, from the sequence start.
        {0, 6,
         {"1\t01.02.24\t10:00:00\t1.000\t0.00", "2\t01.02.24\t10:01:00\t2.000\t0.00",
          "3\t01.02.24\t10:02:00\t3.000\t0.00", "4\t01.02.24\t10:03:00\t4.000\t0.00"}},
        // Wrapped once, writing at its third record: the first two records
        // are the newest, and the oldest the ring holds is measurement 3.
        {1, 6,
         {"1\t01.02.24\t10:02:00\t3.000\t0.00", "2\t01.02.24\t10:03:00\t4.000\t0.00",
          "3\t01.02.24\t10:04:00\t1.000\t0.00", "4\t01.02.24\t10:05:00\t2.000\t0.00"}},
        // Twice: a whole ring of 21738 measurements older; the oldest is
        // measurement 21741, 21740 minutes (15 days 2:20) after the first.
        {2, 6,
         {"1\t16.02.24\t12:20:00\t3.000\t0.00", "2\t16.02.24\t12:21:00\t4.000\t0.00",
          "3\t16.02.24\t12:22:00\t1.000\t0.00", "4\t16.02.24\t12:23:00\t2.000\t0.00"}},
    };
    for (const TRingCase &c : cases) {
        UseRing(c.Recycles, c.Position);
        WriteDad(FourTriples());
        ASSERT_TRUE(Convert()) << c.Recycles;
        EXPECT_EQ(Rows("DAT"), c.Dat) << c.Recycles;
        EXPECT_EQ(QFile::exists(Path("DAR")), c.Recycles > 0) << c.Recycles;
        QFile::remove(Path("DAR"));
    }
    EXPECT_TRUE(Messages.empty());
}

TEST_F(RingPassTest, AReconversionOfTheDownloadReadsTheRingInTimeOrder)
{
    UseRing(1, 6);
    WriteDad(FourTriples());
    TConvertDataRequest request = Request(true);
    request.SourceFileName = Path("DAD");
    Conversion().ReconAllData = true;
    ASSERT_TRUE(ConvertData(request, oors));
    // The reconversion's own start stamps the rows; the order is the ring's.
    const Lines dat = Rows("DAT");
    ASSERT_EQ(dat.size(), 4u);
    for (std::size_t i = 0; i < dat.size(); ++i) {
        const std::string value = std::string("\t") + "3412"[i] + ".000\t0.00";
        EXPECT_EQ(dat[i].substr(dat[i].size() - value.size()), value) << dat[i];
    }
    EXPECT_EQ(Text("DAR"), "44\r\n0\r\n1\r\n144\r\n0\r\n1\r\n100\r\n0\r\n0\r\n200\r\n0\r\n0\r\n");
}

TEST_F(RingPassTest, APositionBeyondTheDownloadEndsTheConversion)
{
    UseRing(1, 15);
    WriteDad(FourTriples());
    EXPECT_FALSE(Convert());
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, "The DAD file is inconsistent with\rno. of meas. Terminating conversion");
    EXPECT_FALSE(QFile::exists(Path("DAT")));
}

// The freeze variant of the Vostrel orvi straightens its raw count with the
// degree-2 polynomial at register 150 before the temperature polynomial.
class FreezePassTest : public ConversionPassTest {
protected:
    void UseOrvi(bool freeze)
    {
        UseRecorder(VostrelOrviNr, 17);
        Core().RidImage[1] = freeze ? 16 : 0;
        // x' = 100 + 2x, then 0.01 x'.
        Put(Core().MidImage, 150, {100, 2, 0});
        // Two temperature words of 1000 each.
        WriteDad({0xE8, 0xE8, 0x33});
    }
};

TEST_F(FreezePassTest, RawCountIsCorrectedBeforeTheTemperaturePolynomial)
{
    for (const bool freeze : {false, true}) {
        UseOrvi(freeze);
        ASSERT_TRUE(Convert());
        const std::string t = freeze ? "\t21.000" : "\t10.000";
        const Lines dat = Rows("DAT");
        ASSERT_EQ(dat.size(), 2u) << freeze;
        for (const std::string &row : dat)
            EXPECT_EQ(row.substr(row.size() - t.size()), t) << freeze << ": " << row;
    }
    EXPECT_TRUE(Messages.empty());
}

TEST_F(FreezePassTest, CorruptedCorrectionIsReportedAsTheTemperatureConstants)
{
    UseOrvi(true);
    Put(Core().MidImage, 150, {100, std::numeric_limits<long double>::quiet_NaN(), 0});
    ASSERT_TRUE(Convert());
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Caption, "Conversion Error");
    EXPECT_EQ(Messages[0].Text, "The temperature calibration constants in the MID file are corrupted"
                                "\rPlease use your RBD file to\rrestore the original constants");
    // The bad coefficient counts as 0: x' = 100.
    const std::string row = Rows("DAT")[0];
    EXPECT_EQ(row.substr(row.size() - 6), "\t1.000") << row;
}

} // namespace
} // namespace pelagon
