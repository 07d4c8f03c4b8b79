#include "conversion_pass_fixture.h"

#include "core/images/rid_ranges.h"
#include "core/model/type_families.h"

namespace pelagon {
namespace {

using Lines = std::vector<std::string>;

// Three 16-bit words, low byte first.
Values Sextet(int x, int y, int z)
{
    return {x & 0xFF, x >> 8, y & 0xFF, y >> 8, z & 0xFF, z >> 8};
}

// The interval flags byte of interval 1: active, with the primary or the
// secondary row.
constexpr int PrimaryInterval = 0x08;
constexpr int SecondaryInterval = 0x18;

// The angle axes of the recorders as the information image gave them: the
// 12-bit axes centred on 2000 with a span of 2000, the 16-bit acceleration
// axes on 30000 with a span of 20000. Angles with two decimals, compass
// sectors of 22.5°.
class TiltPassTest : public ConversionPassTest {
protected:
    void SetUp() override
    {
        ConversionPassTest::SetUp();
        ResetRidDecoding();
        Core().AngleUnits = {2, 2};
    }
    void TearDown() override
    {
        ResetRidDecoding();
        ConversionPassTest::TearDown();
    }

    void UseTiltRecorder(TLoggerType type, std::uint8_t firmware, int intervalFlags = 0)
    {
        UseRecorder(type, firmware);
        Core().MidImage[66] = static_cast<std::uint8_t>(intervalFlags);
        Core().RidImage = Core().MidImage;
        TRidDecoding &d = RidDecoding();
        const bool acceleration = TiltTypes[type];
        const TAxisMidpoint axis = acceleration ? TAxisMidpoint{20000, 40000, 20000, 30000}
                                                : TAxisMidpoint{1000, 3000, 2000, 2000};
        d.XMid = d.YMid = d.ZMid = axis;
        d.UMid = d.VMid = d.WMid = TAxisMidpoint{20000, 40000, 20000, 30000};
    }

