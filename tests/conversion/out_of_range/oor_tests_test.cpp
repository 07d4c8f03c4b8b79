/*
 * Tests the out-of-range checks, which compare raw counts and converted unit values against limit
 * tables in the conversion's out-of-range settings and then count, keep or replace them. Each
 * check works on a TOOR record that keeps its counters, last good count and replacement text from
 * one call to the next. Call order therefore matters: a count found inside limits becomes the
 * substitute for later outside counts. Tests change the settings through the fixture before
 * calling the checks. Further tests cover how decoded calibration ranges become limit columns, and
 * the names the report prints.
 */
#include "conversion/out_of_range/oor_tests.h"

#include "conversion/formulas/util_conv.h"

#include "conversion_fixture.h"
#include "core/images/rid_ranges.h"

#include <vector>

namespace pelagon {
namespace {

class OutOfRange : public FreshConversion {
protected:
    // Returns a reference, so assignments through it change the settings that the check functions
    // read for the rest of the test.
    static TOutOfRangeSettings &Settings() { return Conversion().OutOfRange; }
};

// One decimal-value case: the correction method to set, the count to test, the expected result,
// DV.Value, DV.Text and Corrected counter afterwards.
struct DvCase {
    const char *name;
    std::uint8_t method;
    std::uint16_t count;
    std::uint8_t result;
    std::uint16_t value;
    const char *text;
    std::int32_t corrected;
};

class DecimalValueCases : public OutOfRange, public ::testing::WithParamInterface<DvCase> {};

// Limits 50..4050 (set 2); the last good count before the test is 1234.
TEST_P(DecimalValueCases, DetectAndCorrect)
{
    const DvCase &c = GetParam();
    Settings().DvCorrectionMethod = c.method;
    TOOR record;
    // Primes LastGood with 1234, which lies inside set 2's limits, so method 1 has a count to fall
    // back to.
    TestDecimalValueT(1234, 2, record);
    const std::uint8_t result = TestDecimalValueT(c.count, 2, record);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(record.DV.Value, c.value);
    EXPECT_EQ(record.DV.Text, QString::fromLatin1(c.text));
    // The priming call was inside, so Detected is 1 exactly when the tested count fell outside.
    EXPECT_EQ(record.DV.Detected, c.result == OorInside ? 0 : 1);
    EXPECT_EQ(record.DV.Corrected, c.corrected);
}

// Method 0 keeps the count, 1 takes the last good count, 2 takes the crossed limit; method 7 still
// counts a correction and sets Text but leaves Value unchanged.
INSTANTIATE_TEST_SUITE_P(
    Values, DecimalValueCases,
    ::testing::Values(DvCase{"lower_limit_is_inside", 2, 50, OorInside, 50, "", 0},
                      DvCase{"upper_limit_is_inside", 2, 4050, OorInside, 4050, "", 0},
                      DvCase{"keep_below", 0, 49, OorBelow, 49, "", 0},
                      DvCase{"keep_above", 0, 4051, OorAbove, 4051, "", 0},
                      DvCase{"last_good_below", 1, 49, OorBelow, 1234, "1234", 1},
                      DvCase{"last_good_above", 1, 4095, OorAbove, 1234, "1234", 1},
                      DvCase{"limit_below", 2, 3, OorBelow, 50, "50", 1},
                      DvCase{"limit_above", 2, 4095, OorAbove, 4050, "4050", 1},
                      DvCase{"unknown_method_counts_but_keeps", 7, 4095, OorAbove, 4095, "4095", 1}),
    [](const ::testing::TestParamInfo<DvCase> &info) { return std::string(info.param.name); });

// 2000 is inside set 1 and becomes the last good; 4093, 4094 and 10 fall outside and are each
// written as 2000. Then 2100 is inside again and empties Text.
TEST_F(OutOfRange, ARunOfOutsideCountsTakesTheLastGoodCountBeforeIt)
{
    Settings().DvCorrectionMethod = 1;
    TOOR record;
    std::vector<std::uint16_t> values;
    for (const std::uint16_t count : {2000, 4093, 4094, 10, 2100}) {
        TestDecimalValueT(count, 1, record);
        values.push_back(record.DV.Value);
    }
    EXPECT_EQ(values, (std::vector<std::uint16_t>{2000, 2000, 2000, 2000, 2100}));
    EXPECT_EQ(record.DV.Detected, 3);
    EXPECT_EQ(record.DV.Corrected, 3);
    EXPECT_TRUE(record.DV.Text.isEmpty());
}

TEST_F(OutOfRange, TheLimitSetDecidesWhatIsDetected)
{
    // Full scale for pressure is 0..4095 here, so set 0 flags none of these counts.
    const std::vector<std::uint16_t> counts{0, 5, 20, 3000, 4060, 4093};
    auto detected = [&](std::uint8_t set) {
        TOOR record;
        for (const std::uint16_t count : counts)
            TestDecimalValueP(count, set, record);
        return record.DV.Detected;
    };
    EXPECT_EQ(detected(0), 0);
    // Column 3 is the user set; with 10..4090 the counts 0, 5 and 4093 are outside, giving 3.
    Settings().PressureDV.Lower[3] = 10;
    Settings().PressureDV.Upper[3] = 4090;
    EXPECT_EQ(detected(3), 3);
    // Set 1's default limits leave only 3000 inside.
    EXPECT_EQ(detected(1), 5);
    EXPECT_EQ(detected(9), 0) << "an unknown set tests against full scale";
}

TEST_F(OutOfRange, EachChannelTestsAgainstItsOwnTables)
{
    TOOR record;
    EXPECT_EQ(TestDecimalValueC(4092, 0, record), OorAbove); // conductivity full scale ends at 4090
    EXPECT_EQ(TestDecimalValueT(4092, 0, record), OorInside);
    EXPECT_EQ(TestDecimalValueTi(4095, 0, record), OorInside);
    EXPECT_EQ(TestDecimalValueAux(4096, 0, record), OorAbove);
    EXPECT_EQ(TestDecimalValueAngle(0, 0, record, 1), OorBelow); // angles start at 1
    // Angle numbers start at 1, so AngleDV[2] belongs to angle 3: 60 is below its new limit of
    // 100, while angle 2 keeps its own table.
    Settings().AngleDV[2].Lower[0] = 100;
    EXPECT_EQ(TestDecimalValueAngle(60, 0, record, 3), OorBelow);
    EXPECT_EQ(TestDecimalValueAngle(60, 0, record, 2), OorInside);
}

// A range found in the RID fills column 2 from SourceRaw[2], one found in the backup fills column
// 1 from SourceRaw[1]. A range not found leaves the defaults, whatever SourceRaw holds.
TEST_F(OutOfRange, CalibrationRangesBecomeTheRbdAndRidColumns)
{
    ResetRidDecoding();
    TRidDecoding &ranges = RidDecoding();
    ranges.Temperature.FoundInRid = true;
    ranges.Temperature.SourceRaw[2] = {120, 3900};
    ranges.Pressure.FoundInBackup = true;
    ranges.Pressure.SourceRaw[1] = {200, 3800};
    ranges.Conductivity.SourceRaw[2] = {1, 2}; // left from an earlier decoding: not found this time
    ranges.ZAngle.FoundInRid = true;
    ranges.ZAngle.SourceRaw[2] = {300, 3700};
    SetDvLimitsFromCalibrationRanges();
    // Resetting the decoding afterwards shows that the limits were copied into the settings.
    ResetRidDecoding();

    const TOutOfRangeSettings &s = Settings();
    EXPECT_EQ(s.TemperatureDV.Lower, (TDvLimitColumn{0, 50, 120, 0}));
    EXPECT_EQ(s.TemperatureDV.Upper, (TDvLimitColumn{4095, 4050, 3900, 4095}));
    EXPECT_EQ(s.PressureDV.Lower, (TDvLimitColumn{0, 200, 50, 0}));
    EXPECT_EQ(s.PressureDV.Upper, (TDvLimitColumn{4095, 3800, 4050, 4095}));
    EXPECT_EQ(s.ConductivityDV.Lower, DefaultConductivityDvLimits.Lower);
    EXPECT_EQ(s.ConductivityDV.Upper, DefaultConductivityDvLimits.Upper);
    EXPECT_EQ(s.AngleDV[2].Lower, (TDvLimitColumn{1, 50, 300, 50}));
    EXPECT_EQ(s.AngleDV[0].Lower, DefaultAngleDvLimits.Lower);

    TOOR record;
    // 100 is below the calibrated 120 of set 2 but inside set 1's default lower limit of 50.
    EXPECT_EQ(TestDecimalValueT(100, 2, record), OorBelow);
    EXPECT_EQ(TestDecimalValueT(100, 1, record), OorInside);
    EXPECT_EQ(TestDecimalValueP(3850, 1, record), OorAbove);
}

// Unit values are tested against fixed limits; traced here, temperature is -5..? inside 20, and
// the method decides what replaces an outside value.
TEST_F(OutOfRange, UnitValuesAreReplacedByTheChosenMethod)
{
    TOOR record;
    long double t = 20;
    EXPECT_EQ(TestUnitValueT(t, record), OorInside);
    t = 60;
    EXPECT_EQ(TestUnitValueT(t, record), OorAbove);
    // Method 0 detects the value but leaves it and the Corrected counter as they were.
    EXPECT_EQ(t, 60);
    EXPECT_EQ(record.UV.Corrected, 0);

    Settings().UvCorrectionMethod = 1;
    t = -6;
    EXPECT_EQ(TestUnitValueT(t, record), OorBelow);
    // Method 1 writes the last inside value, 20, while Tested keeps the rejected -6.
    EXPECT_EQ(t, 20);
    EXPECT_EQ(record.UV.Tested, -6);

    Settings().UvCorrectionMethod = 2;
    t = -6;
    TestUnitValueT(t, record);
    // Method 2 writes the crossed limit: -5 for temperature, 50 for salinity.
    EXPECT_EQ(t, -5);
    long double s = 51;
    TestUnitValueS(s, record);
    EXPECT_EQ(s, 50);
    // Detected counts 60, -6, -6 and 51; Corrected counts only the last three.
    EXPECT_EQ(record.UV.Detected, 4);
    EXPECT_EQ(record.UV.Corrected, 3);
}

TEST_F(OutOfRange, DepthAndBarLimitsAgree)
{
    TOOR depth;
    long double metres = 950;
    EXPECT_EQ(TestUnitValueDepth(metres, depth), OorAbove);
    TOOR bar;
    // 950 m expressed in bar: 950 × 9.80665 / 100.
    long double pressure = 950 / (100 / 9.80665L); // about 93.2 bar
    EXPECT_EQ(TestUnitValueBar(pressure, bar), OorAbove);
    Settings().UvCorrectionMethod = 2;
    TestUnitValueBar(pressure, bar);
    // The bar limit is the depth limit in bar: 900 × 9.80665 / 100 = 88.25985, so 900 m is the
    // upper depth limit.
    EXPECT_NEAR(static_cast<double>(pressure), 88.25985, 1e-5);
    long double inside = 88.2;
    EXPECT_EQ(TestUnitValueBar(inside, bar), OorInside);
}

// 100 becomes LastGood; 10 is below set 1 and is replaced, setting Text to "100"; 99 °C is an
// outside unit value.
TEST_F(OutOfRange, ResetClearsOnlyTheCounters)
{
    Settings().DvCorrectionMethod = 1;
    TOOR record;
    TestDecimalValueT(100, 1, record);
    TestDecimalValueT(10, 1, record);
    long double t = 99;
    TestUnitValueT(t, record);
    TUtilConv::ResetOOR(record);
    EXPECT_EQ(record.DV.Detected, 0);
    EXPECT_EQ(record.DV.Corrected, 0);
    EXPECT_EQ(record.UV.Detected, 0);
    EXPECT_EQ(record.DV.LastGood, 100);
    EXPECT_EQ(record.DV.Text, "100");
    EXPECT_EQ(record.UV.Tested, 99);
}

TEST(OutOfRangeNames, AsTheReportPrintsThem)
{
    EXPECT_EQ(DvLimitSetName(0), "Full Scale (1-4094)");
    EXPECT_EQ(DvLimitSetName(3), "User definition");
    EXPECT_EQ(DvCorrectionMethodName(2), "Max/Min DV-limits");
    EXPECT_EQ(UvCorrectionMethodName(2), "Max/Min UV-limits");
    EXPECT_EQ(UvCorrectionMethodName(1), "Last value before");
    // A method index without a name yields an empty string.
    EXPECT_EQ(DvCorrectionMethodName(3), "");
}

} // namespace
} // namespace pelagon
