#include "conversion/reconversion/angle_definition_states.h"

#include "conversion_fixture.h"
#include "link/decoding/rid_ranges.h"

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
    state.Offsets[0] = {1500, true};
    state.Offsets[1] = {250, false};
    state.AtRetrieve = true;
    state.Store();
    const TReconversionSettings &r = Conversion().Recon;
    EXPECT_EQ(r.XAdjust, -1.5L);
    EXPECT_EQ(r.YAdjust, 0.25L);
    EXPECT_TRUE(r.TiltOffsetOn);
    EXPECT_TRUE(r.TiltOffsetAtRetrieve);

    state.Load();
    EXPECT_FALSE(state.NoOffset);
    EXPECT_EQ(state.Offsets[0].Value, 1500);
    EXPECT_TRUE(state.Offsets[0].Subtract);

    state.NoOffset = true;
    state.Store();
    EXPECT_FALSE(r.TiltOffsetOn);
    EXPECT_FALSE(r.TiltOffsetAtRetrieve);
    EXPECT_EQ(r.XAdjust, -1.5L); // the values stay for the next time
}

TEST_F(AngleDefinitionStates, TheTemperatureSwitchOfTheAnglesIsEditedOnlyInDebugMode)
{
    TD3DRFormState state;
    state.Load();
    EXPECT_FALSE(state.NoTemperatureCorrectionShown);
    state.NoTemperatureCorrection = true;
    state.Store();
    EXPECT_FALSE(Conversion().Recon.NoAngleTemperatureCorrection);
    Core().DebugMode = true;
    state.Load();
    state.NoTemperatureCorrection = true;
    state.Store();
    EXPECT_TRUE(Conversion().Recon.NoAngleTemperatureCorrection);
}

TEST_F(AngleDefinitionStates, ANewRangeStoresItsCentresAndSpans)
{
    const struct {
        std::int16_t Min, Max;
        TAxisCentre Centre;
    } cases[] = {{1000, 2500, {1750, 1500}}, {2500, 1000, {1750, 1500}}};
    for (const auto &c : cases) {
        Core().CurrentLogger.Model = TesselPRNr;
        TD2DRFormState state;
        state.Load();
        state.NoRange = false;
        state.Range.Limits[0] = c.Min;
        state.Range.Limits[1] = c.Max;
        state.Store();
        EXPECT_TRUE(Conversion().Recon.TiltRangeOn);
        EXPECT_EQ(Conversion().Recon.TiltCentres[0], c.Centre) << c.Min;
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

    Conversion().Recon.TiltRangeOn = true;
    Conversion().Recon.TiltRange = {1, 2, 3, 4, 5, 6};
    state.Load();
    EXPECT_FALSE(state.NoRange);
    EXPECT_EQ(state.Range.Limits, (TAxisLimits{1, 2, 3, 4, 5, 6}));
}

TEST_F(AngleDefinitionStates, TheTiltFamilyCompassEditsTheMagneticHeadingOffset)
{
    Core().CurrentLogger.Model = TesselMagneticNr;
    Conversion().Recon.MagneticAdjust = -12;
    Conversion().Recon.XAdjust = 3;
    TDCompassFormState state;
    state.Load();
    EXPECT_TRUE(state.TiltFamily);
    EXPECT_TRUE(state.WShown);
    EXPECT_EQ(state.ULabel, "U: (1-32767)");
    EXPECT_EQ(state.Heading.Value, 12);
    EXPECT_TRUE(state.Heading.Subtract);
    state.NoOffset = false;
    state.Heading = {20, false};
    state.NoRange = false;
    state.Range.Limits = {1000, 3000, 2000, 2200, 100, 300};
    state.Store();
    EXPECT_EQ(Conversion().Recon.MagneticAdjust, 20.0L);
    EXPECT_EQ(Conversion().Recon.XAdjust, 3.0L);
    EXPECT_EQ(Conversion().Recon.CompassCentres[2], (TAxisCentre{200, 200}));

    Core().CurrentLogger.Model = TesselCompassNr;
    state.Load();
    EXPECT_FALSE(state.TiltFamily);
    EXPECT_FALSE(state.WShown);
    EXPECT_EQ(state.ULabel, "X: (1-4095)");
    EXPECT_EQ(state.Heading.Value, 3);
}

TEST_F(AngleDefinitionStates, NormalGravityAtThePoleAndTheEquator)
{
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
    state.Position.DeploymentDate = state.Position.RetrievalDate = TDateTime(45000);
    state.Position.DeploymentHour = state.Position.RetrievalHour = 6;
    state.Position.DeploymentLatitude = {60, 30, 0};
    state.Position.RetrievalLatitude = {61, 0, 0};
    state.Position.DeploymentField = 50000;
    state.Position.RetrievalField = 51000;
    state.Store();
    const TMagneticPosition &p = Conversion().Recon.Magnetic;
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
    state.Position.DeploymentDate = TDateTime(45000);
    state.Position.RetrievalDate = TDateTime(45001);
    state.Position.DeploymentLatitude = {0, 0, 0};
    state.Position.RetrievalLatitude = {90, 0, 0};
    state.Position.DeploymentField = 50000;
    state.Position.RetrievalField = 50000 + 86400;
    state.Position.UserReferenceOn = false;
    state.Position.UserReference = 1;
    state.Store();
    const TMagneticPosition &p = Conversion().Recon.Magnetic;
    EXPECT_NEAR(double(p.GravityRate), (9.83218636854687 - 9.7803267714) / 86400, 1e-15);
    EXPECT_NEAR(double(p.FieldRate), 1.0, 1e-12);
    EXPECT_EQ(p.RateStart, 45000.0L * 86400);
    EXPECT_EQ(p.UserReference, 52379); // only stored with its switch on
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
    EXPECT_FALSE(TPosFormState::Applies());
}

} // namespace
} // namespace pelagon