    void WriteOld(const char *ext)
    {
        QFile file(Path(ext));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
};

// Kind 5 from firmware 4: the angle of each axis is 90° plus ArcSin of the
// centred count over half the range. Z comes from the first triple's word B,
// then Y and X from the second triple's A and B.
TEST_F(TiltPassTest, Vostrel3DFromFirmwareFourTakesItsAnglesFromTheRanges)
{
    UseTiltRecorder(Vostrel3DNr, 4);
    // T 2000 and Z 2000 (90°), then Y 1500 (60°) and X 2500 (120°).
    WriteDad(Join({Triple(2000, 2000), Triple(1500, 2500)}));
    ASSERT_TRUE(Convert()) << (Messages.empty() ? "" : Messages.back().Text.toStdString());
    EXPECT_EQ(Rows("DAB"), (Lines{"1\t01.02.24\t10:00:00\t2000\t2500\t1500\t2000"}));
    EXPECT_EQ(Rows("DAT"), (Lines{"1\t01.02.24\t10:00:00\t20.000\t120.00\t60.00\t90.00"}));
    const std::string oor = Text("OOR");
    EXPECT_TRUE(Contains(oor, "\tX-angle OORS\r\n")) << oor;
    EXPECT_TRUE(Contains(oor, "\tZ-angle OORS\r\n\tDV-OORS detected :  0\r\n\tDV-OORS corrected:  0\r\n"
                              "\tUV-OORS detected :  0\r\n"))
        << oor;
}

// Below firmware 4 each count is first compensated against the record's
// temperature with the axis's reference temperature, then goes through the
// angle polynomial.
TEST_F(TiltPassTest, Vostrel3DBeforeFirmwareFourCompensatesAgainstTheReferenceTemperature)
{
    UseTiltRecorder(Vostrel3DNr, 3);
    RegisterImage &mid = Core().MidImage;
    // X: 10 + 0.02 x count; its compensation 2 x T with the reference at
    // count 2500, i.e. 25 °C. Y: -5 + 0.01 x count, no compensation. Z:
    // the fixture's 0.01 x count.
    Put(mid, 270, {10, 0.02L, 0, 0, 0, 0});
    Put(mid, 450, {2500, 2, 0, 0, 0, 0});
    Put(mid, 210, {-5, 0.01L, 0, 0, 0, 0});
    Put(mid, 390, {0, 0, 0, 0, 0, 0});
    Core().RidImage = mid;
    WriteDad(Join({Triple(2000, 2000), Triple(1500, 2500)}));
    ASSERT_TRUE(Convert()) << (Messages.empty() ? "" : Messages.back().Text.toStdString());
    // X: 2500 + 2 x 25 - 2 x 20 = 2510 -> 60.20.
    EXPECT_EQ(Rows("DAT"), (Lines{"1\t01.02.24\t10:00:00\t20.000\t60.20\t10.00\t20.00"}));
    EXPECT_EQ(Rows("DAB"), (Lines{"1\t01.02.24\t10:00:00\t2000\t2500\t1500\t2000"}));
}

// The angle offsets follow the road of the conversion: a reconversion the
// dialog's switch, a retrieval its "use at next data retrieval" tick as it
// is when the retrieval starts, which the connect's reading of the
// settings file does not fix.
TEST_F(TiltPassTest, TheAngleOffsetsFollowTheRoadOfTheConversion)
{
    UseTiltRecorder(Vostrel3DNr, 4);
    Conversion().Recon.ReconStartDate = EncodeDate(2024, 2, 1);
    Conversion().Recon.ReconStartTime = EncodeTime(10, 0, 0, 0);
    // X 120°, Y 60°, Z 90° without offsets.
    WriteDad(Join({Triple(2000, 2000), Triple(1500, 2500)}));
    TAngleSettings &angles = Conversion().Angles;
    angles.Offset = {1, 2, 3};
    angles.AngleOffsetOn = true;
    const std::string plain = "1\t01.02.24\t10:00:00\t20.000\t120.00\t60.00\t90.00";
    const std::string offset = "1\t01.02.24\t10:00:00\t20.000\t121.00\t62.00\t93.00";
    struct Case {
        bool Reconversion;
        bool AtRetrieval;
        const std::string &Row;
    };
    for (const Case &c : {Case{true, false, offset}, Case{false, false, plain}, Case{false, true, offset},
                          Case{true, true, offset}}) {
        Conversion().Recon.TiltOffsetAtRetrieve = c.AtRetrieval;
        ASSERT_TRUE(Convert(c.Reconversion));
        EXPECT_EQ(Rows("DAT"), (Lines{c.Row})) << c.Reconversion << " " << c.AtRetrieval;
    }
}

struct TTwoAxisCase {
    const char *Name;
    TLoggerType Type;
    std::uint8_t Firmware;
    int IntervalFlags;
    Values Dad;
    Lines Dat;
    Lines Dab;
};

// Kinds 6 and 7: a full record is T and P, then the X and Y words; after the
// first record the secondary row asks for X and Y alone, the primary row for
// T and P alone.
TEST_F(TiltPassTest, PitchRollAndCompassRecordsInEachForm)
{
    const Values full = Join({Triple(2000, 1000), Triple(2500, 1500)});
    const TTwoAxisCase cases[] = {
        {"pitch and roll, angle-only second record", TesselPRNr, 1, SecondaryInterval,
         Join({full, Triple(2000, 3000)}),
         {"1\t01.02.24\t10:00:00\t20.000\t10.00\t-30.00\t30.00", "2\t01.02.24\t10:01:00\t____\t____\t0.00\t-90.00"},
         {"1\t01.02.24\t10:00:00\t2000\t1000\t2500\t1500", "2\t01.02.24\t10:01:00\t____\t____\t2000\t3000"}},
        {"pitch and roll, temperature-and-pressure second record", TesselPRNr, 1, PrimaryInterval,
         Join({full, Triple(1000, 500)}),
         {"1\t01.02.24\t10:00:00\t20.000\t10.00\t-30.00\t30.00", "2\t01.02.24\t10:01:00\t10.000\t5.00\t____\t____"},
         {"1\t01.02.24\t10:00:00\t2000\t1000\t2500\t1500", "2\t01.02.24\t10:01:00\t1000\t500\t____\t____"}},
        // Headings: (500, 500) -> 315, (500, -500) -> 45.
        {"compass, angle-only second record", TesselCompassNr, 2, SecondaryInterval,
         Join({Triple(2000, 1000), Triple(2500, 2500), Triple(2500, 1500)}),
         {"1\t01.02.24\t10:00:00\t20.000\t10.00\t315\t315", "2\t01.02.24\t10:01:00\t____\t____\t45\t45"},
         {"1\t01.02.24\t10:00:00\t2000\t1000\t2500\t2500", "2\t01.02.24\t10:01:00\t____\t____\t2500\t1500"}},
    };
    for (const TTwoAxisCase &c : cases) {
        UseTiltRecorder(c.Type, c.Firmware, c.IntervalFlags);
        WriteDad(c.Dad);
        ASSERT_TRUE(Convert()) << c.Name;
        EXPECT_EQ(Rows("DAT"), c.Dat) << c.Name;
        EXPECT_EQ(Rows("DAB"), c.Dab) << c.Name;
    }
}

TEST_F(TiltPassTest, AngleSummaryCountsTheFamilysOwnFindings)
{
    // -30° (first record) and -90° (second) are below the 0..180 limits.
    UseTiltRecorder(TesselPRNr, 1, SecondaryInterval);
    WriteDad(Join({Triple(2000, 1000), Triple(2500, 1500), Triple(2000, 3000)}));
    ASSERT_TRUE(Convert());
    const std::string oor = Text("OOR");
    for (const char *axis : {"X", "Y"})
        EXPECT_TRUE(Contains(oor, std::string("\t") + axis
                                      + "-angle OORS\r\n\tDV-OORS detected :  0\r\n\tDV-OORS corrected:  0\r\n"
                                        "\tUV-OORS detected :  1\r\n"))
            << axis << "\n" << oor;
    EXPECT_FALSE(Contains(oor, "Z-angle")) << oor;
    EXPECT_EQ(oors.Angle[0].UV.Detected, 1);

    // The compass reports its two axes without unit-value lines.
    UseTiltRecorder(TesselCompassNr, 2);
    WriteDad(Join({Triple(2000, 1000), Triple(2500, 2500)}));
    ASSERT_TRUE(Convert());
    EXPECT_TRUE(Contains(Text("OOR"), "\tX-angle OORS\r\n\tDV-OORS detected :  0\r\n\tDV-OORS corrected:  0\r\n"
                                      "\tY-angle OORS\r\n"))
        << Text("OOR");
}

struct TTiltFormCase {
    const char *Name;
    int IntervalFlags;
    Values Second;
    std::string Dat;
    std::string Dab;
    std::size_t AccelerationRows;
};

// Kind 9: the first record is whole (T and P, then the X, Y, Z acceleration
// words); the interval switches make later ones angle-only or T and P only.
TEST_F(TiltPassTest, TiltRecordsInTheirThreeForms)
{
    // g = (0, 0, 1): 0°, 0°, 90°; |g| = 1 g = 9.82 m/s².
    const Values full = Join({Triple(2000, 1000), Sextet(30000, 30000, 40000)});
    const TTiltFormCase cases[] = {
        // g = (1, 0, 0): X -90°.
        {"angle only", SecondaryInterval, Sextet(40000, 30000, 30000),
         "2\t01.02.24\t10:01:00\t____\t____\t-90.00\t0.00\t0.00",
         "2\t01.02.24\t10:01:00\t____\t____\t40000\t30000\t30000", 2},
        {"temperature and pressure only", PrimaryInterval, Triple(1000, 500),
         "2\t01.02.24\t10:01:00\t10.000\t5.00\t____\t____\t____", "2\t01.02.24\t10:01:00\t1000\t500\t____\t____\t____",
         1},
        {"whole", 0, full, "2\t01.02.24\t10:01:00\t20.000\t10.00\t0.00\t0.00\t90.00",
         "2\t01.02.24\t10:01:00\t2000\t1000\t30000\t30000\t40000", 2},
    };
    for (const TTiltFormCase &c : cases) {
        UseTiltRecorder(TesselTiltNr, 1, c.IntervalFlags);
        WriteDad(Join({full, c.Second}));
        ASSERT_TRUE(Convert()) << c.Name << (Messages.empty() ? "" : Messages.back().Text.toStdString());
        EXPECT_EQ(Rows("DAT"), (Lines{"1\t01.02.24\t10:00:00\t20.000\t10.00\t0.00\t0.00\t90.00", c.Dat})) << c.Name;
        EXPECT_EQ(Rows("DAB"), (Lines{"1\t01.02.24\t10:00:00\t2000\t1000\t30000\t30000\t40000", c.Dab})) << c.Name;
        const Lines tnr = Rows("TNR");
        ASSERT_EQ(tnr.size(), c.AccelerationRows) << c.Name;
        EXPECT_EQ(tnr[0], "1\t01.02.24\t10:00:00\t1000\t10000\t0\t0\t1000\t0\t0\t10000") << c.Name;
        EXPECT_EQ(Rows("ACC")[0], "1\t01.02.24\t10:00:00\t9.82\t0.00\t0.00\t9.82") << c.Name;
        EXPECT_EQ(Rows("A90").size(), c.AccelerationRows) << c.Name;
        EXPECT_EQ(Text("MNR"), "<missing>") << c.Name;
    }
}

// A record cut off by the end of the download is abandoned; the complete
// ones stand and the conversion completes.
TEST_F(TiltPassTest, RecordCutOffByTheEndKeepsTheCompleteOnes)
{
    UseTiltRecorder(TesselTiltNr, 1);
    const Values full = Join({Triple(2000, 1000), Sextet(30000, 30000, 40000)});
    WriteDad(Join({full, Triple(2000, 1000), {48, 117, 48}}));
    ASSERT_TRUE(Convert());
    EXPECT_EQ(Rows("DAT").size(), 1u);
    EXPECT_EQ(Rows("A90").size(), 1u);
    EXPECT_EQ(Conversion().Totals.Measurements, 1);
}

// From firmware 5 an interval with the burst flag makes each angle record
// the first of five samples in its second; the four after it carry their
// place in the second in the time.
TEST_F(TiltPassTest, BurstAddsFourSubSecondSamplesAfterTheRecord)
{
    UseTiltRecorder(TesselTiltNr, 5, SecondaryInterval | 0x40);
    const Values sample = Sextet(30000, 30000, 40000);
    WriteDad(Join({Triple(2000, 1000), sample, sample, sample, sample, sample, sample}));
    ASSERT_TRUE(Convert()) << (Messages.empty() ? "" : Messages.back().Text.toStdString());
    const Lines dat = Rows("DAT");
    ASSERT_EQ(dat.size(), 6u);
    for (std::size_t i = 2; i < 6; ++i) {
        const std::string suffix = "." + std::to_string((i - 1) * 200) + "\t____\t____\t0.00\t0.00\t90.00";
        EXPECT_TRUE(Contains(dat[i], suffix)) << dat[i];
    }
    EXPECT_EQ(Rows("TNR").size(), 6u);
    EXPECT_EQ(Rows("A90").size(), 6u);
}

struct TFamilyFilesCase {
    TLoggerType Type;
    Values Field; // the record's magnetic words
    std::vector<const char *> Written;
    std::vector<const char *> Missing;
};

// Each tilt type gets its files with their headers and one row per record
// in each: the compass tilt recorder reads two field words, the magnetic
// ones three; the geomagnetic recorder always has the .BMD and, with its
// switch on, the .BAD.
TEST_F(TiltPassTest, EachMagneticTypeWritesItsFamilyFiles)
{
    const TFamilyFilesCase cases[] = {
        {TesselCompTiltNr, {0, 0, 0, 0}, {"TNR", "ACC", "MNR", "MHN", "MAG", "A90"}, {"BMD", "BAD"}},
        {TesselMagneticNr, Sextet(0, 0, 0), {"TNR", "ACC", "MNR", "MHN", "MAG", "A90"}, {"BMD", "BAD"}},
        {TesselGeoMagNr, Sextet(0, 0, 0), {"TNR", "ACC", "MNR", "MHN", "MAG", "BMD", "BAD", "A90"}, {}},
    };
    for (const TFamilyFilesCase &c : cases) {
        UseTiltRecorder(c.Type, 5);
        for (const char *ext : c.Missing)
            QFile::remove(Path(ext));
        WriteDad(Join({Triple(2000, 1000), Sextet(30000, 30000, 40000), c.Field}));
        ASSERT_TRUE(Convert()) << int(c.Type) << (Messages.empty() ? "" : Messages.back().Text.toStdString());
        EXPECT_EQ(Rows("DAT").size(), 1u) << int(c.Type);
        for (const char *ext : c.Written)
            EXPECT_EQ(Rows(ext).size(), 1u) << int(c.Type) << ext;
        for (const char *ext : c.Missing)
            EXPECT_EQ(Text(ext), "<missing>") << int(c.Type) << ext;
    }
    EXPECT_TRUE(Text("TNR").starts_with("#B\t")) << Text("TNR");
    EXPECT_TRUE(Contains(Text("BMD"), "#30\tTrend Type Number:\t22")) << Text("BMD");
    EXPECT_TRUE(Contains(Text("MAG"), "#30\tTrend Type Number:\t9")) << Text("MAG");
}

// A conversion that fails after the tilt files were begun replaces none of
// the older files and leaves no new one.
TEST_F(TiltPassTest, FailedConversionLeavesNoTiltFileBehind)
{
    UseTiltRecorder(TesselGeoMagNr, 5);
    for (const char *ext : {"TNR", "A90", "BMD"})
        WriteOld(ext);
    // One whole record, then a line that is no value inside the next.
    WriteDadText("208\r\n232\r\n55\r\n48\r\n117\r\n48\r\n117\r\n64\r\n156\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"
                 "208\r\n232\r\n55\r\n48\r\nx\r\n");
    EXPECT_FALSE(Convert());
    for (const char *ext : {"TNR", "A90", "BMD"})
        EXPECT_EQ(Text(ext), "old") << ext;
    for (const char *ext : {"DAT", "ACC", "MNR", "MHN", "MAG", "BAD"})
        EXPECT_EQ(Text(ext), "<missing>") << ext;
}

// The geomagnetic recorder's regulation constants are needed for its field
// values: constants that do not read stop the conversion before any file.
TEST_F(TiltPassTest, UnreadableRegulationConstantsStopBeforeAnyFile)
{
    UseTiltRecorder(TesselGeoMagNr, 5);
    // A NaN in the first regulation set.
    RegisterImage &mid = Core().MidImage;
    for (RegisterImage::Register r = 360; r < 370; ++r)
        mid[r] = 0xFF;
    Core().RidImage = mid;
    WriteDad(Join({Triple(2000, 1000), Sextet(30000, 30000, 40000), Sextet(0, 0, 0)}));
    EXPECT_FALSE(Convert());
    ASSERT_FALSE(Messages.empty());
    EXPECT_EQ(Messages[0].Text, QStringLiteral("The calibration constants in the sequence file\rare erronous."));
    EXPECT_EQ(Messages[0].Caption, QStringLiteral("Conversion Error"));
    EXPECT_EQ(Text("DAT"), "<missing>");
    EXPECT_EQ(Text("TNR"), "<missing>");
}

} // namespace
} // namespace pelagon
