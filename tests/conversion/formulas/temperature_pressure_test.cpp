/*
 * Tests the conversion formulas: polynomial evaluation and integer powers, the polynomial
 * difference used for count compensation, 12-bit packing, and the conversion of pressure and
 * temperature counts into bar, depth, psi and degrees. The tests also cover references, linear
 * corrections, estimates, dive shifts and freeze periods. FormulaTest fixes a recorder type and
 * linear calibrations of 0.01 per count for pressure and temperature, with temperature correction
 * off, so 1000 counts read 10 bar. Tests then change single settings in the shared Core() and
 * Conversion() state before converting. Pressure passes the calibration sets, both temperatures at
 * 20 and the given count to ConvertPressureSample, recording range results in the fixture's oor.
 */
#include "conversion/formulas/util_conv.h"

#include "conversion_fixture.h"
#include "core/images/rid_ranges.h"

#include <cmath>
#include <vector>

namespace pelagon {
namespace {

class FormulaTest : public ConversionTest {
protected:
    void SetUp() override
    {
        ConversionTest::SetUp();
        Core().CurrentLogger.Model = TesselHulmaNr;
        // 0.01 bar and 0.01 °C per count, no temperature compensation.
        Core().Calibration.Pressure = {0, 0.01L};
        Core().Calibration.Temperature = {0, 0.01L};
        Core().NoTemperatureCorrection = true;
    }

    TPressureSample Pressure(std::uint16_t raw)
    {
        const TCalibrationSets &sets = Core().Calibration;
        return TUtilConv::ConvertPressureSample(false, sets.PressureReference, sets.Pressure, false, false, 20, 20,
                                                raw, oor);
    }

