/*
 * Tests of the reconversion dialog states for angles. Each state is used by calling Load to fill
 * its fields from Core() and Conversion(), editing the fields, then calling Store to write them
 * back. The tests cover offsets kept in degrees but edited in thousandths with a subtract switch,
 * range limits stored as centre and span, and captions and groups chosen by the current logger
 * model. They also cover the debug-only temperature switch and position corrections whose gravity
 * and field rates come from the deployment and retrieval sites. The fixture resets RID decoding on
 * both sides of each test because one test writes axis midpoints into it.
 */
#include "conversion/reconversion/angle_definition_states.h"

#include "conversion_fixture.h"
#include "core/images/rid_ranges.h"

#include <cmath>

namespace pelagon {
namespace {

class AngleDefinitionStates : public ConversionTest {
protected:
    void SetUp() override
    {
        ConversionTest::SetUp();
        ResetRidDecoding();
    }
    void TearDown() override
    {
        ResetRidDecoding();
        ConversionTest::TearDown();
    }
};

TEST_F(AngleDefinitionStates, AnOffsetInThousandthsWithSubtractIsStoredNegativeInDegrees)
{
    Core().CurrentLogger.Model = Vostrel3DNr;
    TD3DRFormState state;
    state.Load();
    EXPECT_TRUE(state.NoOffset);
    state.NoOffset = false;
    // Values are in thousandths of a degree: 1500 with subtract is stored as −1.5, and 250 without
    // it as 0.25.
    state.Offsets[0] = {1500, true};
    state.Offsets[1] = {250, false};
    state.AtRetrieve = true;
    state.Store();
    const TAngleSettings &a = Conversion().Angles;
    const TReconversionSettings &r = Conversion().Recon;
    EXPECT_EQ(a.Offset[0], -1.5L);
    EXPECT_EQ(a.Offset[1], 0.25L);
    EXPECT_TRUE(a.AngleOffsetOn);
    EXPECT_TRUE(r.TiltOffsetAtRetrieve);

    // Load reverses the conversion, splitting −1.5 back into 1500 and the subtract switch.
    state.Load();
    EXPECT_FALSE(state.NoOffset);
    EXPECT_EQ(state.Offsets[0].Value, 1500);
    EXPECT_TRUE(state.Offsets[0].Subtract);

    state.NoOffset = true;
    state.Store();
    EXPECT_FALSE(a.AngleOffsetOn);
    EXPECT_FALSE(r.TiltOffsetAtRetrieve);
    EXPECT_EQ(a.Offset[0], -1.5L); // the values stay for the next time
}

TEST_F(AngleDefinitionStates, TheTemperatureSwitchOfTheAnglesIsEditedOnlyInDebugMode)
{
    TD3DRFormState state;
    state.Load();
    // Outside debug mode the switch is hidden and Store ignores it, so RawAngles stays false; once
    // DebugMode is set, the state is loaded again and the same edit reaches RawAngles.
    EXPECT_FALSE(state.NoTemperatureCorrectionShown);
    state.NoTemperatureCorrection = true;
    state.Store();
    EXPECT_FALSE(Conversion().Angles.RawAngles);
    Core().DebugMode = true;
    state.Load();
    state.NoTemperatureCorrection = true;
    state.Store();
    EXPECT_TRUE(Conversion().Angles.RawAngles);
}

TEST_F(AngleDefinitionStates, ANewRangeStoresItsCentresAndSpans)
{
    // Limits in either order give the same result: centre (1000 + 2500) / 2 = 1750 and span 2500 −
    // 1000 = 1500.
    const struct {
        std::int16_t Min, Max;
    } cases[] = {{1000, 2500}, {2500, 1000}};
    for (const auto &c : cases) {
        Core().CurrentLogger.Model = TesselPRNr;
        TD2DRFormState state;
        state.Load();
        state.NoRange = false;
        state.Range.Limits[0] = c.Min;
        state.Range.Limits[1] = c.Max;
        state.Store();
        EXPECT_TRUE(Conversion().Angles.TiltNewOrigin);
        EXPECT_EQ(Conversion().Angles.TiltRange[0].Zero(), 1750) << c.Min;
        EXPECT_EQ(Conversion().Angles.TiltRange[0].Span(), 1500) << c.Min;
    }
}

TEST_F(AngleDefinitionStates, TheTwoAxisDialogFollowsTheRecorder)
{
    Core().CurrentLogger.Model = TesselPRNr;
    TD2DRFormState state;
    state.Load();
    EXPECT_EQ(state.Caption, "Pitch & Roll Reconvert Definition");
    EXPECT_EQ(state.FirstGroupCaption, "Pitch");
    EXPECT_TRUE(state.SecondGroupShown);
    Core().CurrentLogger.Model = TesselCompassNr;
    state.Load();
    EXPECT_EQ(state.Caption, "Compass Reconvert Definition");
    EXPECT_EQ(state.FirstGroupCaption, "Compass heading angle");
    EXPECT_FALSE(state.SecondGroupShown);
}

TEST_F(AngleDefinitionStates, TheRangeSpinsShowTheStoredRangeOrTheRecorderCalibration)
{
    Core().CurrentLogger.Model = TesselTiltNr;
    // Without a stored origin, Load shows the first two midpoints of each axis as its limits: X
    // 100–900, Y 200–800, Z 300–700.
    RidDecoding().XMid = {100, 900, 800, 500};
    RidDecoding().YMid = {200, 800, 600, 500};
    RidDecoding().ZMid = {300, 700, 400, 500};
    Conversion().Recon.StatisticsXYZ = {11, 12, 13, 14, 15, 16};
    TTiltFormState state;
    state.Load();
    EXPECT_EQ(state.Range.Limits, (TAxisLimits{100, 900, 200, 800, 300, 700}));
    state.LastStatisticValues();
    EXPECT_EQ(state.Range.Limits, (TAxisLimits{11, 12, 13, 14, 15, 16}));
    state.LastDefinedValues();
    EXPECT_EQ(state.Range.Limits, (TAxisLimits{1500, 2500, 1500, 2500, 1500, 2500}));

    // With TiltNewOrigin on, Load shows the stored range instead and clears NoRange.
    Conversion().Angles.TiltNewOrigin = true;
    Conversion().Angles.TiltRange = AxisRanges({1, 2, 3, 4, 5, 6});
    state.Load();
    EXPECT_FALSE(state.NoRange);
    EXPECT_EQ(state.Range.Limits, (TAxisLimits{1, 2, 3, 4, 5, 6}));
}

TEST_F(AngleDefinitionStates, TheTiltFamilyCompassEditsTheMagneticHeadingOffset)
{
    Core().CurrentLogger.Model = TesselMagneticNr;
    Conversion().Angles.HeadingOffset = -12;
    Conversion().Angles.Offset[0] = 3;
    TDCompassFormState state;
    state.Load();
    EXPECT_TRUE(state.TiltFamily);
    EXPECT_TRUE(state.WShown);
    EXPECT_EQ(state.ULabel, "U: (1-32767)");
    // A heading offset of −12 is shown as 12 with subtract.
    EXPECT_EQ(state.Heading.Value, 12);
    EXPECT_TRUE(state.Heading.Subtract);
    state.NoOffset = false;
    state.Heading = {20, false};
    state.NoRange = false;
    // The third-axis limits 100 and 300 give the compass range a centre of 200 and a span of 200,
    // while Offset[0] is left as it was.
    state.Range.Limits = {1000, 3000, 2000, 2200, 100, 300};
    state.Store();
    EXPECT_EQ(Conversion().Angles.HeadingOffset, 20.0L);
    EXPECT_EQ(Conversion().Angles.Offset[0], 3.0L);
    EXPECT_EQ(Conversion().Angles.CompassRange[2].Zero(), 200);
    EXPECT_EQ(Conversion().Angles.CompassRange[2].Span(), 200);

    Core().CurrentLogger.Model = TesselCompassNr;
    state.Load();
    EXPECT_FALSE(state.TiltFamily);
    EXPECT_FALSE(state.WShown);
    EXPECT_EQ(state.ULabel, "X: (1-4095)");
    EXPECT_EQ(state.Heading.Value, 3);
}

TEST_F(AngleDefinitionStates, NormalGravityAtThePoleAndTheEquator)
{
    // At 90 degrees the result must match the equator value 9.7803267714 scaled as the next
    // expectation spells out, so the constants of the formula are checked twice.
    EXPECT_NEAR(double(NormalGravity(90)), 9.83218636854687, 1e-12);
    EXPECT_NEAR(double(NormalGravity(90)),
                9.7803267714 * 1.00193185138639 / std::sqrt(1 - 0.00669437999013), 1e-12);
    EXPECT_NEAR(double(NormalGravity(0)), 9.7803267714, 1e-12);
}

TEST_F(AngleDefinitionStates, DeploymentAndRetrievalAtOneTimeGiveNoRates)
{
    Core().CurrentLogger.Model = TesselMagneticNr;
    TPosFormState state;
    ASSERT_TRUE(TPosFormState::Applies());
    state.Load();
    // With no time between the sites both rates are zero, and gravity is taken at the deployment
    // latitude 60°30', that is 60.5 degrees.
    state.Sites.DeploymentDate = state.Sites.RetrievalDate = TDateTime(45000);
    state.Sites.DeploymentHour = state.Sites.RetrievalHour = 6;
    state.Sites.DeploymentLatitude = {60, 30, 0};
    state.Sites.RetrievalLatitude = {61, 0, 0};
    state.Sites.DeploymentField = 50000;
    state.Sites.RetrievalField = 51000;
    state.Store();
    const TPositionCorrection &p = Conversion().Angles.Position;
    EXPECT_EQ(p.GravityRate, 0);
    EXPECT_EQ(p.FieldRate, 0);
    EXPECT_EQ(p.Gravity, NormalGravity(60.5L));
    EXPECT_EQ(p.Field, 50000);
}

TEST_F(AngleDefinitionStates, RatesRunFromTheDeployment)
{
    Core().CurrentLogger.Model = TesselMagneticNr;
    TPosFormState state;
    state.Load();
    // The sites are one day apart (TDateTime counts days), so the rates are per second over 86400
    // s: gravity goes from the equator value to the pole value, and the field rises by 86400 over
    // the day, or 1 per second. Both start at 45000 × 86400 seconds.
    state.Sites.DeploymentDate = TDateTime(45000);
    state.Sites.RetrievalDate = TDateTime(45001);
    state.Sites.DeploymentLatitude = {0, 0, 0};
    state.Sites.RetrievalLatitude = {90, 0, 0};
    state.Sites.DeploymentField = 50000;
    state.Sites.RetrievalField = 50000 + 86400;
    state.UserReferenceOn = false;
    state.UserReference = 1;
    state.Store();
    const TPositionCorrection &p = Conversion().Angles.Position;
    EXPECT_NEAR(double(p.GravityRate), (9.83218636854687 - 9.7803267714) / 86400, 1e-15);
    EXPECT_NEAR(double(p.FieldRate), 1.0, 1e-12);
    EXPECT_EQ(p.GravityStart, 45000.0L * 86400);
    EXPECT_EQ(p.FieldStart, 45000.0L * 86400);
    EXPECT_EQ(Conversion().Angles.NewFieldReference, 52379); // only stored with its switch on
}

TEST_F(AngleDefinitionStates, ThePositionDialogIsLaidOutByModel)
{
    Core().CurrentLogger.Model = TesselCompTiltNr;
    TPosFormState state;
    state.Load();
    EXPECT_EQ(state.PositionCaption, "Use Position to correct/improve Magnetic Field calculations");
    EXPECT_FALSE(state.MagneticShown);
    EXPECT_TRUE(state.LocationShown);
    Core().CurrentLogger.Model = TesselGeoMagNr;
    state.Load();
    EXPECT_FALSE(state.LocationShown);
    EXPECT_TRUE(state.TemperatureCorrectionShown);
    Core().CurrentLogger.Model = TesselTiltNr;
    // The tilt logger has no position dialog at all.
    EXPECT_FALSE(TPosFormState::Applies());
}

} // namespace
} // namespace pelagon
