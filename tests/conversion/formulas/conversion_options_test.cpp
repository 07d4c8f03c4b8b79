#include "conversion/formulas/conversion_options.h"

#include "conversion/formulas/util_conv.h"
#include "conversion_fixture.h"
#include "core/calibration/pressure_units.h"
#include "support/measured_channels.h"
#include "support/recorder_setup.h"

#include <algorithm>
#include <vector>

namespace pelagon {
namespace {

class ConversionOptionsTest : public ConversionTest {
protected:
    void SetUp() override
    {
        ConversionTest::SetUp();
        // 0.01 per count, and a square term to tell a line from the polynomial.
        Core().Calibration.Pressure = {1, 0.01L, 1e-6L};
        Core().Calibration.Temperature = {0, 0.01L};
        Core().Calibration.InnerTemperature = {0, 0.01L};
        Core().NoTemperatureCorrection = true;
    }

    static long double PressureAt(long double v)
    {
        const TCoefficientSet &c = Core().Calibration.Pressure;
        return c[0] + c[1] * v + c[2] * v * v;
    }

    TOOR oor;
};

// Each offset reaches the reference its formula subtracts, with the sign
// the offset frame stores (a positive value is subtracted), and only when
// the conversion's road applies it: a reconversion the dialogs' switches,
// a retrieval their "use at next data retrieval" ticks.
TEST_F(ConversionOptionsTest, EachAppliedOffsetBecomesTheReferenceItsFormulaSubtracts)
{
    test::UseRecorder(VostrelTDNr, 1); // temperature, pressure and inner temperature
    TReconversionSettings &recon = Conversion().Recon;
    recon.TemperatureOffset = {true, 0.5, false, 1};
    recon.InnerTemperatureOffset = {true, -0.25, false, 1};
    recon.PressureOffset = {true, 0.75, true, 1};
    const TFormulaSettings &f = Conversion().Formulas;

    const TAppliedOptions reconversion = AppliedOptionsFor(true);
    EXPECT_TRUE(reconversion.TemperatureOffset);
    EXPECT_TRUE(reconversion.InnerTemperatureOffset);
    EXPECT_TRUE(reconversion.PressureOffset);
    UseAppliedReferences(reconversion);
    EXPECT_EQ(f.TemperatureReference, 0.5L);
    EXPECT_EQ(f.InnerTemperatureReference, -0.25L);
    EXPECT_EQ(f.PressureReference, 0.75L);

    const TTemperatureSample t = ConvertTemperatureSample(false, nullptr, 0, false, true, oor, false, 1200);
    EXPECT_EQ(t.Celsius, 11.5L);
    // The pressure is compensated for the corrected temperature.
    EXPECT_EQ(t.CorrectionTemperature, 11.5L);
    const TInnerTemperature ti =
        ConvertInnerTemperature(1200, Core().Calibration.InnerTemperature, false, true, oor, false);
    EXPECT_EQ(ti.Value, 12.25L);
    const TCalibrationSets &sets = Core().Calibration;
    const TPressureSample p =
        TUtilConv::ConvertPressureSample(false, sets.PressureReference, sets.Pressure, true, false, 20, 20, 1000, oor);
    EXPECT_NEAR(static_cast<double>(p.Bar), static_cast<double>(PressureAt(1000) - 0.75L), 1e-15);

    // A retrieval: only the pressure's tick is on. Not applied, nothing to
    // subtract, and nothing for a report to name.
    const TAppliedOptions retrieval = AppliedOptionsFor(false);
    EXPECT_FALSE(retrieval.TemperatureOffset);
    EXPECT_FALSE(retrieval.InnerTemperatureOffset);
    EXPECT_TRUE(retrieval.PressureOffset);
    UseAppliedReferences(retrieval);
    EXPECT_EQ(f.TemperatureReference, 0);
    EXPECT_EQ(f.InnerTemperatureReference, 0);
    EXPECT_EQ(f.PressureReference, 0.75L);
}

// An option applies only to a channel the recorder measures: a
// pressure-only variant has no temperature to offset, estimate or fix the
// reference of; a temperature-only variant no pressure to offset, estimate
// or correct over time; and the inner temperature's estimate goes with the
// temperature's on a recorder that measures one.
TEST_F(ConversionOptionsTest, OptionsApplyOnlyToTheChannelsTheRecorderMeasures)
{
    TReconversionSettings &recon = Conversion().Recon;
    recon.TemperatureOffset = {true, 0.5, true, 1};
    recon.PressureOffset = {true, 0.75, true, 1};
    recon.TemperatureEstimation = {true, true};
    recon.PressureEstimationOn = true;
    recon.PressureEstimationAtRetrieve = true;
    struct Case {
        const char *Name;
        TLoggerType Type;
        int Suffix; // the T variant's, -1 none
        bool Temperature;
        bool Pressure;
        bool Inner;
    };
    const Case cases[] = {
        {"temperature and pressure", TesselZervaNr, -1, true, true, false},
        {"pressure only", TesselZervaNr, 2, false, true, false},
        {"temperature only", TesselZervaNr, 1, true, false, false},
        {"with an inner temperature", VostrelTDNr, -1, true, true, true},
        {"temperature alone", TesselHeartNr, -1, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        test::UseRecorder(c.Type, 1);
        Core().CurrentLogger.VariantFlag = c.Suffix >= 0;
        Core().ModelNameSuffixIndex = static_cast<std::uint8_t>(std::max(c.Suffix, 0));
        // After the choice of the type, which switches these off.
        Core().FixedTemperatureReference = true;
        Core().PressureLinearCorrection = {true, -200, 4};
        for (const bool reconversion : {true, false}) {
            const TAppliedOptions a = AppliedOptionsFor(reconversion);
            EXPECT_EQ(a.TemperatureOffset, c.Temperature);
            EXPECT_EQ(a.TemperatureReference, c.Temperature ? 0.5L : 0);
            EXPECT_EQ(a.TemperatureEstimation, c.Temperature);
            EXPECT_EQ(a.InnerTemperatureEstimation, c.Inner);
            EXPECT_EQ(a.PressureOffset, c.Pressure);
            EXPECT_EQ(a.PressureEstimation, c.Pressure);
            EXPECT_EQ(a.PressureLinearCorrection, c.Pressure);
            EXPECT_EQ(a.FixedTemperatureReference, reconversion && c.Pressure && c.Temperature);
        }
    }
}

// Every recorder type, and each variant of the types that have them, with
// every option on for both roads: each applies to the channels the recorder
// measures, by the figures of what it measures, and to no other.
TEST_F(ConversionOptionsTest, EveryRecorderTakesTheOptionsOfTheChannelsItMeasures)
{
    TReconversionSettings &recon = Conversion().Recon;
    recon.TemperatureOffset = {true, 0.5, true, 1};
    recon.InnerTemperatureOffset = {true, 0.25, true, 1};
    recon.PressureOffset = {true, 0.75, true, 1};
    recon.LightOffset = {true, 1.5, true, 1};
    recon.SalinityOffsetOn = true;
    recon.SalinityOffsetAtRetrieve = true;
    recon.TemperatureEstimation = {true, true};
    recon.PressureEstimationOn = true;
    recon.PressureEstimationAtRetrieve = true;
    recon.LightEstimationAtRetrieve = true;
    recon.TempCorPonly = true;
    Conversion().Formulas.LightEstimationOn = true;
    Conversion().Formulas.LoadCorrectionOn = true;
    for (std::size_t n = 0; n < LoggerTypeCount; ++n) {
        const auto type = static_cast<TLoggerType>(n);
        std::vector<int> variants{-1}; // -1: no variant; else its model-name suffix
        if (HasTVariant[type])
            variants.insert(variants.end(), {0, 1, 2, 3, 4});
        for (const int variant : variants) {
            test::UseRecorder(type, 1);
            Core().CurrentLogger.VariantFlag = variant >= 0;
            Core().ModelNameSuffixIndex = static_cast<std::uint8_t>(std::max(variant, 0));
            // After the choice of the type, which switches these off.
            Core().FixedTemperatureReference = true;
            Core().PressureLinearCorrection = {true, -200, 4};
            Core().ConductivityLinearCorrection = {true, 30, 10};
            const test::TMeasuredChannelFigures m = test::MeasuredChannelFigures(type, variant);
            for (const bool reconversion : {true, false}) {
                SCOPED_TRACE(::testing::Message() << "type " << n << " variant " << variant << ", "
                                                  << (reconversion ? "reconversion" : "retrieval"));
                const TAppliedOptions a = AppliedOptionsFor(reconversion);
                EXPECT_EQ(a.TemperatureOffset, m.Temperature);
                EXPECT_EQ(a.TemperatureEstimation, m.Temperature);
                EXPECT_EQ(a.InnerTemperatureOffset, m.InnerTemperature);
                EXPECT_EQ(a.InnerTemperatureEstimation, m.InnerTemperature && m.Temperature);
                EXPECT_EQ(a.PressureOffset, m.Pressure);
                EXPECT_EQ(a.PressureEstimation, m.Pressure);
                EXPECT_EQ(a.PressureLinearCorrection, m.Pressure);
                EXPECT_EQ(a.FixedTemperatureReference, reconversion && m.Pressure && m.Temperature);
                EXPECT_EQ(a.PressureOnlyReference, m.Pressure && !m.Temperature);
                EXPECT_EQ(a.LightOffset, m.Light);
                EXPECT_EQ(a.LightEstimation, m.Light);
                EXPECT_EQ(a.ConductivityOffset, m.Conductivity);
                EXPECT_EQ(a.ConductivityLinearCorrection, m.Conductivity);
                EXPECT_EQ(a.ConductivityLoadCorrection, m.Conductivity);
            }
        }
    }
}

// The user's g is a reconversion setting: a retrieval, or the option off,
// uses standard gravity, whatever g the dialog holds.
TEST_F(ConversionOptionsTest, TheUsersGravityOnlyInAReconversionWithTheOptionOn)
{
    TFormulaSettings &f = Conversion().Formulas;
    f.UserGravity = 9.78L;
    EXPECT_EQ(AppliedOptionsFor(true).Gravity, StandardGravity);
    f.UserGravityOn = true;
    EXPECT_TRUE(AppliedOptionsFor(true).UserGravity);
    EXPECT_EQ(AppliedOptionsFor(true).Gravity, 9.78L);
    EXPECT_FALSE(AppliedOptionsFor(false).UserGravity);
    EXPECT_EQ(AppliedOptionsFor(false).Gravity, StandardGravity);
    f.UserGravity = 0;
    EXPECT_EQ(AppliedOptionsFor(true).Gravity, StandardGravity);
}

// The pressure line runs through the polynomial's values at the two ends of
// the DV limits that the pass tests against: the calibration range of the
// information image, or the user's own limits.
TEST_F(ConversionOptionsTest, ThePressureLineJoinsThePolynomialAtTheEndsOfTheLimitsInUse)
{
    TOutOfRangeSettings &oor = Conversion().OutOfRange;
    oor.PressureDV.Lower = {0, 150, 200, 400};
    oor.PressureDV.Upper = {4095, 3800, 3900, 2000};
    const TLinearEstimate &line = Conversion().Formulas.PressureEstimate;
    struct Case {
        std::uint8_t Set;
        long double Low;
        long double High;
    };
    for (const Case c : {Case{2, 200, 3900}, Case{3, 400, 2000}, Case{1, 150, 3800}, Case{0, 0, 4095}}) {
        SCOPED_TRACE(int(c.Set));
        oor.DvOorMethod = c.Set;
        PrepareEstimationLines(true);
        EXPECT_NEAR(static_cast<double>(line.Slope * c.Low + line.Intercept), static_cast<double>(PressureAt(c.Low)),
                    1e-12);
        EXPECT_NEAR(static_cast<double>(line.Slope * c.High + line.Intercept),
                    static_cast<double>(PressureAt(c.High)), 1e-12);
    }

    // A count above the range takes the line, not the polynomial, and is counted.
    oor.DvOorMethod = 2;
    PrepareEstimationLines(true);
    Conversion().Formulas.PressureEstimationOn = true;
    const TCalibrationSets &sets = Core().Calibration;
    TOOR record;
    const TPressureSample p =
        TUtilConv::ConvertPressureSample(false, sets.PressureReference, sets.Pressure, false, false, 20, 20, 4000, record);
    const long double slope = (PressureAt(3900) - PressureAt(200)) / 3700;
    EXPECT_NEAR(static_cast<double>(p.Bar), static_cast<double>(PressureAt(3900) + 100 * slope), 1e-12);
    EXPECT_EQ(Conversion().Formulas.PressureEstimate.Count, 1);

    // Limits that leave no range give the value at the lower limit.
    oor.DvOorMethod = 3;
    oor.PressureDV.Upper[3] = 300;
    PrepareEstimationLines(true);
    EXPECT_EQ(line.Slope, 0);
    EXPECT_EQ(line.Intercept, PressureAt(400));
}

// The temperature estimate feeds the count on to the temperature
// polynomial: outside the range the polynomial of the count itself, where
// without the estimate the DV replacement stands.
TEST_F(ConversionOptionsTest, TheTemperatureLinesLeaveTheCountToThePolynomial)
{
    TFormulaSettings &f = Conversion().Formulas;
    f.TemperatureEstimate = {3, 7, 0};
    f.InnerTemperatureEstimate = {3, 7, 0};
    PrepareEstimationLines(false);
    EXPECT_EQ(f.TemperatureEstimate, (TLinearEstimate{1, 0, 0}));
    EXPECT_EQ(f.InnerTemperatureEstimate, (TLinearEstimate{1, 0, 0}));
    // Without the pressure switch its line is left as no line at all.
    EXPECT_EQ(f.PressureEstimate.Slope, 1);
    EXPECT_EQ(f.PressureEstimate.Intercept, 0);

    Conversion().OutOfRange.TemperatureDV.Upper = {3900, 3900, 3900, 3900};
    Conversion().OutOfRange.DvCorrectionMethod = 2; // the limit
    EXPECT_EQ(ConvertTemperatureSample(false, nullptr, 0, true, false, oor, false, 4000).Celsius, 40);
    EXPECT_EQ(ConvertTemperatureSample(false, nullptr, 0, false, false, oor, false, 4000).Celsius, 39);
    EXPECT_EQ(f.TemperatureEstimate.Count, 1);
}

} // namespace
} // namespace pelagon
