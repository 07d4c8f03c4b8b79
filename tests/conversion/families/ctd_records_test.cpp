/*
 * Tests the CTD record helpers by calling each one directly with fixed inputs and comparing
 * against expected values worked out by hand. The inputs cover option bytes decoded into seven
 * flags per recorder type and firmware, and interval option rows filled from the image picked by
 * the calibration source. They also cover splitting conductivity counts, assembling the five CTD
 * words from little-endian byte pairs, and measurement numbering across the phases of a record.
 * The last test reads eight-word records into a DAB and a DAT table until the data ends. Only the
 * image test needs the FreshConversion fixture, which supplies the shared core and conversion
 * state; the other tests stand alone.
 */
#include "conversion/families/ctd_records.h"

#include "conversion/readers/download_readers.h"
#include "conversion_fixture.h"
#include "core/results/data_table.h"

#include <string>
#include <vector>

namespace pelagon {
namespace {

using Flags = std::array<bool, 7>;

// The same option byte gives different flags depending on recorder type and firmware. For example,
// 0x80 sets the blink flag on Hulma firmware 18 but nothing on firmware 17. On the Tilt, 0x60
// gives the filter and tilt-burst flags only from firmware 5. The CTD gives no flag even for 0xFF.
TEST(IntervalOptions, OptionBytesGiveTheFlagsOfTheirRecorder)
{
    const struct {
        TLoggerType Type;
        std::uint8_t Firmware;
        std::uint8_t Option;
        Flags Expected; // heart, RF, blink, filter, burst (10 Hz), 15 Hz, tilt burst (5 Hz)
    } cases[] = {
        {VostrelTDNr, 1, 0x30, {0, 0, 0, 0, 0, 1, 0}},
        {VostrelTDNr, 1, 0x10, {0, 0, 0, 0, 0, 0, 1}},
        {VostrelTDNr, 1, 0x20, {0, 0, 0, 0, 1, 0, 0}},
        {VostrelTDNr, 1, 0x80, {0, 0, 1, 0, 0, 0, 0}},
        {TesselHeartNr, 1, 0x10, {1, 0, 0, 0, 0, 0, 0}},
        {TesselHeartRFnr, 1, 0x30, {1, 1, 0, 0, 0, 0, 0}},
        {TesselHeartNr, 1, 0x20, {0, 0, 0, 0, 0, 0, 0}}, // RF only on the RF variant
        {TesselHulmaNr, 17, 0x80, {0, 0, 0, 0, 0, 0, 0}},
        {TesselHulmaNr, 18, 0x80, {0, 0, 1, 0, 0, 0, 0}},
        {TesselCTDNr, 200, 0xFF, {0, 0, 0, 0, 0, 0, 0}},  // no options at all
        {TesselTiltNr, 4, 0x60, {0, 0, 0, 0, 0, 0, 0}},
        {TesselTiltNr, 5, 0x60, {0, 0, 0, 1, 0, 0, 1}},
        {TesselMagneticNr, 5, 0x20, {0, 0, 0, 1, 0, 0, 0}},
        {TesselZervaNr, 13, 0x20, {0, 0, 0, 0, 0, 0, 0}},
        {TesselZervaNr, 14, 0x20, {0, 0, 0, 0, 1, 0, 0}},
    };
    // The message prints the three inputs, because a failing flag array alone does not show which
    // case it came from.
    for (const auto &c : cases)
        EXPECT_EQ(IntervalOptionFlags(c.Type, c.Firmware, c.Option), c.Expected)
            << int(c.Type) << " " << int(c.Firmware) << " " << int(c.Option);
}

class IntervalOptionImages : public FreshConversion {};

// Each row's option byte sits at offset 66 plus 7 per row, so row 6 is at 66 + 42. Calibration
// source 0 makes the decoder read MidImage, and source 1 makes it read RidImage.
TEST_F(IntervalOptionImages, RowsAreReadFromTheCalibrationSourcesImage)
{
    CoreState &core = Core();
    core.CurrentLogger.Model = VostrelTDNr;
    core.MidImage.resize(200);
    core.RidImage.resize(200);
    core.MidImage[66] = 0x30;
    core.MidImage[66 + 7 * 6] = 0x10;
    core.RidImage[66 + 7] = 0x20;
    // Pre-filling row 3 lets the later all-false check show that decoding rewrites rows whose byte
    // is zero, not only rows with bits set.
    Conversion().IntervalOptions[3].fill(true); // left over from an earlier pass

    DecodeIntervalOptions();
    const auto &rows = Conversion().IntervalOptions;
    EXPECT_EQ(rows[0], (Flags{0, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(rows[3], Flags{});
    EXPECT_EQ(rows[6], (Flags{0, 0, 0, 0, 0, 0, 1}));

    // With source 1, only row 1 of RidImage holds a byte (0x20, the 10 Hz burst). The flags row 0
    // took from MidImage are therefore cleared.
    core.CalibrationSource = 1;
    DecodeIntervalOptions();
    EXPECT_EQ(rows[0], Flags{});
    EXPECT_EQ(rows[1], (Flags{0, 0, 0, 0, 1, 0, 0}));
}

// The cases show that the second word is C less 9118, and the first is A less that difference,
// each rounded. For example, C 9218 moves 100 from the first word to the second (19900, 100). C
// 9000 makes the second word -118 and the first 5118. The fractional case gives 100.4 - 0.6 =
// 99.8, which rounds to 100, and 0.6, which rounds to 1.
TEST(CTDWords, ConductivityCountsAreSplitForTheTrendRow)
{
    const struct {
        long double A, C;
        std::int64_t First, Second;
    } cases[] = {{20000, 9118, 20000, 0}, {20000, 9218, 19900, 100}, {5000, 9000, 5118, -118}, {100.4L, 9118.6L, 100, 1}};
    for (const auto &c : cases) {
        const auto [first, second] = SplitConductivityWords(c.A, c.C);
        EXPECT_EQ(first, c.First);
        EXPECT_EQ(second, c.Second);
    }
}

TEST(CTDWords, WordsFromBytePairsAboveTheirZeroReadings)
{
    // Words 0x0102, 0x8010, 0x8020, 0x8030, 0x8040, low byte first.
    const std::uint8_t bytes[10] = {0x02, 0x01, 0x10, 0x80, 0x20, 0x80, 0x30, 0x80, 0x40, 0x80};
    const std::array<std::uint16_t, 5> raw{0x0102, 0x8010, 0x8020, 0x8030, 0x8040};
    // With the raw flag set, the five words come back exactly as assembled, with no sign toggle
    // and no zero subtracted.
    EXPECT_EQ(AssembleCTDWords(bytes, false, true, 5, 7), raw);
    // The sign bit toggled, less zero A (5) for T and P, zero B (7) for the conductivities.
    const std::array<std::uint16_t, 5> above{0x0102, 0x10 - 5, 0x20 - 7, 0x30 - 7, 0x40 - 5};
    EXPECT_EQ(AssembleCTDWords(bytes, false, false, 5, 7), above);
    // The second flag zeroes the fifth word while the other four keep their offsets.
    const std::array<std::uint16_t, 5> noPressure{0x0102, 0x10 - 5, 0x20 - 7, 0x30 - 7, 0};
    EXPECT_EQ(AssembleCTDWords(bytes, true, false, 5, 7), noPressure);
}

// In the Logic CTD, phase 1 steps the time and advances MeasNr, and phase 2 advances MeasNr
// without stepping. Phase 3 goes back to the phase-1 first number (11) and sets
// ReusesPhaseOneTime, and its second sample then continues from the highest number reached (14).
// Cycle rises on phases 1 and 3 but not on phase 2.
TEST(CTDNumbering, LogicCTDPhaseThreeNumbersItsFirstSampleAgain)
{
    TCTDNumbering n;
    n.MeasNr = 10;
    const struct {
        std::uint8_t Phase;
        std::int32_t First, Second;
        bool StepsTime, Reuses;
        int Cycle;
    } records[] = {
        {1, 11, 12, true, false, 1},
        {2, 12, 13, false, false, 1},
        {3, 11, 14, false, true, 2},
        {1, 15, 16, true, false, 3},
    };
    for (const auto &r : records) {
        EXPECT_EQ(BeginCTDRecord(n, TesselLogicCTDNr, r.Phase), r.StepsTime) << int(r.Phase);
        EXPECT_EQ(n.MeasNr, r.First) << int(r.Phase);
        EXPECT_EQ(n.ReusesPhaseOneTime, r.Reuses);
        BeginSecondCTDSample(n, TesselLogicCTDNr);
        EXPECT_EQ(n.MeasNr, r.Second) << int(r.Phase);
        EXPECT_EQ(n.Cycle, r.Cycle);
    }
    EXPECT_EQ(n.RecordCount, 6);
}

// Eight phase-1 records take Cycle to 8, and the next rising record wraps it to 0 instead of 9.
TEST(CTDNumbering, CycleCounterReturnsToZeroAfterEight)
{
    TCTDNumbering n;
    for (int i = 0; i < 8; ++i)
        BeginCTDRecord(n, TesselLogicCTDNr, 1);
    EXPECT_EQ(n.Cycle, 8);
    BeginCTDRecord(n, TesselLogicCTDNr, 3);
    EXPECT_EQ(n.Cycle, 0);
}

// A plain CTD has no reuse. Phase 3 steps the time like phase 1, each sample advances MeasNr by
// one, and Cycle stays at 0.
TEST(CTDNumbering, PlainCTDAdvancesInPhaseThree)
{
    TCTDNumbering n;
    n.MeasNr = 4;
    EXPECT_TRUE(BeginCTDRecord(n, TesselCTDNr, 3));
    EXPECT_EQ(n.MeasNr, 5);
    BeginSecondCTDSample(n, TesselCTDNr);
    EXPECT_EQ(n.MeasNr, 6);
    EXPECT_EQ(n.Cycle, 0);
}

TEST(EightWordRecord, WordsInTheirTableOrder)
{
    TDadSource source;
    source.OpenBytes(DadLines(16, 1) + DadLines(10, 1));
    TDownloadReader reader(source, nullptr, PTQuorvanNr, 1);
    std::array<std::uint16_t, 8> words{};
    // Byte pairs combine low byte first, so bytes 1 and 2 give 0x0201, and so on up to 0x100F.
    ASSERT_TRUE(ReadEightWordRecord(reader, words));
    const std::array<std::uint16_t, 8> expected{0x0201, 0x0403, 0x0605, 0x0807, 0x0A09, 0x0C0B, 0x0E0D, 0x100F};
    EXPECT_EQ(words, expected);

    TData dab, dat;
    dab.SetColumnCount(8);
    dat.SetColumnCount(8);
    // The DAB row puts words 1 and 2 ahead of word 0 and keeps the rest in order. The DAT row
    // takes other values and leaves columns 2 and 6 null.
    AddEightWordRows(words, 1, TDateTime(45000), &dab, &dat);
    const double dabRow[8] = {0x0403, 0x0605, 0x0201, 0x0807, 0x0A09, 0x0C0B, 0x0E0D, 0x100F};
    const double datRow[8] = {1, 2, 0, 4, 5, 6, 0, 8};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(dab.GetColumnValues(c)[0], dabRow[c]) << c;
        EXPECT_EQ(dat.GetColumnValues(c)[0], datRow[c]) << c;
        EXPECT_EQ(dat.GetNullCount(c), c == 2 || c == 6 ? 1 : 0) << c;
        EXPECT_EQ(dab.GetNullCount(c), 0) << c;
    }

    // Ten bytes left: the end of the data.
    EXPECT_FALSE(ReadEightWordRecord(reader, words));
    // A short read both returns false and sets EndOfData, which lets a caller's read loop stop.
    EXPECT_TRUE(reader.EndOfData);
}

} // namespace
} // namespace pelagon
