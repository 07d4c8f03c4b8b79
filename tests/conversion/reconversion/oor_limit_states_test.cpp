/*
 * Checks the state objects behind the out-of-range limit dialogs without any widgets. LoadLimits
 * fills the form's DV and UV pairs and captions from Conversion().OutOfRange and the current
 * logger model. Accept or ValidateLimits checks the edited pairs and corrects bad ones in place.
 * SetDefaults and RestorePrevious change only the form, and StoreLimits writes the form back to
 * the settings. The tests follow the dialog's order: load, edit, accept, store.
 */
#include "conversion/reconversion/oor_limit_states.h"

#include "conversion_fixture.h"

namespace pelagon {
namespace {

using OorLimitStates = ConversionTest;

TEST_F(OorLimitStates, AMinimumNotBelowItsMaximumIsResetAndKeepsTheFormOpen)
{
    TDefTOORFormState state;
    state.LoadLimits();
    // A minimum equal to its maximum counts as invalid, just as a larger one does.
    state.Temperature.DV = {4050, 4050};
    // The first Accept rejects the form, replaces the minimum with the full-scale value and posts
    // exactly one informational message box.
    EXPECT_FALSE(state.Accept());
    EXPECT_EQ(state.Temperature.DV.Min, 0); // the full-scale minimum
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, "Max values must be bigger then Min values\rMin value was changed");
    EXPECT_EQ(Messages[0].Caption, "Input error");
    EXPECT_EQ(Messages[0].Flags & MB_ICONMASK, MB_ICONINFORMATION);
    // With the minimum now 0, below 4050, the second Accept passes and posts no further message.
    EXPECT_TRUE(state.Accept());
    EXPECT_EQ(Messages.size(), 1u);
}

TEST_F(OorLimitStates, ABadUnitPairFallsBackToItsDefaultMinimum)
{
    Core().CurrentLogger.Model = TesselCTDNr;
    TDefCTDOORFormState state;
    state.LoadLimits();
    // Every pair here is invalid, pressure because min equals max. Each falls back to its own
    // default minimum: -3, 0, 15 and 10.
    state.Temperature.UV = {60, 20};
    state.Pressure.UV = {5, 5};
    state.Conductivity.UV = {80, 70};
    state.Salinity.UV = {50, 40};
    EXPECT_FALSE(state.ValidateLimits());
    EXPECT_EQ(state.Temperature.UV.Min, -3);
    EXPECT_EQ(state.Pressure.UV.Min, 0);
    EXPECT_EQ(state.Conductivity.UV.Min, 15);
    EXPECT_EQ(state.Salinity.UV.Min, 10);
}

TEST_F(OorLimitStates, DefaultsChangeNothingUntilTheLimitsAreStored)
{
    const TOutOfRangeSettings before = Conversion().OutOfRange;
    TDefTDOORFormState state;
    state.LoadLimits();
    // SetDefaults fills the form and clears OverrideDefaults, but the settings keep their earlier
    // values until StoreLimits.
    state.SetDefaults();
    EXPECT_EQ(state.Temperature.DV, (TLimitPair{50, 4050}));
    EXPECT_EQ(state.Temperature.UV, (TLimitPair{-3, 50}));
    EXPECT_EQ(state.Pressure.UV, (TLimitPair{0, 900}));
    EXPECT_FALSE(state.OverrideDefaults);
    EXPECT_EQ(Conversion().OutOfRange.TemperatureUV.Low, before.TemperatureUV.Low);
    EXPECT_EQ(Conversion().OutOfRange.TemperatureDV.Lower, before.TemperatureDV.Lower);

    state.StoreLimits();
    // DV limits are stored in the UserDvLimitSet slot of the Lower and Upper arrays, and UV limits
    // as Low and High. The pressure row's UV maximum lands in DepthUV.
    EXPECT_EQ(Conversion().OutOfRange.TemperatureDV.Lower[UserDvLimitSet], 50);
    EXPECT_EQ(Conversion().OutOfRange.TemperatureDV.Upper[UserDvLimitSet], 4050);
    EXPECT_EQ(Conversion().OutOfRange.TemperatureUV.Low, -3);
    EXPECT_EQ(Conversion().OutOfRange.DepthUV.High, 900);
}

TEST_F(OorLimitStates, PreviousRestoresWhatTheFormShowedWhenItOpened)
{
    Core().CurrentLogger.Model = TesselCTDNr;
    TDefCTDOORFormState state;
    state.LoadLimits();
    // The rows copied right after LoadLimits are what RestorePrevious is expected to bring back
    // after SetDefaults has overwritten them.
    const TLimitRow temperature = state.Temperature;
    const TLimitRow pressure = state.Pressure;
    const TLimitRow conductivity = state.Conductivity;
    state.SetDefaults();
    state.Salinity.UV = {1, 2};
    state.RestorePrevious();
    EXPECT_EQ(state.Temperature, temperature);
    EXPECT_EQ(state.Pressure, pressure);
    EXPECT_EQ(state.Conductivity, conductivity);
    EXPECT_EQ(state.Salinity.UV, (TLimitPair{1, 2})); // not part of Previous
}

TEST_F(OorLimitStates, TheHeartRateRecorderEditsItsLightLimitsOnThePressurePanel)
{
    // For this model the pressure panel is relabelled as light. Its values go to LightDV and
    // LightUV, and PressureDV and DepthUV are left as they were.
    Core().CurrentLogger.Model = TesselHeartNr;
    const TOutOfRangeSettings before = Conversion().OutOfRange;
    TDefTDOORFormState state;
    state.LoadLimits();
    EXPECT_TRUE(state.LightPanel);
    EXPECT_EQ(state.PressureCaption, "Light");
    EXPECT_EQ(state.PressureRangeCaption, "(0 - 1000 Lux)");
    state.Pressure.DV = {100, 3000};
    state.Pressure.UV = {1, 500};
    ASSERT_TRUE(state.Accept());
    state.StoreLimits();
    const TOutOfRangeSettings &oor = Conversion().OutOfRange;
    EXPECT_EQ(oor.LightDV.Lower[UserDvLimitSet], 100);
    EXPECT_EQ(oor.LightUV.High, 500);
    EXPECT_EQ(oor.PressureDV.Lower, before.PressureDV.Lower);
    EXPECT_EQ(oor.DepthUV.High, before.DepthUV.High);
}

// The pressure-only ("-P") variant keeps its pressure row; the variants
// without pressure do not show one.
TEST_F(OorLimitStates, OnlyAVariantWithoutPressureHidesThePressureRow)
{
    // Suffix index 2 is the pressure-only variant and keeps the row; indices 1 and 3 hide it.
    // Reset() clears the globals so each pass starts from the same settings.
    for (const auto &[suffix, shown] : {std::pair{2, true}, std::pair{1, false}, std::pair{3, false}}) {
        Reset();
        Core().CurrentLogger.Model = TesselZervaNr;
        Core().CurrentLogger.VariantFlag = true;
        Core().ModelNameSuffixIndex = static_cast<std::uint8_t>(suffix);
        // Guards the premise that these settings make a T variant; otherwise the row check would
        // test another form layout.
        ASSERT_TRUE(Core().CurrentLogger.IsTVariant());
        const TOutOfRangeSettings before = Conversion().OutOfRange;
        TDefTDOORFormState state;
        state.LoadLimits();
        EXPECT_EQ(state.Pressure.Shown, shown) << suffix;
        state.Pressure.DV = {400, 2000};
        ASSERT_TRUE(state.Accept());
        state.StoreLimits();
        const TOutOfRangeSettings &oor = Conversion().OutOfRange;
        if (shown) {
            EXPECT_EQ(oor.PressureDV.Lower[UserDvLimitSet], 400);
            EXPECT_EQ(oor.PressureDV.Upper[UserDvLimitSet], 2000);
        } else {
            // A hidden row is not stored, even though the form's pressure pair was edited above.
            EXPECT_EQ(oor.PressureDV.Lower, before.PressureDV.Lower) << suffix;
        }
    }
}

TEST_F(OorLimitStates, TheTwoAxisFormIsCaptionedByRecorder)
{
    Core().CurrentLogger.Model = TesselPRNr;
    TDef2DOORFormState state;
    state.LoadLimits();
    EXPECT_EQ(state.Caption, "Pitch & Roll OOR´s");
    EXPECT_EQ(state.AngleCaptions[1], "Roll");
    EXPECT_TRUE(state.Angles[0].UVShown);
    // The pitch and roll defaults span 50–4050 on the angle rows.
    state.SetDefaults();
    EXPECT_EQ(state.Angles[0].DV, (TLimitPair{50, 4050}));

    Core().CurrentLogger.Model = TesselCompassNr;
    // The same state object is loaded again after the model changes, so LoadLimits must replace
    // the captions, note and shown flags rather than keep the earlier recorder's.
    state.LoadLimits();
    EXPECT_EQ(state.Caption, "Compass OOR´s");
    EXPECT_EQ(state.AngleCaptions[0], "Compass-X");
    EXPECT_EQ(state.Note, "Compass heading has a fixed range (0-360°)");
    EXPECT_FALSE(state.Angles[0].UVShown);
    state.SetDefaults();
    // Compass angle defaults are 1000–3000, while the temperature row keeps the 50–4050 default.
    EXPECT_EQ(state.Angles[1].DV, (TLimitPair{1000, 3000}));
    EXPECT_EQ(state.Temperature.DV, (TLimitPair{50, 4050}));
    state.Angles[0].UV = {7, 8};
    state.StoreLimits();
    EXPECT_EQ(Conversion().OutOfRange.AngleDV[1].Lower[UserDvLimitSet], 1000);
    EXPECT_EQ(Conversion().OutOfRange.AngleUV[0].Low, 0); // no UV spins for the compass
}

TEST_F(OorLimitStates, TheThreeAxisFormStoresEveryAxis)
{
    Core().CurrentLogger.Model = Vostrel3DNr;
    TDef3DOORFormState state;
    state.LoadLimits();
    // Only the third axis is edited, to show the 3D form reads and stores index 2 as well.
    state.Angles[2].DV = {60, 4000};
    state.Angles[2].UV = {10, 170};
    state.StoreLimits();
    EXPECT_EQ(Conversion().OutOfRange.AngleDV[2].Lower[UserDvLimitSet], 60);
    EXPECT_EQ(Conversion().OutOfRange.AngleUV[2].High, 170);
}

TEST_F(OorLimitStates, TheOverrideBoxChoosesTheUserLimits)
{
    TDefTOORFormState state;
    state.LoadLimits();
    EXPECT_FALSE(state.OverrideDefaults);
    state.OverrideDefaults = true;
    state.StoreLimits();
    // A checked override box stores UserDvLimitSet as the DV detection method, and an unchecked
    // box stores 0. LoadLimits reads the box back from that method.
    EXPECT_EQ(Conversion().OutOfRange.DvOorMethod, UserDvLimitSet);
    state.LoadLimits();
    EXPECT_TRUE(state.OverrideDefaults);
    state.OverrideDefaults = false;
    state.StoreLimits();
    EXPECT_EQ(Conversion().OutOfRange.DvOorMethod, 0);
}

TEST_F(OorLimitStates, TheCorrectionDialogStoresBothMethods)
{
    TDEfOorCorrFormState state;
    state.Load();
    // Freshly reset settings load DV correction method 0.
    EXPECT_EQ(state.DvCorrection, 0);
    state.DvCorrection = 2;
    state.UvCorrection = 1;
    state.Store();
    EXPECT_EQ(Conversion().OutOfRange.DvCorrectionMethod, 2);
    EXPECT_EQ(Conversion().OutOfRange.UvCorrectionMethod, 1);
}

} // namespace
} // namespace pelagon
