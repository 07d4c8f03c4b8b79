#include "conversion_pass_fixture.h"

namespace pelagon {
namespace {

using Lines = std::vector<std::string>;

// The logic recorders' blocks: a header byte whose bit b says that slot b
// of the block holds a record, then those records. Measurements at one
// minute from 01.02.24 10:00:00; temperature and pressure 0.01 x count.
class LogicPassTest : public ConversionPassTest {};

TEST_F(LogicPassTest, EmptySlotsKeepTheirNumbersAndTimes)
{
    UseRecorder(TesselLogicNr, 1);
    // Slots 0 and 2 of the first block, slot 0 of the second.
    WriteDad(Join({{0x05}, Triple(291, 1110), Triple(2000, 1000), {0x01}, Triple(300, 400)}));
    ASSERT_TRUE(Convert());
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Rows("DAT"), (Lines{"1\t01.02.24\t10:00:00\t2.910\t11.10", "3\t01.02.24\t10:02:00\t20.000\t10.00",
                                  "9\t01.02.24\t10:08:00\t3.000\t4.00"}));
    EXPECT_EQ(Rows("DAB"), (Lines{"1\t01.02.24\t10:00:00\t291\t1110", "3\t01.02.24\t10:02:00\t2000\t1000",
                                  "9\t01.02.24\t10:08:00\t300\t400"}));
    EXPECT_EQ(Conversion().Totals.Measurements, 9);
}

TEST_F(LogicPassTest, EchoFileHasOneLinePerBlockAfterItsHeader)
{
    UseRecorder(TesselLogicNr, 1);
    WriteDad(Join({{0x05}, Triple(1, 2), Triple(3, 4), {0x01}, Triple(5, 6)}));
    ASSERT_TRUE(Convert());
    // The header line: the flags, the measurement before the block and the
    // values read; the block's records follow on that line (measurement 1
    // with its own position first), and the next header ends it.
    EXPECT_EQ(Text("DAC"), "------------  1  -----------------------------------\r\n"
                           "\r\n"
                           "\t      5\t    0       1\t    1       4          1   2   0      3   4   0\r\n"
                           "\t      1\t    8       8      5   6   0");
}

TEST_F(LogicPassTest, DownloadEndingAfterARecordTakesNoFurtherEmptySlots)
{
    UseRecorder(TesselLogicNr, 1);
    WriteDad(Join({{0x01}, Triple(2000, 1000)}));
    ASSERT_TRUE(Convert());
    EXPECT_EQ(Rows("DAT"), (Lines{"1\t01.02.24\t10:00:00\t20.000\t10.00"}));
    EXPECT_EQ(Conversion().Totals.Measurements, 1);
}

TEST_F(LogicPassTest, AFullBlockIsEightMeasurements)
{
    UseRecorder(TesselLogicNr, 1);
    Values values{0xFF};
    for (int i = 1; i <= 8; ++i)
        values = Join({values, Triple(100 * i, 0)});
    values = Join({values, {0x80}, Triple(900, 0)});
    WriteDad(values);
    ASSERT_TRUE(Convert());
    const Lines dat = Rows("DAT");
    ASSERT_EQ(dat.size(), 9u);
    EXPECT_EQ(dat[7], "8\t01.02.24\t10:07:00\t8.000\t0.00");
    // Bit 7 of the second block: its last slot.
    EXPECT_EQ(dat[8], "16\t01.02.24\t10:15:00\t9.000\t0.00");
}

TEST_F(LogicPassTest, PitchAndRollRecordsLieInTheirSlots)
{
    UseRecorder(TesselLogicPRNr, 1);
    // Slot 1 only: temperature and pressure, then the two angle words.
    WriteDad(Join({{0x02}, Triple(2000, 1000), Triple(1500, 2500)}));
    ASSERT_TRUE(Convert());
    EXPECT_EQ(Rows("DAB"), (Lines{"2\t01.02.24\t10:01:00\t2000\t1000\t1500\t2500"}));
    EXPECT_EQ(Conversion().Totals.Measurements, 2);
}

TEST_F(LogicPassTest, CTDRecordSpansTwoSlotsAndComesBackToItsFirstNumber)
{
    UseRecorder(TesselLogicCTDNr, 1);
    // Slot 0: the first sample's temperature and pressure; slot 1 kept
    // nothing; slot 2: the second sample's, then the two conductivity
    // counts (32 and 16, nibbles the other way round).
    WriteDad(Join({{0x05}, Triple(2000, 1000), Triple(1500, 500), {0x10, 0x20, 0x00}}));
    ASSERT_TRUE(Convert());
    EXPECT_EQ(Rows("DAB"), (Lines{"1\t01.02.24\t10:00:00\t2000\t1000\t32", "3\t01.02.24\t10:02:00\t1500\t500\t16"}));
    const Lines dat = Rows("DAT");
    ASSERT_EQ(dat.size(), 2u);
    EXPECT_EQ(dat[0].substr(0, 30), "1\t01.02.24\t10:00:00\t20.000\t10.");
    EXPECT_EQ(dat[1].substr(0, 29), "3\t01.02.24\t10:02:00\t15.000\t5.");
    EXPECT_EQ(Conversion().Totals.Measurements, 3);
}

TEST_F(LogicPassTest, ReconversionEndingAtACTDFirstSampleStillWritesIt)
{
    UseRecorder(TesselLogicCTDNr, 1);
    ConversionState &conversion = Conversion();
    conversion.ReconAllData = false;
    conversion.ReconFirstNr = 1;
    conversion.ReconLastNr = 1;
    WriteDad(Join({{0x03}, Triple(2000, 1000), Triple(1500, 500), {0x10, 0x20, 0x00}}));
    ASSERT_TRUE(Convert(true));
    const Lines dab = Rows("DAB");
    ASSERT_EQ(dab.size(), 1u);
    EXPECT_EQ(dab[0].substr(0, 2), "1\t");
    EXPECT_EQ(dab[0].substr(dab[0].size() - 13), "\t2000\t1000\t32");
}

TEST_F(LogicPassTest, CTDBlocksFollowEachOtherThroughTheSlotCounter)
{
    UseRecorder(TesselLogicCTDNr, 1);
    // The first block keeps slots 6 and 7, one record across them; the next
    // block opens after them with slots 0 and 1.
    WriteDad(Join({{0xC0}, Triple(100, 200), Triple(300, 400), {0, 0, 0}, {0x03}, Triple(500, 600),
                   Triple(700, 800), {0, 0, 0}}));
    ASSERT_TRUE(Convert());
    EXPECT_EQ(Rows("DAB"), (Lines{"7\t01.02.24\t10:06:00\t100\t200\t0", "8\t01.02.24\t10:07:00\t300\t400\t0",
                                  "9\t01.02.24\t10:08:00\t500\t600\t0", "10\t01.02.24\t10:09:00\t700\t800\t0"}));
}

} // namespace
} // namespace pelagon
