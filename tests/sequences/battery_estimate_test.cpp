/*
 * Checks the battery and memory estimate of the recorders: the per-type tables against a copy kept
 * here, DecodeCalcIntervals turning a settings register image into interval summaries and a
 * 14-entry sequence, and RunBatteryCalculation replaying that sequence into
 * Core().BatteryCalcResult. Each test first picks a recorder with UseRecorder, then fills
 * Sequences() by hand through OneRow, Interval and EstimateSetup, or decodes an image, and only
 * then runs the replay. The state lives in the shared Sequences() and Core() objects, so helpers
 * clear what they set and a result reference stays valid across reruns. Expected energies are
 * rebuilt from the copied constants by ConstantsOf.
 */
#include "core/images/image_errors.h"
#include "core/model/model_table.h"
#include "sequences/battery_estimate.h"
#include "sequences_fixture.h"
#include "support/box_recorder.h"
#include "support/recorder_setup.h"

#include <cmath>

namespace pelagon {
namespace {

using test::BoxRecorder;
using test::UseRecorder;
using BatteryEstimate = SequencesTest;

// The estimate's constants, as stored: E0..E7 (thousandths of the capacity
// unit), B0..B2, the three battery constants and the capacity.
struct TConstantsRow {
    // Event energies in thousandths of the capacity unit; ConstantsOf divides them by 1000, so
    // 19.3 is charged as 0.0193.
    std::array<float, 8> E;
    // Bytes per measurement of each kind: the P&R test prices three measurements as 3 × B0 + B1
    // bytes, and 1.5 plus 1.5 make a 3-byte measurement of two kinds.
    std::array<float, 3> B;
    // C1 and C2 are added into the sleep drain per hour; C3 is charged per unit of an interval's
    // hour, minute and second sum.
    float C1, C2, C3;
    // Becomes setup.Capacity and, in EstimateSetup, also the energy at initiation, so a fresh
    // setup starts full.
    std::int32_t Capacity;
};

// clang-format off
const TConstantsRow ConstantsByType[36] = {
    /*  0 */ {{19.3, 19.3, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},          {3, 3, 3},         3.425, 1, 0.002, 1080000},
    /*  1 */ {{19.3, 19.3, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},          {4.5, 3, 3},       3.425, 1, 0.002, 1080000},
    /*  2 */ {{19.3, 19.3, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},          {1.5, 1.5, 1.5},   0.126, 1, 0.002, 46750},
    /*  3 */ {{19.3, 19.3, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},          {1.5, 1.5, 1.5},   0.126, 1, 0.002, 46750},
    /*  4 */ {{19.3, 19.3, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},          {1.5, 1.5, 1.5},   0.059, 0.7, 0.002, 22100},
    /*  5 */ {{19.3, 19.3, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},          {1.5, 1.5, 1.5},   0.411, 1, 0.002, 153000},
    /*  6 */ {{317, 317, 317, 2.8, 2.8, 2.8, 8.8, 8.8},             {4.5, 3, 3},       0.411, 1, 0.002, 153000},
    /*  7 */ {{19.3, 1875, 47500, 2.8, 2.8, 53, 8.8, 8.8},          {3, 1, 58},        0.411, 1, 0.002, 153000},
    /*  8 */ {{93, 93, 93, 2.8, 2.8, 2.8, 8.8, 8.8},                {6, 3, 3},         3.425, 1, 0.002, 1080000},
    /*  9 */ {{19.3, 19.3, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},          {3.125, 1, 3},     0.411, 1, 0.002, 153000},
    /* 10 */ {{317, 317, 317, 2.8, 2.8, 2.8, 8.8, 8.8},             {4.625, 1, 4.5},   0.411, 1, 0.002, 153000},
    /* 11 */ {{19.3, 45, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},            {3, 3, 1},         0.411, 1, 0.002, 153000},
    /* 12 */ {{19.3, 745, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},           {3, 3, 1},         0.411, 1, 0.002, 153000},
    /* 13 */ {{19.3, 20000, 40000, 2.8, 200, 50, 8.8, 4.8},         {3, 400, 30},      0.411, 1, 0.002, 153000},
    /* 14 */ {{19.3, 45, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},            {6.125, 1, 3},     0.411, 1, 0.002, 153000},
    /* 15 */ {{1.7, 1.7, 1.7, 24.6, 24.6, 24.6, 64.8, 64.8},        {1.5, 1.5, 1.5},   0.126, 1, 0.001, 46750},
    /* 16 */ {{43, 43, 43, 10, 10, 10, 17, 17},                     {1.5, 1.5, 1.5},   0.025, 0.55, 0.003, 10200},
    /* 17 */ {{19.3, 214, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},           {3, 6, 1},         0.411, 1, 0.002, 153000},
    /* 18 */ {{19.3, 1170, 19.3, 2.8, 3, 3, 8.8, 8.8},              {3, 10, 1},        0.411, 1, 0.002, 153000},
    /* 19 */ {{9, 544, 14, 51, 51, 2.8, 0, 0},                      {3, 12, 1},        0.411, 1, 0.003, 153000},
    /* 20 */ {{19.3, 1680, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},          {3, 12, 1},        0.411, 1, 0.002, 153000},
    /* 21 */ {{19.3, 20000, 19.3, 2.8, 200, 50, 8.8, 4.8},          {3, 400, 30},      0.411, 1, 0.002, 153000},
    /* 22 */ {{13.3, 13.3, 13.3, 13.8, 13.8, 13.8, 19.7, 19.7},     {1.25, 1.25, 1.25}, 0.037, 0.5, 0.003, 13600},
    /* 23 */ {{9, 243, 75, 9, 119, 185, 1, 1115},                   {3, 3, 750},       0.059, 0.7, 0.002, 22100},
    /* 24 */ {{13, 13, 100, 23.3, 23.3, 23.3, 19.7, 19.7},          {1.5, 1.5, 1.5},   0.059, 0.6, 0.002, 22100},
    /* 25 */ {{317, 317, 317, 0, 0, 0, 252, 252},                   {10, 8, 10},       0.411, 6, 0.002, 2250000},
    /* 26 */ {{9, 243, 75, 9, 119, 185, 1, 1115},                   {3, 3, 750},       0.059, 0.6, 0.002, 22100},
    /* 27 */ {{13, 13, 100, 23.3, 23.3, 23.3, 19.7, 19.7},          {1.5, 1.5, 1.5},   0.059, 0.6, 0.002, 10200},
    /* 28 */ {{0, 0, 0, 0, 0, 0, 0, 0},                             {0, 0, 0},         0, 0, 0, 0},
    /* 29 */ {{9, 243, 75, 9, 119, 185, 1, 1115},                   {3, 3, 750},       0.059, 0.7, 0.002, 46750},
    /* 30 */ {{19.3, 19.3, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},          {4.5, 3, 3},       3.425, 1, 0.002, 1080000},
    /* 31 */ {{317, 317, 317, 0, 0, 0, 252, 252},                   {6, 6, 6},         0.411, 7, 0.002, 2250000},
    /* 32 */ {{317, 317, 317, 0, 0, 0, 252, 252},                   {8, 8, 8},         0.411, 6, 0.002, 2250000},
    /* 33 */ {{10, 10, 100, 9, 18, 185, 10, 1115},                  {3, 3, 750},       0.059, 0.7, 0.002, 22100},
    /* 34 */ {{9, 18, 100, 9, 119, 185, 1, 1115},                   {3, 3, 750},       0.059, 0.7, 0.002, 22100},
    /* 35 */ {{19.3, 19.3, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},          {3, 3, 3},         3.425, 1, 0.002, 1080000},
};
// clang-format on

TEST_F(BatteryEstimate, UsesTheBatteryTablesOfEveryType)
{
    // Indexes the 36-row copy by TypeNumber, so every type's number must stay below 36; the
    // comparisons are exact on float, so a table value must match to the last bit.
    for (const TLoggerType type : AllLoggerTypes) {
        const TConstantsRow &row = ConstantsByType[TypeNumber(type)];
        EXPECT_EQ(BuiltInBatteryProfiles[type], row.E) << TypeNumber(type);
        EXPECT_EQ(BatteryFactors[type], row.B) << TypeNumber(type);
        EXPECT_EQ(RecorderTypes[type].Battery1, row.C1) << TypeNumber(type);
        EXPECT_EQ(RecorderTypes[type].Battery2, row.C2) << TypeNumber(type);
        EXPECT_EQ(RecorderTypes[type].Battery3, row.C3) << TypeNumber(type);
        EXPECT_EQ(RecorderTypes[type].BatteryCapacity, row.Capacity) << TypeNumber(type);
    }
}

TEST_F(BatteryEstimate, HeartFilterFactorsAreEightOverTheSamplingSteps)
{
    // Index i of HeartFilterFactors pairs with steps[i - 1], and entry 0 is not checked; for index
    // 2 the factor is 8 / 1.25 = 6.4, for index 10 it is 8 / 8 = 1.
    const long double steps[] = {1, 1.25L, 1.5L, 2, 3, 4, 5, 6, 7, 8};
    for (std::size_t i = 1; i <= 10; ++i)
        EXPECT_EQ(HeartFilterFactors[i], 8 / steps[i - 1]) << i;
    EXPECT_EQ(HeartFilterFactors[2], 6.4L);
    EXPECT_EQ(HeartFilterFactors[10], 1.0L);
}

// ---------------------------------------------------------------------------
// Decoding the sequence from a settings image.

TEST_F(BatteryEstimate, TwoIntervalRecordersDecodeBothIntervals)
{
    // The image holds no sequence registers, yet the decoded sequence alternates rows 1 and 2;
    // each interval comes from an hours word, a minutes byte, a seconds byte and a count word.
    UseRecorder(VostrelOrviNr, 23);
    RegisterImage image(209);
    image.SetWord(67, 61000); // hours beyond 60000 are taken as 60000
    image[69] = 2;
    image[70] = 3;
    // The count is clamped the same way: 65000 decodes as 60000.
    image.SetWord(71, 65000);
    // Minutes of the second interval: 30 decode as 1800 seconds.
    image[77] = 30;
    image.SetWord(79, 12);

    DecodeCalcIntervals(image);

    const SequenceState &seq = Sequences();
    // The sum adds the clamped hours to the minutes and seconds, 60000 + 2 + 3; the seconds are
    // 60000 × 3600 + 2 × 60 + 3, which still fits in 32 bits.
    EXPECT_EQ(seq.CalcIntervals[0].IntervalSum, 60005);
    EXPECT_EQ(seq.CalcIntervals[0].IntervalSeconds, 60000u * 3600 + 123);
    EXPECT_EQ(seq.CalcIntervals[0].Count, 60000u);
    EXPECT_EQ(seq.CalcIntervals[1].IntervalSeconds, 1800u);
    EXPECT_EQ(seq.CalcIntervals[1].Count, 12u);
    // Only two intervals are decoded, so the third summary stays at its default.
    EXPECT_EQ(seq.CalcIntervals[2], TIntervalSummary{});
    EXPECT_EQ(seq.CalcSequence, (TIntervalSequence{1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(seq.BatteryCalcSetup.HasSecondary, 0);
}

// Row k (1-based) takes a seven-register stride from 66 + 7 × (k - 1): flags, three row bytes, a
// seconds byte and a count word at base + 5, so the seventh row starts at 108 and the sequence
// written by PutSequence follows at 115.
void PutRow(RegisterImage &image, int k, std::uint8_t flags, std::uint8_t r1, std::uint8_t r2, std::uint8_t r3,
            std::uint8_t seconds, std::uint16_t count)
{
    const RegisterImage::Register base = 66 + 7 * (k - 1);
    image[base] = flags;
    image[base + 1] = r1;
    image[base + 2] = r2;
    image[base + 3] = r3;
    image[base + 4] = seconds;
    image.SetWord(base + 5, count);
}

void PutSequence(RegisterImage &image, const TIntervalSequence &sequence)
{
    // Entries are written raw, so out-of-range values reach the decoder unchanged.
    for (int i = 0; i < 14; ++i)
        image[115 + i] = sequence[std::size_t(i)];
}

TEST_F(BatteryEstimate, SevenRowRecordersDecodeFlagsAndSecondaryCounters)
{
    UseRecorder(TesselSarvoNr, 13);
    RegisterImage image(319);
    PutRow(image, 1, 0x08, 1, 4, 30, 15, 100); // active, temperature primary, every 4th also depth
    PutRow(image, 2, 0x18, 0, 2, 5, 0, 200);   // active, depth primary
    PutRow(image, 3, 0x80, 24, 0, 0, 0, 7);    // inactive; blink means nothing on this type
    PutSequence(image, {1, 2, 3, 9, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3});

    DecodeCalcIntervals(image);

    const SequenceState &seq = Sequences();
    // Row 1 traced: r1 = 1 hour, r3 = 30 minutes and 15 seconds give 3600 + 1800 + 15 = 5415 s and
    // a sum of 1 + 30 + 15 = 46; r2 = 4 becomes the secondary counter.
    EXPECT_EQ(seq.CalcIntervals[0], (TIntervalSummary{.Primary = 1, .Count = 100, .SecondaryCount = 4,
                                                      .IntervalSum = 46, .IntervalSeconds = 5415}));
    EXPECT_EQ(seq.CalcIntervals[1], (TIntervalSummary{.Primary = 2, .Count = 200, .SecondaryCount = 2,
                                                      .IntervalSum = 5, .IntervalSeconds = 300}));
    // The inactive row still decodes its count and 24 hours (86400 s) but gets no primary kind and
    // no secondary counter.
    EXPECT_EQ(seq.CalcIntervals[2], (TIntervalSummary{.Count = 7, .IntervalSum = 24, .IntervalSeconds = 86400}));
    // Entry 9, past the seven rows, is clamped to 7, while 0 is kept as it stands.
    EXPECT_EQ(seq.CalcSequence, (TIntervalSequence{1, 2, 3, 7, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
    // Set here, where rows carry secondary counters, and left at 0 in the two-interval test, where
    // none do.
    EXPECT_EQ(seq.BatteryCalcSetup.HasSecondary, 1);
}

TEST_F(BatteryEstimate, NewFirmwareKeepsMinutesInAWordAndHeartOptions)
{
    UseRecorder(TesselHeartRFnr, 15);
    RegisterImage image(231);
    PutRow(image, 1, 0xB8, 125, 0, 0, 7, 50); // 125 minutes; save buffer, RF, blink
    PutRow(image, 2, 0x00, 45, 0, 0, 0, 60);  // 45 minutes: no hours
    PutSequence(image, {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2});

    DecodeCalcIntervals(image);

    const SequenceState &seq = Sequences();
    // 125 minutes are split into 2 hours and 5 minutes, and the sum adds those parts: 2 + 5 + 7 =
    // 14, not 125 + 7.
    EXPECT_EQ(seq.CalcIntervals[0].IntervalSeconds, 2u * 3600 + 5 * 60 + 7);
    EXPECT_EQ(seq.CalcIntervals[0].IntervalSum, 2 + 5 + 7);
    // Flags 0xB8 set all three heart options in this layout; the 0x00 row sets none and has no
    // primary kind.
    EXPECT_TRUE(seq.CalcIntervals[0].Dsb);
    EXPECT_TRUE(seq.CalcIntervals[0].Drf);
    EXPECT_TRUE(seq.CalcIntervals[0].Dbl);
    EXPECT_EQ(seq.CalcIntervals[0].Primary, 1);
    EXPECT_EQ(seq.CalcIntervals[0].SecondaryCount, 7); // the row byte of this layout
    EXPECT_EQ(seq.CalcIntervals[1].IntervalSeconds, 45u * 60);
    EXPECT_EQ(seq.CalcIntervals[1].IntervalSum, 45);
    EXPECT_EQ(seq.CalcIntervals[1].Primary, 0);
}

TEST_F(BatteryEstimate, GpsRowsTakeTheirGpsPeriod)
{
    UseRecorder(TesselGPSNr, 17);
    RegisterImage image(399);
    PutRow(image, 1, 0x08, 0, 5, 10, 0, 30); // GPS primary, every 5th
    PutRow(image, 2, 0x00, 0, 3, 10, 0, 30); // temperature primary, every 3rd
    PutRow(image, 3, 0x08, 0, 0, 10, 0, 30); // no GPS period: both kinds
    PutSequence(image, {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2});
    DecodeCalcIntervals(image);
    const SequenceState &seq = Sequences();
    // On the GPS type the 0x08 flag with a period in r2 makes GPS (2) the primary kind and the
    // period its secondary counter, whereas the same flag gave temperature (1) on the Sarvo;
    // without a period the row falls back to 0.
    EXPECT_EQ(seq.CalcIntervals[0].Primary, 2);
    EXPECT_EQ(seq.CalcIntervals[0].SecondaryCount, 5);
    EXPECT_EQ(seq.CalcIntervals[1].Primary, 1);
    EXPECT_EQ(seq.CalcIntervals[2].Primary, 0);
    EXPECT_EQ(seq.BatteryCalcSetup.HasSecondary, 1);
}

TEST_F(BatteryEstimate, AShortImageIsReportedAndLeavesTheDecodedSequence)
{
    UseRecorder(TesselSarvoNr, 13);
    Sequences().CalcSequence[0] = 5;
    // Rows and sequence reach past register 100, so decoding throws and the sequence entry set
    // just before survives.
    EXPECT_THROW(DecodeCalcIntervals(RegisterImage(100)), EImageTooShort);
    EXPECT_EQ(Sequences().CalcSequence[0], 5);
}

// ---------------------------------------------------------------------------
// The replay, on a setup filled by hand.

const TDateTime Initiation = EncodeDateTime(2016, 7, 21, 12, 0, 0, 0);

// One row of interval seconds and count used by every sequence position.
void OneRow(TIntervalSummary row)
{
    // Clears every row so summaries from an earlier test or decode cannot leak in; sequence
    // entries are 1-based, so filling with 1 sends every position to CalcIntervals[0].
    Sequences().CalcIntervals = {};
    Sequences().CalcIntervals[0] = row;
    Sequences().CalcSequence.fill(1);
}

TIntervalSummary Interval(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds, std::uint32_t count)
{
    // IntervalSum adds the raw hour, minute and second numbers, as the decoder does, while
    // IntervalSeconds is the true length: 0 h 1 min 0 s gives a sum of 1 and 60 seconds.
    return TIntervalSummary{.Count = count,
                            .IntervalSum = static_cast<std::uint16_t>(hours + minutes + seconds),
                            .IntervalSeconds = hours * 3600 + minutes * 60 + seconds};
}

TBatteryCalcSetup &EstimateSetup(TLoggerType type, std::int32_t memoryBytes, std::int32_t memoryUsed)
{
    TBatteryCalcSetup &setup = Sequences().BatteryCalcSetup;
    // Resets every setup field so block sizes, positions and logic counts from an earlier run
    // cannot carry over; tests then change only what they need through the returned reference.
    setup = TBatteryCalcSetup{};
    setup.MemoryBytes = memoryBytes;
    setup.MemoryUsed = memoryUsed;
    setup.Capacity = RecorderTypes[type].BatteryCapacity;
    // Energy starts at the full capacity and the start equals the initiation, so there is no start
    // delay unless a test moves StartTime.
    setup.EnergyAtInitiation = setup.Capacity;
    setup.InitiationTime = Initiation;
    setup.StartTime = Initiation;
    setup.CalcMode = 2;
    return setup;
}

// The constants of the replay as the estimate derives them from the tables.
struct TTypeConstants {
    std::array<long double, 8> E;
    std::array<long double, 3> B;
    long double SleepPerHour;
    long double PerIntervalSum;

    long double Step(const TIntervalSummary &row) const
    {
        // Energy of one interval: sleep for its length plus C3 per unit of its sum; with 1.126 per
        // hour and 0.002, one minute costs 1.126 × 60 / 3600 + 0.002 × 1 = 0.0207667.
        return SleepPerHour * row.IntervalSeconds / 3600 + PerIntervalSum * row.IntervalSum;
    }
};

TTypeConstants ConstantsOf(TLoggerType type)
{
    const TConstantsRow &row = ConstantsByType[TypeNumber(type)];
    TTypeConstants c;
    // The float constants are widened to long double before the division, so no float rounding
    // enters the expected values.
    for (std::size_t i = 0; i < 8; ++i)
        c.E[i] = static_cast<long double>(row.E[i]) / 1000;
    for (std::size_t i = 0; i < 3; ++i)
        c.B[i] = row.B[i];
    // Sleep per hour is the sum of the first two battery constants.
    c.SleepPerHour = static_cast<long double>(row.C1) + static_cast<long double>(row.C2);
    c.PerIntervalSum = row.C3;
    return c;
}

TEST_F(BatteryEstimate, ASarvoSequenceWorkedOutByHand)
{
    // Both sensors every minute, blocks of four measurements, an hour of
    // start delay; 30 bytes used are ten measurements of 3 bytes.
    UseRecorder(TesselSarvoNr, 10);
    OneRow(Interval(0, 1, 0, 1000));
    TBatteryCalcSetup &setup = EstimateSetup(TesselSarvoNr, 3000, 30);
    // TDateTime counts days, so 1.0 / 24 puts the start an hour after initiation; that hour is
    // charged as sleep.
    setup.StartTime = TDateTime(Initiation.value + 1.0 / 24);
    setup.BlockSize = 4;
    // Ten one-minute measurements after the delayed start.
    const TDateTime end = TDateTime(setup.StartTime.value + 10.0 / 1440);

    // Now is a day past the end, so EnergyLeftNow also subtracts 24 hours of sleep.
    RunBatteryCalculation(1, TDateTime(end.value + 1));

    const TMBC_RES &r = Core().BatteryCalcResult;
    // Per measurement 1.126 x 60 / 3600 + 0.002 x 1 + 0.0193 + 0.0028 = 0.0428667; two blocks
    // of 0.0088; the delay 1.126.
    EXPECT_NEAR(double(r.EnergyUsed), 1.5722667, 1e-6);
    EXPECT_NEAR(double(r.EnergyLeft), 46750 - 1.5722667, 1e-6);
    // A day of sleep since the end: 1.126 x 24.
    EXPECT_NEAR(double(r.EnergyLeftNow), 46721.4037333, 1e-6);
    EXPECT_NEAR(r.EndTime.value, end.value, 1e-9);
    EXPECT_EQ(r.Days, 0);
    EXPECT_EQ(r.Hours, 0);
    // Memory decides the count: 30 bytes at 3 bytes a measurement give 10.
    EXPECT_EQ(r.MeasurementsTaken, 10);
    EXPECT_EQ(r.MemoryUsedBytes, 30);
    // 30 of 3000 bytes is 1 %, while each kind's 15 bytes are 0.5 %.
    EXPECT_EQ(r.MemoryUsedPercent, 1);
    EXPECT_EQ(r.PrimaryCount, 10);
    EXPECT_EQ(r.SecondaryCount, 10);
    // Ten measurements of both kinds split the 30 bytes evenly between the two kinds.
    EXPECT_EQ(r.PrimaryBytes, 15);
    EXPECT_EQ(r.SecondaryBytes, 15);
    EXPECT_EQ(r.PrimaryMemPercent, 0); // 0.5 % rounds to even
    EXPECT_EQ(r.BatteryAtInitiationPercent, 100);
    EXPECT_EQ(r.BatteryAtEndPercent, 100);
    EXPECT_EQ(r.BatteryNowPercent, 100);
    // round(65535 x 46721.4037 / 46750) = 65495 = 255 x 256 + 215.
    EXPECT_EQ(r.BatteryFractionHigh, 255);
    EXPECT_EQ(r.BatteryFractionLow, 215);
    EXPECT_EQ(r.SavedText, "10");
    EXPECT_EQ(r.FirstLabel, "Temperature");
    EXPECT_EQ(r.SecondLabel, "Pressure   ");
}

TEST_F(BatteryEstimate, PrimaryAndSecondarySensorsByTheirCounter)
{
    // P&R recorder, temperature primary, every third measurement also pitch and roll.
    UseRecorder(TesselPRNr, 5);
    TIntervalSummary row = Interval(0, 0, 30, 60000);
    row.Primary = 1;
    row.SecondaryCount = 3;
    OneRow(row);
    TBatteryCalcSetup &setup = EstimateSetup(TesselPRNr, 261561, 120);
    setup.BlockSize = 5;

    RunBatteryCalculation(1, Initiation);

    // Per three measurements: two primary (B0 each) and one of both kinds (B0 + B1).
    const TTypeConstants c = ConstantsOf(TesselPRNr);
    // Three measurements use three primary portions and one secondary: 3 × B0 + B1 bytes.
    const long double perThree = 3 * c.B[0] + c.B[1];
    // The expected count takes whole groups of three up to the group that reaches the 120 bytes.
    const int rounds = 3 * int(std::ceil(120 / perThree));
    const long double s = c.Step(row);
    // Each group has two primary measurements (step, E0, E3) and one of both kinds that adds E1
    // and E4; each block of 5 costs E6, and the integer division drops a partial block.
    const long double energy = (rounds / 3) * (2 * (s + c.E[0] + c.E[3]) + s + c.E[0] + c.E[1] + c.E[3] + c.E[4])
                               + (rounds / 5) * c.E[6];
    const TMBC_RES &r = Core().BatteryCalcResult;
    EXPECT_EQ(r.MeasurementsTaken, rounds);
    EXPECT_EQ(r.PrimaryCount, rounds);
    EXPECT_EQ(r.SecondaryCount, rounds / 3);
    EXPECT_NEAR(double(r.EnergyUsed), double(energy), 1e-9);
    // Now equals the initiation, so no sleep after the end is added; the end lies the rounds times
    // 30 seconds after the start.
    EXPECT_NEAR(r.EndTime.value, Initiation.value + rounds * 30.0 / 86400, 1e-9);
}

TEST_F(BatteryEstimate, TheClassicOrviMeasuresTwiceAStepUnlessHighResolution)
{
    UseRecorder(VostrelOrviNr, 23);
    OneRow(Interval(0, 0, 10, 1000));
    const TTypeConstants c = ConstantsOf(VostrelOrviNr);
    const long double s = c.Step(Sequences().CalcIntervals[0]);

    EstimateSetup(VostrelOrviNr, 130859, 30);
    // With the default setup this type stores 3 bytes a round but measures twice per step, so 30
    // bytes give 10 rounds and 20 measurements, each round costing two steps with E0 and one E3.
    RunBatteryCalculation(1, Initiation);
    const TMBC_RES &r = Core().BatteryCalcResult;
    EXPECT_EQ(r.MeasurementsTaken, 20); // ten rounds of 3 bytes, two steps each
    EXPECT_NEAR(double(r.EnergyUsed), double(10 * (2 * (s + c.E[0]) + c.E[3])), 1e-9);

    // High resolution makes a round 2 bytes, one step, eight E0 charges and one E3, so 30 bytes
    // give 15 rounds.
    Sequences().HighResType = true;
    // The setup is rebuilt so the second run starts from the same values as the first; r still
    // refers to the shared result.
    EstimateSetup(VostrelOrviNr, 130859, 30);
    RunBatteryCalculation(1, Initiation);
    EXPECT_EQ(r.MeasurementsTaken, 15); // 2 bytes a round
    EXPECT_NEAR(double(r.EnergyUsed), double(15 * (s + c.E[0] + 7 * c.E[0] + c.E[3])), 1e-9);
}

TEST_F(BatteryEstimate, NothingMeasuredYetStopsAfterOneRound)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        int Steps;
    };
    // Steps are the intervals one round takes: the Orvi's two steps make its single round last 40
    // s instead of 20.
    const Case cases[] = {{TesselZervaNr, 14, 1}, {VostrelOrviNr, 23, 2}, {VostrelTDNr, 3, 1}};
    for (const Case &c : cases) {
        UseRecorder(c.Type, c.Firmware);
        OneRow(Interval(0, 0, 20, 100));
        EstimateSetup(c.Type, 1000, 0);
        // A leftover text that must be replaced: with nothing stored the saved count reads 0.
        Core().BatteryCalcResult.SavedText = QStringLiteral("old");
        RunBatteryCalculation(1, Initiation);
        const TMBC_RES &r = Core().BatteryCalcResult;
        EXPECT_NEAR(r.EndTime.value, Initiation.value + c.Steps * 20.0 / 86400, 1e-9) << TypeNumber(c.Type);
        EXPECT_EQ(r.MeasurementsTaken, 0) << TypeNumber(c.Type);
        EXPECT_EQ(r.PrimaryCount, 0) << TypeNumber(c.Type);
        EXPECT_EQ(r.MemoryUsedPercent, 0) << TypeNumber(c.Type);
        EXPECT_EQ(r.SavedText, "0") << TypeNumber(c.Type);
        EXPECT_EQ(r.BatteryAtEndPercent, 100) << TypeNumber(c.Type);
        // The one round is still charged, so some energy is used even with no memory used.
        EXPECT_GT(r.EnergyUsed, 0) << TypeNumber(c.Type);
    }
}

// Long replays of the kinds that run round after round (Vostrel, CTD and
// logic recorders, one stopped by the recorder's position): the numbers
// are those that stepping round by round gave, to the last bit.
TEST_F(BatteryEstimate, LongReplaysKeepEveryNumber)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        std::int32_t MemoryUsed;
        std::uint8_t CycleNow;
        std::int32_t CountNow;
        std::int32_t Measurements;
        double EndTime;
        long double EnergyUsed;
    };
    // Exact hex-float expectations pin end time and energy bit for bit, so any change in the order
    // of the replay's arithmetic shows up here.
    const Case cases[] = {
        {VostrelTDNr, 3, 3'000'000, 0, 0, 500000, 0x1.4d0cbda10d0cp+15, 0xb.1a7a72bcfe0a61ap+14L},
        {PTQuorvanNr, 3, 3'000'000, 1, 700, 375000, 0x1.4cefce38c9c9p+15, 0x8.4394eae001695fap+14L},
        {TesselCTDNr, 14, 2'000'000, 0, 0, 444445, 0x1.4d0bafb408dbep+15, 0x9.54b7aea8bc19d22p+14L},
        {TesselLogicNr, 2, 392'874, 0, 0, 80, 0x1.4c9904bda12ep+15, 0x9.00cbe4d11111112p-1L},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(TypeNumber(c.Type));
        UseRecorder(c.Type, c.Firmware);
        Sequences().CalcIntervals = {};
        Sequences().CalcIntervals[0] = Interval(0, 0, 10, 1000);
        // Row 2 is one-minute intervals 300 times; only sequence position 2 selects it, every
        // other position uses the 10-second row.
        Sequences().CalcIntervals[1] = Interval(0, 1, 0, 300);
        Sequences().CalcSequence.fill(1);
        Sequences().CalcSequence[1] = 2;
        TBatteryCalcSetup &setup = EstimateSetup(c.Type, 33'554'432, c.MemoryUsed);
        setup.BlockSize = 42;
        setup.CycleNow = c.CycleNow;
        // With 2 as the first argument the recorder's position takes part; each case sets only
        // cycle and count, with the sequence position fixed at 2.
        setup.SeqPosNow = 2;
        setup.CountNow = c.CountNow;
        RunBatteryCalculation(2, Initiation);
        const TMBC_RES &r = Core().BatteryCalcResult;
        EXPECT_EQ(r.MeasurementsTaken, c.Measurements);
        // Compared exactly, not within a tolerance.
        EXPECT_EQ(r.EndTime.value, c.EndTime);
        EXPECT_EQ(r.EnergyUsed, c.EnergyUsed);
    }
}

TEST_F(BatteryEstimate, HalfABatteryLeftIsTheFraction128And0)
{
    // A logic recorder spends nothing per round on a zero interval, so the
    // energy left is exactly what the setup starts with.
    UseRecorder(TesselLogicNr, 2);
    OneRow(Interval(0, 0, 0, 10));
    TBatteryCalcSetup &setup = EstimateSetup(TesselLogicNr, 392874, 0);
    setup.LogicBytes = 0;
    setup.LogicCodes = 0;
    // Half of this type's capacity, which the expected 76500 shows to be 153000.
    setup.EnergyAtInitiation = setup.Capacity / 2;

    RunBatteryCalculation(1, Initiation);

    const TMBC_RES &r = Core().BatteryCalcResult;
    EXPECT_EQ(r.EnergyLeftNow, 76500);
    EXPECT_EQ(r.BatteryFractionHigh, 128); // round(32767.5) = 32768
    EXPECT_EQ(r.BatteryFractionLow, 0);
    // 50 % of the capacity; the same ratio gives the fraction 128 and 0, since 32768 = 128 × 256 +
    // 0.
    EXPECT_EQ(r.BatteryNowPercent, 50);
}

TEST_F(BatteryEstimate, BatteryPercentagesAreBoundedAndTheFractionEmptiesAtZero)
{
    UseRecorder(TesselLogicNr, 2);
    OneRow(Interval(0, 0, 0, 10));
    TBatteryCalcSetup &setup = EstimateSetup(TesselLogicNr, 392874, 0);
    setup.LogicBytes = 0;
    setup.LogicCodes = 0;
    // Twice the capacity would be 200 % and a fraction of 131070; both are capped, at 100 and at
    // 255 and 255.
    setup.EnergyAtInitiation = 2 * setup.Capacity;

    RunBatteryCalculation(1, Initiation);
    const TMBC_RES &r = Core().BatteryCalcResult;
    EXPECT_EQ(r.BatteryAtInitiationPercent, 100);
    EXPECT_EQ(r.BatteryNowPercent, 100);
    EXPECT_EQ(r.BatteryFractionHigh, 255);
    EXPECT_EQ(r.BatteryFractionLow, 255);

    // Only the starting energy is changed before the rerun.
    setup.EnergyAtInitiation = 0;
    RunBatteryCalculation(1, Initiation);
    EXPECT_EQ(r.BatteryAtInitiationPercent, 0);
    EXPECT_EQ(r.BatteryNowPercent, 0);
    EXPECT_EQ(r.BatteryFractionHigh, 0);
    EXPECT_EQ(r.BatteryFractionLow, 0);

    // A day in the past with a sleep of 1.411 per hour leaves less than nothing.
    setup.EnergyAtInitiation = 10;
    // Now is a day after the end, and 1.411 × 24 = 33.864 exceeds the 10 units left, so the energy
    // now goes negative and the percentages and fraction clamp at 0.
    RunBatteryCalculation(1, TDateTime(Initiation.value + 1));
    EXPECT_LT(r.EnergyLeftNow, 0);
    EXPECT_EQ(r.BatteryAtEndPercent, 0);
    EXPECT_EQ(r.BatteryNowPercent, 0);
    EXPECT_EQ(r.BatteryFractionHigh, 0);
}

TEST_F(BatteryEstimate, AnEndAfterNowLeavesMoreEnergyNowThanAtTheEnd)
{
    UseRecorder(TesselZervaNr, 14);
    OneRow(Interval(1, 0, 0, 100));
    EstimateSetup(TesselZervaNr, 261821, 30);
    RunBatteryCalculation(1, Initiation);
    const TMBC_RES &r = Core().BatteryCalcResult;
    EXPECT_GT(r.EndTime, Initiation);
    // With now before the end, the sleep between now and the end is given back: energy now exceeds
    // energy at the end by sleep per hour × 24 × the days between them.
    EXPECT_GT(r.EnergyLeftNow, r.EnergyLeft);
    const long double sleep = ConstantsOf(TesselZervaNr).SleepPerHour;
    EXPECT_NEAR(double(r.EnergyLeftNow - r.EnergyLeft), double(sleep * 24 * (r.EndTime.value - Initiation.value)), 1e-9);
}

TEST_F(BatteryEstimate, GpsFixesAlreadyStoredStartTheMemory)
{
    UseRecorder(TesselGPSNr, 17);
    OneRow(Interval(0, 10, 0, 1000));
    TBatteryCalcSetup &setup = EstimateSetup(TesselGPSNr, 261741, 363);
    // Mode 3 selects the GPS report, and the 5 logic codes are added to the fixes in the saved
    // text.
    setup.CalcMode = 3;
    setup.LogicCodes = 5;

    RunBatteryCalculation(1, Initiation);

    const TMBC_RES &r = Core().BatteryCalcResult;
    EXPECT_EQ(r.GpsCount, 10);
    EXPECT_EQ(r.GpsBytes, 363); // 36 x 10 + 3 x 1: the first round already reaches the memory used
    EXPECT_EQ(r.MeasurementsTaken, 1);
    EXPECT_EQ(r.SavedText, "15"); // codes + fixes
    EXPECT_EQ(r.FirstLabel, "Temp. & Pressure ");
    EXPECT_EQ(r.SecondLabel, "GPS auscultations");
    const TTypeConstants c = ConstantsOf(TesselGPSNr);
    const long double s = c.Step(Sequences().CalcIntervals[0]);
    // Each of the ten fixes is charged a step and E2, E5 and E6; the one measurement of both kinds
    // is charged a step, E0, E1, E3, E4 and E6.
    const long double energy = 10 * (s + c.E[2] + c.E[5] + c.E[6]) + s + c.E[0] + c.E[1] + c.E[3] + c.E[4] + c.E[6];
    EXPECT_NEAR(double(r.EnergyUsed), double(energy), 1e-9);
}

TEST_F(BatteryEstimate, LogicRecordersStopAtTheirLevelSamples)
{
    // 3 codes of 4.5 bytes are 13 bytes; 87 bytes of level samples make 696 of them.
    UseRecorder(TesselLogicCTDNr, 6);
    OneRow(Interval(0, 0, 1, 60000));
    TBatteryCalcSetup &setup = EstimateSetup(TesselLogicCTDNr, 392478, 100);
    setup.LogicCodes = 3;
    setup.LogicBytes = 87;
    // Mode 1 makes the labels the tab-led report prefixes checked below.
    setup.CalcMode = 1;

    RunBatteryCalculation(1, Initiation);

    const TMBC_RES &r = Core().BatteryCalcResult;
    EXPECT_EQ(r.MeasurementsTaken, 696);
    EXPECT_EQ(r.SavedText, "3");
    EXPECT_EQ(r.FirstLabel, "\tMeasurements taken: ");
    EXPECT_EQ(r.SecondLabel, "\tMemory used (%)   : ");
    const TTypeConstants c = ConstantsOf(TesselLogicCTDNr);
    const long double s = c.Step(Sequences().CalcIntervals[0]);
    // Every level sample (8 per byte) is charged a 1-second step and E0, each byte of level
    // samples E4 and E7, and each code E3 and E6.
    const long double energy = 696 * s + 696 * c.E[0] + 87 * (c.E[4] + c.E[7]) + 3 * (c.E[3] + c.E[6]);
    EXPECT_NEAR(double(r.EnergyUsed), double(energy), 1e-6);
}

TEST_F(BatteryEstimate, TheMagneticVariantUsesItsOwnConstants)
{
    for (const bool variant : {false, true}) {
        UseRecorder(TesselMagneticNr, 4);
        Core().OldImageMagnetic = variant;
        OneRow(Interval(0, 0, 0, 1000)); // both kinds every measurement
        EstimateSetup(TesselMagneticNr, 261575, 15);
        RunBatteryCalculation(1, Initiation);
        std::array<long double, 8> e = ConstantsOf(TesselMagneticNr).E;
        if (variant) {
            e[0] = 0.0193L;
            e[1] = 1.68L;
            e[3] = 0.0028L;
            e[4] = 0.0028L;
            e[6] = 0.0088L;
        }
        // Only E0, E1, E3 and E4 enter the expectation: the zero interval makes the step cost 0,
        // and 15 bytes hold one measurement of both kinds.
        EXPECT_NEAR(double(Core().BatteryCalcResult.EnergyUsed), double(e[0] + e[1] + e[3] + e[4]), 1e-12) << variant;
    }
}

TEST_F(BatteryEstimate, HeartRateRecordersSaveTheirBufferAndFilterTheirEnergy)
{
    UseRecorder(TesselHeartRFnr, 15);
    TIntervalSummary row = Interval(0, 0, 0, 1000);
    row.Dsb = true;
    row.Drf = true;
    row.Dbl = true;
    OneRow(row);
    Sequences().Nms.Options.HeartFilter = 2; // factor 6.4
    EstimateSetup(TesselHeartRFnr, 131070, 753);
    RunBatteryCalculation(1, Initiation);

    const TTypeConstants c = ConstantsOf(TesselHeartRFnr);
    // The temperature part of the one measurement costs E0; the heart part costs E1 scaled by the
    // filter factor plus E7, E4, E5, E2 and a fixed 0.152.
    const long double heart = c.E[1] * 6.4L + c.E[7] + c.E[4] + 0.152L + c.E[5] + c.E[2];
    const TMBC_RES &r = Core().BatteryCalcResult;
    EXPECT_EQ(r.MeasurementsTaken, 1); // 3 bytes of temperature and 750 of the buffer
    EXPECT_EQ(r.PrimaryCount, 1);
    EXPECT_EQ(r.PrimaryBytes, 0);
    EXPECT_NEAR(double(r.EnergyUsed), double(c.E[0] + heart), 1e-12);
    EXPECT_EQ(r.FirstLabel, "Temperature");
    EXPECT_EQ(r.SecondLabel, "Heartbeat  ");

    // Extra measurements: the count in RID registers 14-15 is charged first.
    Sequences().Nms.Options.HeartExtraMeasurements = true;
    // The RID image is shared Core() state; the word at 14 gives 100 extra measurements, each
    // charged E1 × 6.4 + E4 + E7.
    Core().RidImage.SetWord(14, 100);
    EstimateSetup(TesselHeartRFnr, 131070, 753);
    RunBatteryCalculation(1, Initiation);
    EXPECT_NEAR(double(r.EnergyUsed), double(100 * (c.E[1] * 6.4L + c.E[4] + c.E[7]) + c.E[0] + heart), 1e-9);
}

// The heart-rate measurements are the second count of the reports: every
// measurement, or every N-th for a row with one primary kind.
TEST_F(BatteryEstimate, HeartRateRecordersCountTheirHeartbeatMeasurements)
{
    const struct {
        TLoggerType Type;
        std::uint8_t Primary;
        std::uint8_t Every;
        std::int32_t Heartbeats;
    } cases[] = {
        {TesselHeartNr, 0, 0, 10},
        {TesselHeartRFnr, 1, 3, 3},
        {TesselSarvoHRTnr, 2, 4, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(TypeNumber(c.Type));
        UseRecorder(c.Type, 15);
        TIntervalSummary row = Interval(0, 1, 0, 1000);
        row.Primary = c.Primary;
        row.SecondaryCount = c.Every;
        OneRow(row);
        // Ten temperature measurements of 3 bytes.
        EstimateSetup(c.Type, 131070, 30);
        RunBatteryCalculation(1, Initiation);
        const TMBC_RES &r = Core().BatteryCalcResult;
        EXPECT_EQ(r.MeasurementsTaken, 10);
        EXPECT_EQ(r.PrimaryCount, 10);
        // Of ten measurements, every one counts with no primary kind, 10 / 3 = 3 with every third
        // and 10 / 4 = 2 with every fourth, rounded down.
        EXPECT_EQ(r.SecondaryCount, c.Heartbeats);
        EXPECT_EQ(r.SecondLabel, "Heartbeat  ");
    }
}

TEST_F(BatteryEstimate, SonicRecordingsUntilTheMemoryIsFull)
{
    UseRecorder(TesselSonicNr, 5);
    OneRow(Interval(0, 5, 0, 1000));
    // Recordings are limited by this memory size in CDSet, not by the setup's MemoryBytes.
    Core().CDSet.MemoryBytes = 1000;
    TBatteryCalcSetup &setup = EstimateSetup(TesselSonicNr, 261309, 1000);
    // Mode 4 selects the sonic report.
    setup.CalcMode = 4;

    RunBatteryCalculation(1, Initiation);

    // Each round: 3 bytes and four recordings of 401 bytes while below 1000.
    const TMBC_RES &r = Core().BatteryCalcResult;
    EXPECT_EQ(r.MeasurementsTaken, 1);
    EXPECT_EQ(r.ExtraCount, 3); // 3 + 401 + 401 = 805, then 1206: the fourth does not fit
    // The three recordings count 400 bytes each as secondary bytes.
    EXPECT_EQ(r.SecondaryBytes, 1200);
    EXPECT_EQ(r.SavedText, "83"); // the default 80 codes + 3 recordings
    EXPECT_EQ(r.SecondLabel, "Sonic auscultations");
}

TEST_F(BatteryEstimate, TheAcousticTransmitterStartsWithOneByte)
{
    UseRecorder(TarnelTxNr, 2);
    OneRow(Interval(0, 0, 10, 1000));
    EstimateSetup(TarnelTxNr, 43689, 4);
    RunBatteryCalculation(1, Initiation);
    EXPECT_EQ(Core().BatteryCalcResult.MeasurementsTaken, 1); // 1 + 3 bytes
    EXPECT_EQ(Core().BatteryCalcResult.PrimaryBytes, 0);
}

TEST_F(BatteryEstimate, TypesWithoutAModelAreRefused)
{
    for (const TLoggerType type : {ltHalvane, TarnelRxNr, VostrelLCnr}) {
        UseRecorder(type, 1);
        OneRow(Interval(0, 0, 10, 1000));
        EstimateSetup(type, 1000, 500);
        TMBC_RES &r = Core().BatteryCalcResult;
        r.MeasurementsTaken = 77;
        r.FirstLabel = QStringLiteral("first");
        r.SavedText = QStringLiteral("12");
        // Its Boxes() lists the message boxes raised during the run.
        BoxRecorder boxes;

        RunBatteryCalculation(1, Initiation);

        ASSERT_EQ(boxes.Boxes().size(), 1u) << TypeNumber(type);
        EXPECT_EQ(boxes.Boxes()[0].Text, "This is not supported in battery calculation\rTerminating battery calculation");
        EXPECT_EQ(boxes.Boxes()[0].Caption, "Batt. calc. Error");
        EXPECT_EQ(boxes.Boxes()[0].Flags & MB_ICONMASK, MB_ICONERROR);
        // A refusal resets the counts, percentages, fraction and end time to a full, unused
        // battery at now, but leaves labels and saved text as they were.
        EXPECT_EQ(r.MeasurementsTaken, 0);
        EXPECT_EQ(r.BatteryAtInitiationPercent, 100);
        EXPECT_EQ(r.BatteryNowPercent, 100);
        EXPECT_EQ(r.BatteryFractionHigh, 255);
        EXPECT_EQ(r.BatteryFractionLow, 255);
        EXPECT_EQ(r.EndTime, Initiation);
        EXPECT_EQ(r.FirstLabel, "first");
        EXPECT_EQ(r.SavedText, "12");
    }
}

TEST_F(BatteryEstimate, TheRecordersPositionEndsTheReplay)
{
    // Rows of 3 measurements; the recorder is in cycle 2 at position 4 after
    // 2 measurements there: (14 + 3) x 3 + 2 = 53 measurements.
    UseRecorder(TesselZervaNr, 14);
    OneRow(Interval(0, 0, 10, 3));
    // A million bytes used keeps memory from ending the replay, so with 0 as the first argument
    // only the position can stop it.
    TBatteryCalcSetup &setup = EstimateSetup(TesselZervaNr, 261821, 1000000);
    setup.CycleNow = 2;
    setup.SeqPosNow = 4;
    setup.CountNow = 2;

    RunBatteryCalculation(0, Initiation);
    // 53 is one whole cycle of 14 positions plus positions 1 to 3 of cycle 2, at 3 measurements
    // each, and then 2 at position 4.
    EXPECT_EQ(Core().BatteryCalcResult.MeasurementsTaken, 53);

    // From the RID alone the position does not count: the memory does.
    setup.MemoryUsed = 300;
    // 300 bytes at 3 bytes a measurement give 100.
    RunBatteryCalculation(1, Initiation);
    EXPECT_EQ(Core().BatteryCalcResult.MeasurementsTaken, 100);
}

TEST_F(BatteryEstimate, SequenceEntryZeroAndEmptyIntervals)
{
    UseRecorder(TesselZervaNr, 14);
    Sequences().CalcIntervals = {};
    Sequences().CalcIntervals[0] = Interval(0, 0, 10, 0); // ends after every round
    Sequences().CalcIntervals[1] = Interval(0, 0, 20, 0);
    Sequences().CalcSequence = {0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2};
    // 30 bytes give ten rounds, 5 × 10 + 5 × 20 = 150 seconds.
    EstimateSetup(TesselZervaNr, 261821, 30);
    RunBatteryCalculation(1, Initiation);
    // Ten rounds alternating 10 s (entry 0 selects row 1) and 20 s.
    EXPECT_NEAR(Core().BatteryCalcResult.EndTime.value, Initiation.value + 150.0 / 86400, 1e-9);
}

TEST_F(BatteryEstimate, TwoIntervalRecordersAlternateTheirIntervals)
{
    UseRecorder(Vostrel3DNr, 0);
    Sequences().CalcIntervals = {};
    // A row's count is how many rounds it runs before the next sequence position: row 1 twice, row
    // 2 once.
    Sequences().CalcIntervals[0] = Interval(0, 0, 10, 2);
    Sequences().CalcIntervals[1] = Interval(0, 1, 0, 1);
    Sequences().CalcSequence = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2};
    EstimateSetup(Vostrel3DNr, 523551, 36); // 6 rounds of 6 bytes
    RunBatteryCalculation(0, Initiation);
    // 10, 10, 60, 10, 10, 60 seconds; the position never ends a classic recorder's replay.
    EXPECT_NEAR(Core().BatteryCalcResult.EndTime.value, Initiation.value + 160.0 / 86400, 1e-9);
    EXPECT_EQ(Core().BatteryCalcResult.Days, 0);
}

TEST_F(BatteryEstimate, DaysAndHoursOfALongSequence)
{
    UseRecorder(VostrelTDNr, 3);
    OneRow(Interval(0, 30, 0, 60000));
    // 101 rounds of 30 minutes are 50.5 hours: 2 days, and 2.5 hours truncated to 2.
    EstimateSetup(VostrelTDNr, 33554432, 6 * 101); // 50.5 hours
    RunBatteryCalculation(1, Initiation);
    EXPECT_EQ(Core().BatteryCalcResult.Days, 2);
    EXPECT_EQ(Core().BatteryCalcResult.Hours, 2);
}

TEST_F(BatteryEstimate, VariantsNameTheirMeasurement)
{
    struct Case {
        std::uint8_t Suffix;
        const char *First;
    };
    for (const Case &c : {Case{1, "Temperature"}, Case{2, "Pressure"}, Case{3, "Temp. & Salinity"}}) {
        UseRecorder(TesselZervaNr, 14);
        OneRow(Interval(0, 0, 10, 1000));
        TBatteryCalcSetup &setup = EstimateSetup(TesselZervaNr, 261821, 30);
        // The suffix index alone chooses the first label; this type reports no second label.
        setup.SuffixIndex = c.Suffix;
        RunBatteryCalculation(1, Initiation);
        EXPECT_EQ(Core().BatteryCalcResult.FirstLabel, c.First);
        EXPECT_EQ(Core().BatteryCalcResult.SecondLabel, "");
    }
}

TEST_F(BatteryEstimate, CorruptRegistersCannotHoldTheCallerForever)
{
    UseRecorder(TesselSonicNr, 5);
    TIntervalSummary row = Interval(0, 0, 10, 1000);
    row.Primary = 2;
    row.SecondaryCount = 0;
    OneRow(row);
    Core().CDSet.MemoryBytes = 0; // no recording fits: the memory never grows
    EstimateSetup(TesselSonicNr, 261309, 1000);
    // Caps the rounds so a replay whose memory never grows still ends; each capped round counts
    // one measurement, hence 5000.
    Sequences().BatteryCalcRoundLimit = 5000;
    RunBatteryCalculation(1, Initiation);
    EXPECT_EQ(Core().BatteryCalcResult.MeasurementsTaken, 5000);
}

} // namespace
} // namespace pelagon