    // Out-of-range record updated by Pressure and by the temperature conversions in the tests.
    TOOR oor;
};

TEST(CalcPolynomial, DegreeZeroIsTheConstantAndOddPowersKeepTheirSign)
{
    const TCoefficientSet c{1.5L, 2, 3, 4};
    EXPECT_EQ(CalcPolynomial(c, 0, 7), 1.5L);
    // At x = -2 the terms are 2(-2), 3(4) and 4(-8), so the odd powers stay negative.
    EXPECT_EQ(CalcPolynomial(c, 3, -2), 1.5L - 4 + 12 - 32);
    // 1 + 2(-3) = -5.
    EXPECT_EQ(CalcPolynomialDouble({1, 2}, 1, -3), -5);
}

TEST(CalcPolynomial, PowersAreExactForSmallWholeNumbers)
{
    EXPECT_EQ(IntPower(3, 5), 243);
    EXPECT_EQ(IntPower(-2, 3), -8);
    // A negative exponent gives the reciprocal, 1/2² = 0.25, and exponent zero gives 1.
    EXPECT_EQ(IntPower(2, -2), 0.25L);
    EXPECT_EQ(IntPower(5, 0), 1);
}

// The polynomials are evaluated with shared powers, unrolled for each
// degree; every degree must give the bits of the plain term-by-term sum,
// asked again and with its set changed in place between the calls.
TEST(CalcPolynomial, SameBitsAsTheTermByTermSumWhateverWasAskedBefore)
{
    TCoefficientSet c{-3.1L, 0.013L, -2.7e-7L, 4.4e-11L, -1.9e-15L, 3.3e-20L, 1e-24L, -7e-29L, 2e-33L, 1e-37L, -3e-42L,
                      5e-47L};
    // termByTerm takes the constant as an argument, so PolyValue, whose constant is passed
    // separately, can be checked against it. It captures c by reference, so it always sums what c
    // holds at the time of the call.
    const auto termByTerm = [&](int degree, long double start, long double x) {
        long double sum = start;
        for (int i = 1; i <= degree; ++i)
            sum += c[static_cast<std::size_t>(i)] * IntPower(x, i);
        return sum;
    };
    for (const long double x : {0.0L, 1.0L, 2047.0L, 32768.5L, 65535.0L, -0.37L, 12.345678901234L}) {
        for (int degree = 0; degree <= 11; ++degree) {
            SCOPED_TRACE(static_cast<double>(x));
            SCOPED_TRACE(degree);
            // Each degree is asked twice with exact equality, so an answer must not depend on a
            // previous call.
            for (int round = 0; round < 2; ++round) {
                EXPECT_EQ(CalcPolynomial(c, degree, x), termByTerm(degree, c[0], x));
                EXPECT_EQ(TUtilConv::PolyValue(c, degree, 0.25L, x), termByTerm(degree, 0.25L, x));
            }
        }
    }
    const long double before = CalcPolynomial(c, 5, 1234);
    // Changing a coefficient in place must change the next answer.
    c[3] = 5e-11L;
    EXPECT_NE(CalcPolynomial(c, 5, 1234), before);
    EXPECT_EQ(CalcPolynomial(c, 5, 1234), termByTerm(5, c[0], 1234));

    // A change above the degree asked for leaves that answer as it was and
    // counts as soon as a higher degree is asked for.
    EXPECT_EQ(CalcPolynomial(c, 2, 1234), termByTerm(2, c[0], 1234));
    c[5] = 4e-20L;
    // c[5] is above degree 2, so the degree-2 answer stays the same, while degree 5 picks the
    // change up.
    EXPECT_EQ(CalcPolynomial(c, 2, 1234), termByTerm(2, c[0], 1234));
    EXPECT_EQ(CalcPolynomial(c, 5, 1234), termByTerm(5, c[0], 1234));

    // A set changed and changed back, with another set asked in between,
    // gets the answers of what it holds each time.
    const TCoefficientSet first = c;
    TCoefficientSet other = c;
    other[1] = 0.02L;
    for (int round = 0; round < 2; ++round) {
        c = first;
        EXPECT_EQ(CalcPolynomial(c, 5, 1234), termByTerm(5, c[0], 1234));
        // other differs only in c[1]; once c takes the same value, the two must agree.
        EXPECT_NE(CalcPolynomial(other, 5, 1234), CalcPolynomial(c, 5, 1234));
        c[1] = 0.02L;
        EXPECT_EQ(CalcPolynomial(c, 5, 1234), CalcPolynomial(other, 5, 1234));
    }

    // Many sets asked in turn, some changed between the rounds: each answer
    // is that of what its set holds.
    std::vector<TCoefficientSet> many(40, first);
    for (std::size_t k = 0; k < many.size(); ++k)
        many[k][2] = -2.7e-7L * static_cast<long double>(k + 1);
    for (int round = 0; round < 3; ++round) {
        for (std::size_t k = 0; k < many.size(); ++k) {
            SCOPED_TRACE(k);
            // c is set to the set under test because termByTerm reads c.
            c = many[k];
            const long double expected = termByTerm(5, c[0], 2047);
            EXPECT_EQ(CalcPolynomial(many[k], 5, 2047), expected);
            EXPECT_EQ(CalcPolynomial(many[k], 5, 2047), expected);
            // After each check, this set's fourth-power coefficient alternates between two values,
            // so every later round checks sets changed since their last call.
            many[k][4] = round % 2 == 0 ? 1e-15L : -1.9e-15L;
        }
    }
}

TEST(UtilConv, CompensationAddsTheDifferenceOfThePolynomialBetweenTheTemperatures)
{
    const TCoefficientSet c{99, 2, 1};
    // raw + P(Tr) - P(T) with P(t) = 2t + t^2; c0 plays no part.
    EXPECT_EQ(TUtilConv::PolyDifference(c, 2, 0, 3, 1000, 5), 1000 + 35 - 15);
    // The constant 7 replaces c0 = 99: 7 + 2·2 + 2² = 15.
    EXPECT_EQ(TUtilConv::PolyValue(c, 2, 7, 2), 7 + 4 + 4);
}

TEST(UtilConv, TwelveBitPackingRoundTrips)
{
    // The arguments are the low byte and high nibble of two 12-bit values, 0x134 and 0xA78. The
    // packed bytes are the second value's low byte, then the first value's low byte, then the
    // first value's nibble above the second's.
    const auto packed = TUtilConv::Pack12BitPair(0x34, 0x1, 0x78, 0xA);
    EXPECT_EQ(packed, (std::array<std::uint8_t, 3>{0x78, 0x34, 0x1A}));
    EXPECT_EQ(TUtilConv::Unpack12BitPair(packed[0], packed[1], packed[2]), (std::array<std::uint16_t, 2>{0x134, 0xA78}));
    // The TD layout puts the first value's low byte first and the second value's nibble in the
    // high half of the third byte.
    EXPECT_EQ(TUtilConv::Pack12BitPairTD(0x34, 0x1, 0x78, 0xA), (std::array<std::uint8_t, 3>{0x34, 0x78, 0xA1}));
    // Byte pairs join low byte first: 1, 2 gives 0x201, and 0xFF, 0xFF gives 0xFFFF.
    EXPECT_EQ(AssembleSampleWords({1, 2, 3, 4, 0xFF, 0xFF}), (std::array<std::uint16_t, 3>{0x201, 0x403, 0xFFFF}));
}

TEST_F(FormulaTest, PressureUnits)
{
    struct Case {
        const char *name;
        std::uint8_t unit;
        bool seawater;
        long double expected;
    };
    // 1000 counts at 0.01 are 10 bar. Over standard gravity these give the fresh-water metres,
    // which seawater divides further by 1.026.
    const long double metres = 10 * (100 / 9.80665L);
    const Case cases[] = {
        {"bar", 0, true, 10},
        {"m, fresh water", 1, false, metres},
        {"m, seawater", 1, true, metres / 1.026L},
        {"fathom, seawater", 2, true, metres / 1.026L / 1.8287999879299202L},
        {"psi", 3, true, 10 * 14.5037744L},
    };
    for (const Case &c : cases) {
        Core().PressureUnits.Unit = c.unit;
        Conversion().Formulas.UseSWD = c.seawater;
        const TPressureSample sample = Pressure(1000);
        EXPECT_NEAR(static_cast<double>(sample.Value), static_cast<double>(c.expected), 1e-12) << c.name;
        EXPECT_EQ(sample.Value2, sample.Value) << c.name;
        EXPECT_NEAR(static_cast<double>(sample.Bar), 10, 1e-15) << c.name;
        // SalinityPressure is ten times the bar value.
        EXPECT_NEAR(static_cast<double>(sample.SalinityPressure), 100, 1e-13) << c.name;
        EXPECT_EQ(sample.UvResult, OorInside) << c.name;
    }
}

TEST_F(FormulaTest, UserGravityOnlyWithTheCallersFlag)
{
    Core().PressureUnits.Unit = 1;
    Conversion().Formulas.UseSWD = false;
    Conversion().Formulas.UserGravityOn = true;
    Conversion().Formulas.UserGravity = 10;
    const TCalibrationSets &sets = Core().Calibration;
    const auto with = TUtilConv::ConvertPressureSample(false, sets.PressureReference, sets.Pressure, false, true, 20,
                                                       20, 1000, oor);
    // At g = 10, the 10 bar give 10 × 100 / 10 = 100 m. Pressure passes false for the gravity flag
    // and keeps standard gravity, giving 101.97 m.
    EXPECT_NEAR(static_cast<double>(with.Value), 100, 1e-12);
    EXPECT_NEAR(static_cast<double>(Pressure(1000).Value), 101.97162129779283, 1e-9);
}

TEST_F(FormulaTest, NegativeDepthBecomesZeroOnlyWhenAsked)
{
    Core().PressureUnits.Unit = 1;
    Conversion().Formulas.UseSWD = false;
    Core().Calibration.Pressure = {-0.0196133L};
    // A constant of -0.0196133 bar gives -0.0196133 × 100 / 9.80665 = -0.2 m at any count.
    EXPECT_NEAR(static_cast<double>(Pressure(500).Value), -0.2, 1e-12);
    Core().NoNegativePressure = true;
    // The clamp touches only the unit value; Bar keeps its sign.
    EXPECT_EQ(Pressure(500).Value, 0);
    EXPECT_NEAR(static_cast<double>(Pressure(500).Bar), -0.0196133, 1e-15);
}

TEST_F(FormulaTest, ReferenceAndLinearCorrectionWorkInBar)
{
    Conversion().Formulas.PressureReference = 1.5L;
    Core().PressureLinearCorrection.On = true;
    Conversion().Formulas.PressureLinearRate = 0.001L;
    Core().ConvertedMeasurementTime.Seconds = 500;
    const TCalibrationSets &sets = Core().Calibration;
    const auto sample = TUtilConv::ConvertPressureSample(false, sets.PressureReference, sets.Pressure, true, false,
                                                         20, 20, 1000, oor);
    // 10 bar, minus the 1.5 reference, plus a drift of 0.001 × 500 s = 0.5.
    EXPECT_NEAR(static_cast<double>(sample.Bar), 10 - 1.5 + 0.5, 1e-15);
}

TEST_F(FormulaTest, CompensatedCountIsClampedBeforeThePolynomial)
{
    Core().NoTemperatureCorrection = false;
    // P(t) = 1000 t: from 0 °C to a reference of 70 °C adds 70000 counts.
    Core().Calibration.PressureReference = {0, 1000};
    Conversion().OutOfRange.PressureDV = {{0, 0, 0, 0}, {65535, 65535, 65535, 65535}};
    const TCalibrationSets &sets = Core().Calibration;
    const auto sample = TUtilConv::ConvertPressureSample(false, sets.PressureReference, sets.Pressure, false, false,
                                                         0, 70, 0, oor);
    // Count 0 plus 70000 exceeds the 65535 upper limit set above. Both the count and the
    // compensation stop there, and 65535 × 0.01 = 655.35 bar.
    EXPECT_EQ(sample.CompensatedCount, 65535);
    EXPECT_EQ(sample.CompensationCounts, 65535);
    EXPECT_NEAR(static_cast<double>(sample.Bar), 655.35, 1e-12);
}

TEST_F(FormulaTest, OutOfRangePressureCountTakesItsLinearEstimate)
{
    Conversion().Formulas.PressureEstimationOn = true;
    Conversion().Formulas.PressureEstimate = {0.5L, 1, 0};
    // 4096 lies above the DV range. The line gives 4096 × 0.5 + 1, and the estimate's count goes
    // to 1.
    const TPressureSample sample = Pressure(4096);
    EXPECT_EQ(sample.DvResult, OorAbove);
    EXPECT_EQ(sample.Bar, 4096 * 0.5L + 1);
    EXPECT_EQ(Conversion().Formulas.PressureEstimate.Count, 1);
}

TEST_F(FormulaTest, TemperatureInCelsiusAndFahrenheit)
{
    TTemperatureSample sample = ConvertTemperatureSample(false, nullptr, 0, false, false, oor, false, 2000);
    EXPECT_EQ(sample.Celsius, 20);
    EXPECT_EQ(sample.Value, 20);
    EXPECT_EQ(sample.CorrectionTemperature, 20);
    Core().TemperatureUnits.Unit = 1;
    Conversion().Formulas.TemperatureReference = 5;
    // With the reference applied, 20 − 5 = 15 °C, shown as 15 × 9/5 + 32 = 59 °F in both values.
    sample = ConvertTemperatureSample(false, nullptr, 0, false, true, oor, true, 2000);
    EXPECT_EQ(sample.Celsius, 15);
    EXPECT_EQ(sample.Value, 59);
    EXPECT_EQ(sample.Value2, 59);
    EXPECT_EQ(sample.CorrectionTemperature, 20.0L); // the fixed reference
}

TEST_F(FormulaTest, CalibrationPolynomialsRunToTheFifthPower)
{
    // A fifth-power coefficient of 2^-50 adds 2000^5 x 2^-50 = 28.42... at 2000 counts.
    const long double c5 = std::ldexp(1.0L, -50);
    const long double fifth = 2000.0L * 2000 * 2000 * 2000 * 2000 * c5;
    Core().Calibration.Temperature = {0, 0.01L, 0, 0, 0, c5};
    Core().Calibration.Pressure = {0, 0.01L, 0, 0, 0, c5};
    // Both channels use the same set, so each conversion must reach the fifth coefficient.
    const TTemperatureSample t = ConvertTemperatureSample(false, nullptr, 0, false, false, oor, false, 2000);
    EXPECT_NEAR(double(t.Celsius), double(20 + fifth), 1e-9);
    EXPECT_NEAR(double(Pressure(2000).Bar), double(20 + fifth), 1e-9);
}

TEST_F(FormulaTest, LinearTemperatureEstimateCountsOnlyOutsideCounts)
{
    TLinearEstimate &estimate = Conversion().Formulas.TemperatureEstimate;
    estimate = {2, 1, 0};
    // With slope 2 and intercept 1, 4095 is still inside, so it is taken as is and not counted.
    TTemperatureSample sample = ConvertTemperatureSample(false, nullptr, 0, true, false, oor, false, 4095);
    EXPECT_EQ(sample.DecimalValue, 4095);
    EXPECT_EQ(estimate.Count, 0);
    // 4096 is outside: 2 × 4096 + 1 = 8193, and one use is counted.
    sample = ConvertTemperatureSample(false, nullptr, 0, true, false, oor, false, 4096);
    EXPECT_TRUE(sample.DvOutOfRange);
    EXPECT_EQ(sample.DecimalValue, 8193);
    EXPECT_EQ(estimate.Count, 1);
    // With the estimate flag off, the same count is not counted again.
    sample = ConvertTemperatureSample(false, nullptr, 0, false, false, oor, false, 4096);
    EXPECT_EQ(estimate.Count, 1);
}

TEST_F(FormulaTest, DiveShiftNearTheEndUsesTheLastStoredCount)
{
    std::vector<std::uint16_t> raws;
    for (std::int32_t i = 0; i < 3; ++i)
        ConvertTemperatureSample(true, &raws, i, false, false, oor, false, static_cast<std::uint16_t>(100 * (i + 1)));
    ConvertTemperatureSample(true, &raws, 1, false, false, oor, false, 999); // stored once only
    EXPECT_EQ(raws, (std::vector<std::uint16_t>{100, 200, 300}));
    Conversion().Formulas.DiveShiftStart = 0;
    Conversion().Formulas.DiveShiftEnd = 10;
    Conversion().Formulas.DiveShift = 1;
    // A shift of 1 within measurements 0 to 10 reads the next stored count, so measurement 0 gets
    // 200.
    EXPECT_EQ(ConvertTemperatureSample(false, &raws, 0, false, false, oor, false, 100).RawUsed, 200);
    // Measurement 2 has no stored count after it, so the last stored count, 300, is used.
    EXPECT_EQ(ConvertTemperatureSample(false, &raws, 2, false, false, oor, false, 300).RawUsed, 300);
}

TEST_F(FormulaTest, CorrectionTemperatureFromFreezeDefinitionOrLimit)
{
    Conversion().Formulas.FreezeDef = {true, 5, 10, 3.5L};
    // From <= n <= To, both ends frozen.
    const struct {
        std::int32_t Measurement;
        long double Expected;
    } cases[] = {{4, 30}, {5, 3.5L}, {7, 3.5L}, {10, 3.5L}, {11, 30}};
    for (const auto &c : cases)
        EXPECT_EQ(TUtilConv::CorrectionTemperature(true, c.Measurement, 30), c.Expected) << c.Measurement;
    // With the first argument false, the freeze definition is ignored.
    EXPECT_EQ(TUtilConv::CorrectionTemperature(false, 7, 30), 30);
    Core().LimitTempCorrOTCR = true;
    // The upper end of the temperature's calibration range.
    RidDecoding().Temperature.EngAtLow = 25;
    // With the limit on, 30 is held to 25.
    EXPECT_EQ(TUtilConv::CorrectionTemperature(false, 7, 30), 25);
}

TEST_F(FormulaTest, TemperatureCorrectionSwitches)
{
    Core().NoTemperatureCorrection = false;
    EXPECT_TRUE(TUtilConv::UseTemperatureCorrection(true));
    Core().NoTempCorrOTCR = true;
    // NoTempCorrOTCR turns correction off only for calls passing true, while
    // NoTemperatureCorrection also turns it off for calls passing false.
    EXPECT_FALSE(TUtilConv::UseTemperatureCorrection(true));
    EXPECT_TRUE(TUtilConv::UseTemperatureCorrection(false));
    Core().NoTemperatureCorrection = true;
    EXPECT_FALSE(TUtilConv::UseTemperatureCorrection(false));
}

TEST_F(FormulaTest, PainePressureInPsiIsThePolynomialBeforeCorrections)
{
    Core().CurrentLogger.Model = VostrelJXnr;
    TCalibrationSets &sets = Core().Calibration;
    sets = {};
    sets.T2ohm = {1000};     // 1000 ohms whatever the count
    sets.Temperature = {20}; // Pt1000: 20 °C
    sets.P2volt = {0, 0.001L};
    sets.Pressure = {0, 0, 0, 0, 0, 100, 0, 0, 10}; // psi = 10 + 100 V
    Conversion().Formulas.SkipTemperatureCountCompensation = true;
    Conversion().Formulas.SkipPressureCountCompensation = true;
    Conversion().Formulas.PressureReference = 1;
    TOOR ti, t, p;
    const TSampleFlags flags{.PressureReference = true};
    Core().PressureUnits.Unit = 3;
    TPaineSample sample = ConvertPaineSample(0, 0, 1000, flags, {ti, t, p});
    // 1000 counts × 0.001 = 1 V, which the pressure set turns into 110 psi.
    EXPECT_NEAR(static_cast<double>(sample.Volts), 1, 1e-15);
    // In psi the value is the polynomial alone; the reference of 1 is not subtracted.
    EXPECT_NEAR(static_cast<double>(sample.Pressure), 110, 1e-13);
    EXPECT_EQ(sample.TemperatureCelsius, 20);
    Core().PressureUnits.Unit = 0;
    sample = ConvertPaineSample(0, 0, 1000, flags, {ti, t, p});
    // In bar, the same 110 psi are converted first and the reference of 1 is then subtracted.
    EXPECT_NEAR(static_cast<double>(sample.Pressure), static_cast<double>(110 / 14.5037744L - 1), 1e-13);
}

TEST_F(FormulaTest, TDSampleCompensatesTheTemperatureCountByTheInnerTemperature)
{
    Core().CurrentLogger.Model = VostrelTDNr;
    TCalibrationSets &sets = Core().Calibration;
    sets.InnerTemperature = {10};                    // Ti = Tc = 10 °C
    sets.TemperatureCountCompensation = {0, 1};      // + (T1 - Tc) counts
    Core().NoTemperatureCorrection = true;
    TOOR ti, t, p;
    const TTDSample sample = ConvertTDSample(0, 2000, 1000, {}, {ti, t, p}, 0, nullptr);
    EXPECT_EQ(sample.InnerTemperature, 10);
    // The 2000 count gains 10 compensation counts to reach 2010, which becomes the stored word and
    // 20.1 °C at 0.01 per count.
    EXPECT_EQ(sample.CompensatedTemperatureRounded, 2010);
    EXPECT_EQ(sample.TemperatureCompensationCounts, 10);
    EXPECT_EQ(sample.TemperatureWord, 2010);
    EXPECT_NEAR(static_cast<double>(sample.Temperature.Celsius), 20.1, 1e-15);
    // With NoTemperatureCorrection on, the pressure count stays uncompensated, so 1000 counts give
    // 10 bar.
    EXPECT_EQ(sample.CompensatedPressureRounded, 1000);
    EXPECT_NEAR(static_cast<double>(sample.Pressure.Bar), 10, 1e-15);
}

} // namespace
} // namespace pelagon
