/*
 * Drives the reconversion channel dialog states (pressure, conductivity, light, temperature and
 * heart rate) through Load, edits to their public fields, and then Store or Refused. It then
 * checks what reached the Core and Conversion settings and which boxes were collected in Messages.
 * Load reads the same shared settings that Store writes, so a second Load shows whether a value
 * round-trips. Refused is the OK-time check that raises a box for a field it cannot store. Store
 * itself warns on range faults and either keeps the value or replaces it. NumberEditText is
 * checked on its own at the end.
 */
#include "conversion/reconversion/channel_definition_states.h"

#include "conversion_fixture.h"

namespace pelagon {
namespace {

using ChannelDefinitionStates = ConversionTest;

// Gravity 9.9 lies above the accepted upper end 9.832. Store keeps the switch on but writes
// standard gravity 9.80665 and raises one error box. A second Store with 9.81234, inside the
// range, is taken as typed and raises nothing.
TEST_F(ChannelDefinitionStates, AUserGravityOutsideTheMarginsFallsBackToStandardGravity)
{
    Core().PressureUnits.Unit = 1; // depth in m
    TDRPFormState state;
    state.Load();
    // The depth groups are shown only for a depth unit, and the gravity edit then opens with
    // standard gravity.
    EXPECT_TRUE(state.DepthGroupsShown);
    EXPECT_EQ(state.GravityText, "9.80665");
    state.UserGravityOn = true;
    state.GravityText = QStringLiteral("9.9");
    state.Store();
    EXPECT_TRUE(Conversion().Formulas.UserGravityOn);
    EXPECT_EQ(Conversion().Formulas.UserGravity, 9.80665L);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, "User g outside margins");
    EXPECT_EQ(Messages[0].Caption, "g -input fault");
    EXPECT_EQ(Messages[0].Flags & MB_ICONMASK, MB_ICONERROR);

    // Messages collects every box raised, so it is emptied here to count only the boxes of the
    // second Store.
    Messages.clear();
    state.GravityText = QStringLiteral("9.81234");
    state.Store();
    EXPECT_NEAR(double(Conversion().Formulas.UserGravity), 9.81234, 1e-12);
    EXPECT_TRUE(Messages.empty());
}

// The dialog prints its range as "( 9.78 - 9.832 )": both ends are
// accepted as typed, the first numbers past them are not.
TEST_F(ChannelDefinitionStates, TheUserGravityRangeHoldsItsPrintedEnds)
{
    struct Case {
        const char *Text;
        bool Accepted;
    };
    const Case cases[] = {
        {"9.78", true},     {"9.832", true},     {"9.780", true}, {"9.83200", true}, {"9.80665", true},
        {"9.7799", false},  {"9.8321", false},   {"9.77", false}, {"9.84", false},   {"nan", false},
    };
    // Fathoms count as a depth unit as well, so the gravity is asked as it is with metres.
    Core().PressureUnits.Unit = 2; // depth in fathoms
    for (const Case &c : cases) {
        Messages.clear();
        // Each pass starts from standard gravity, the same value a refused text falls back to.
        Conversion().Formulas.UserGravity = 9.80665L;
        TDRPFormState state;
        state.Load();
        state.UserGravityOn = true;
        state.GravityText = QString::fromLatin1(c.Text);
        state.Store();
        EXPECT_EQ(Messages.empty(), c.Accepted) << c.Text;
        const double stored = double(Conversion().Formulas.UserGravity);
        // Accepted values are compared exactly, not within a tolerance. For refused texts, a
        // stored NaN would fail the comparison with 9.80665, since NaN equals nothing.
        if (c.Accepted)
            EXPECT_EQ(stored, QString::fromLatin1(c.Text).toDouble()) << c.Text;
        else
            EXPECT_EQ(stored, 9.80665) << c.Text;
    }
}

TEST_F(ChannelDefinitionStates, WithoutDepthUnitsTheGravityIsLeftAlone)
{
    Core().PressureUnits.Unit = 0; // bar
    TDRPFormState state;
    state.Load();
    // With pressure in bar the depth groups are hidden. Store then ignores the edited switch and
    // text: UserGravityOn stays off and no box is raised.
    EXPECT_FALSE(state.DepthGroupsShown);
    state.UserGravityOn = true;
    state.GravityText = QStringLiteral("9.9");
    state.Store();
    EXPECT_FALSE(Conversion().Formulas.UserGravityOn);
    EXPECT_TRUE(Messages.empty());
}

// For TesselZervaNr the fixed reference edit is shown. 45 lies above the printed end 40, yet Store
// keeps both the switch and 45 and only warns with one box.
TEST_F(ChannelDefinitionStates, AFixedReferenceOutsideItsRangeIsReportedAndKept)
{
    Core().CurrentLogger.Model = TesselZervaNr;
    TDRPFormState state;
    state.Load();
    ASSERT_TRUE(state.FixedReferenceShown);
    ASSERT_FALSE(state.PressureOnlyVariant);
    state.FixedReferenceOn = true;
    state.FixedReferenceText = QStringLiteral("45");
    state.Store();
    EXPECT_TRUE(Core().FixedTemperatureReference);
    EXPECT_EQ(Conversion().Formulas.FixedTemperatureReferenceValue, 45.0L);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, "Fixed Pressure Correction Temp. Ref. value outside range: (-3°C or 40°C)");
    EXPECT_EQ(Messages[0].Caption, "Fixed Pressure Correction Temperatur");
}

TEST_F(ChannelDefinitionStates, ThePressureOnlyVariantUsesItsOwnReferenceAlwaysOn)
{
    Core().CurrentLogger.Model = TesselZervaNr;
    Core().CurrentLogger.VariantFlag = true;
    // VariantFlag together with ModelNameSuffixIndex 2 makes Load pick the pressure-only variant.
    // There the reference opens switched on with "20", and Store writes it to Recon.TempCorPonly
    // and Recon.JustPTref.
    Core().ModelNameSuffixIndex = 2;
    TDRPFormState state;
    state.Load();
    EXPECT_TRUE(state.PressureOnlyVariant);
    EXPECT_TRUE(state.FixedReferenceOn);
    EXPECT_EQ(state.FixedReferenceText, "20");
    // -4 is one below the lower end -3, so it is kept with a warning whose text and caption lack
    // the word "Fixed".
    state.FixedReferenceText = QStringLiteral("-4");
    state.Store();
    EXPECT_TRUE(Conversion().Recon.TempCorPonly);
    EXPECT_EQ(Conversion().Recon.JustPTref, -4.0L);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, "Pressure Correction Temp. Ref. value outside range: (-3°C or 40°C)");
    EXPECT_EQ(Messages[0].Caption, "Pressure Correction Temperatur");
}

// Texts that are no finite number get each field's range box and store
// nothing that is not a number: the user g falls back to standard gravity,
// the references keep the value they had, the freeze temperature too.
TEST_F(ChannelDefinitionStates, ATypedNumberThatIsNotFiniteGetsTheFieldsRangeBoxAndIsNotStored)
{
    // These are the four fields that Store reads from typed text; each is fed every non-number
    // text in turn.
    enum class TField { Gravity, FixedReference, PressureOnlyReference, FreezeTemperature };
    const struct {
        TField Field;
        const char *Box; // empty: the field has no range box
    } fields[] = {
        {TField::Gravity, "User g outside margins"},
        {TField::FixedReference, "Fixed Pressure Correction Temp. Ref. value outside range: (-3°C or 40°C)"},
        {TField::PressureOnlyReference, "Pressure Correction Temp. Ref. value outside range: (-3°C or 40°C)"},
        {TField::FreezeTemperature, ""},
    };
    for (const auto &f : fields) {
        // NaN and infinity spellings, an overflowing exponent, an empty text and a lone sign; none
        // of them may reach the stored settings.
        for (const char *typed : {"nan", "-nan", "NaN", "inf", "-inf", "1e999", "", "+"}) {
            // Reset and the distinct starting values below let each pass prove that nothing
            // changed. Any other stored value could only come from the typed text.
            Reset();
            Messages.clear();
            Core().PressureUnits.Unit = 1; // depth in m, so that g is asked
            Core().CurrentLogger.Model = TesselZervaNr;
            // Only the pressure-only reference needs the variant; the other fields use the plain
            // TesselZervaNr setup.
            if (f.Field == TField::PressureOnlyReference) {
                Core().CurrentLogger.VariantFlag = true;
                Core().ModelNameSuffixIndex = 2;
            }
            Conversion().Formulas.UserGravity = 9.8L;
            Conversion().Formulas.FixedTemperatureReferenceValue = 12.5L;
            Conversion().Recon.JustPTref = 21.5L;
            Conversion().Formulas.FreezeDef.Temp = -1.5L;
            TDRPFormState state;
            state.Load();
            const QString text = QString::fromUtf8(typed);
            switch (f.Field) {
            case TField::Gravity:
                state.UserGravityOn = true;
                state.GravityText = text;
                break;
            case TField::FixedReference:
            case TField::PressureOnlyReference:
                state.FixedReferenceOn = true;
                state.FixedReferenceText = text;
                break;
            case TField::FreezeTemperature:
                state.UseFreeze = true;
                state.FreezeTempText = text;
                break;
            }
            state.Store();
            const std::string what = std::string(f.Box) + " <- \"" + typed + '"';
            // An empty Box marks the freeze temperature, whose bad text Store drops without any
            // box.
            if (*f.Box) {
                ASSERT_EQ(Messages.size(), 1u) << what;
                EXPECT_EQ(Messages[0].Text, QString::fromUtf8(f.Box)) << what;
            } else {
                EXPECT_TRUE(Messages.empty()) << what;
            }
            const TFormulaSettings &formulas = Conversion().Formulas;
            // Only the gravity changes, and only when it is the field being fed: it falls back to
            // 9.80665 rather than keeping 9.8. The references and the freeze temperature keep
            // their starting values.
            EXPECT_EQ(formulas.UserGravity, f.Field == TField::Gravity ? 9.80665L : 9.8L) << what;
            EXPECT_EQ(formulas.FixedTemperatureReferenceValue, 12.5L) << what;
            EXPECT_EQ(Conversion().Recon.JustPTref, 21.5L) << what;
            EXPECT_EQ(formulas.FreezeDef.Temp, -1.5L) << what;
        }
    }
}

// OK asks Refused before Store: a field whose text cannot be stored keeps
// the dialog open on it with its box. A reference that reads as a number
// outside its range is no refusal: Store keeps it with the warning.
TEST_F(ChannelDefinitionStates, OkRefusesTheFieldsItCannotStore)
{
    using TField = TDRPFormState::TField;
    // Depth asks the gravity and the fixed reference. Variant swaps in the pressure-only
    // reference. Freeze also turns the freeze correction on, so its text is asked.
    enum class TSetup { Depth, Variant, Freeze };
    // Refused stops at the first field it refuses and raises only that field's box, so the case
    // with bad gravity and a bad reference reports the gravity alone. A reference of 45 is out of
    // range but still a number, so it is not refused. The last case holds the accepted ends 9.832
    // and -3.
    const struct {
        TSetup Setup;
        const char *Gravity;
        const char *Reference;
        const char *Freeze;
        TField Refused;
        const char *Box;
    } cases[] = {
        {TSetup::Depth, "9.9", "20", "0", TField::Gravity, "User g outside margins"},
        {TSetup::Depth, "9.7799", "20", "0", TField::Gravity, "User g outside margins"},
        {TSetup::Depth, "", "20", "0", TField::Gravity, "User g outside margins"},
        {TSetup::Depth, "-", "20", "0", TField::Gravity, "User g outside margins"},
        {TSetup::Depth, "9.9", "nan", "", TField::Gravity, "User g outside margins"},
        {TSetup::Depth, "9.81", "nan", "0", TField::FixedReference,
         "Fixed Pressure Correction Temp. Ref. value outside range: (-3°C or 40°C)"},
        {TSetup::Depth, "9.81", "1e999", "0", TField::FixedReference,
         "Fixed Pressure Correction Temp. Ref. value outside range: (-3°C or 40°C)"},
        {TSetup::Depth, "9.81", "abc", "0", TField::FixedReference,
         "Fixed Pressure Correction Temp. Ref. value outside range: (-3°C or 40°C)"},
        {TSetup::Variant, "9.81", "-inf", "0", TField::FixedReference,
         "Pressure Correction Temp. Ref. value outside range: (-3°C or 40°C)"},
        {TSetup::Freeze, "9.81", "20", "", TField::FreezeTemperature,
         "Freeze temperature correction: the Temp.(°C) is not a valid number"},
        {TSetup::Freeze, "9.81", "20", "+", TField::FreezeTemperature,
         "Freeze temperature correction: the Temp.(°C) is not a valid number"},
        {TSetup::Depth, "9.81", "45", "", TField::None, ""},
        {TSetup::Freeze, "9.832", "-3", "-2.5", TField::None, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Gravity) + " / " + c.Reference + " / " + c.Freeze);
        Reset();
        Messages.clear();
        Core().PressureUnits.Unit = 1; // depth in m, so that g is asked
        Core().CurrentLogger.Model = TesselZervaNr;
        if (c.Setup == TSetup::Variant) {
            Core().CurrentLogger.VariantFlag = true;
            Core().ModelNameSuffixIndex = 2;
        }
        TDRPFormState state;
        state.Load();
        state.UserGravityOn = true;
        state.GravityText = QString::fromUtf8(c.Gravity);
        // FixedReferenceOn is left as Load set it; the nan, 1e999 and abc cases show the reference
        // text is still asked in this setup.
        state.FixedReferenceText = QString::fromUtf8(c.Reference);
        state.UseFreeze = c.Setup == TSetup::Freeze;
        state.FreezeTempText = QString::fromUtf8(c.Freeze);
        // Refused is called without Store, so only the returned field and the raised box are
        // checked here.
        EXPECT_EQ(state.Refused(), c.Refused);
        if (*c.Box) {
            ASSERT_EQ(Messages.size(), 1u);
            EXPECT_EQ(Messages[0].Text, QString::fromUtf8(c.Box));
            EXPECT_EQ(Messages[0].Flags & MB_ICONMASK, MB_ICONERROR);
        } else {
            EXPECT_TRUE(Messages.empty());
        }
    }
}

// Without the depth units the g edit is not shown, and a pressure model
// without a reference edit has nothing there to refuse.
TEST_F(ChannelDefinitionStates, OkAsksOnlyTheFieldsTheDialogShows)
{
    Core().PressureUnits.Unit = 0; // bar
    Core().CurrentLogger.Model = VostrelOrviNr;
    TDRPFormState state;
    state.Load();
    ASSERT_FALSE(state.DepthGroupsShown);
    ASSERT_FALSE(state.FixedReferenceShown);
    state.UserGravityOn = true;
    state.GravityText = QStringLiteral("x");
    state.FixedReferenceText = QStringLiteral("x");
    // Both texts are unreadable, yet None comes back because neither edit is shown for bar with
    // VostrelOrviNr.
    EXPECT_EQ(state.Refused(), TDRPFormState::TField::None);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ChannelDefinitionStates, LinearAdjustmentsTakeTheirSignFromTheSlopeAsEachChannelDefinesIt)
{
    // Pressure and light go negative with the negative slope, conductivity
    // with the positive one.
    {
        TDRPFormState pressure;
        pressure.Load();
        // The braces fill On, PositiveSlope, Value and the span in days, as the checks read them
        // back. Pressure with the negative slope stores -120, and the rate is -120 / (4 × 86400) /
        // 1000.
        pressure.Linear = {true, false, 120, 4};
        pressure.Store();
        EXPECT_EQ(Core().PressureLinearCorrection.Value, -120);
        EXPECT_EQ(Core().PressureLinearCorrection.SpanDays, 4);
        EXPECT_EQ(Conversion().Formulas.PressureLinearRate, -120.0L / (4 * 86400.0L) / 1000.0L);
        // Reloading shows the unsigned 120 with the negative slope, so the sign is kept only in
        // the stored value.
        pressure.Load();
        EXPECT_EQ(pressure.Linear.Value, 120);
        EXPECT_FALSE(pressure.Linear.PositiveSlope);
    }
    {
        TDRSFormState conductivity;
        conductivity.Load();
        // Conductivity takes its sign the other way round: the positive slope stores -200, with a
        // rate of -200 / (5 × 86400) / 1000. The start point 30 is stored along with it.
        conductivity.Linear = {true, true, 200, 5};
        conductivity.LinearStartPoint = 30;
        conductivity.Store();
        EXPECT_EQ(Core().ConductivityLinearCorrection.Value, -200);
        EXPECT_EQ(Conversion().Formulas.ConductivityLinearFirst, 30);
        EXPECT_EQ(Conversion().Formulas.ConductivityLinearRate, -200.0L / (5 * 86400.0L) / 1000.0L);
        conductivity.Load();
        EXPECT_EQ(conductivity.Linear.Value, 200);
        EXPECT_TRUE(conductivity.Linear.PositiveSlope);
    }
    {
        TDRLFormState light;
        light.Load();
        light.Linear = {true, true, 500, 10};
        light.Store();
        // Light keeps the sign of its slope, so positive gives +500 with a rate of 500 / (10 ×
        // 86400 × 1000). Store also turns the Formulas switch on.
        EXPECT_EQ(Conversion().Recon.LightLinearValue, 500);
        EXPECT_EQ(Conversion().Formulas.LightLinearRate, 500.0L / (10 * 86400.0L * 1000.0L));
        EXPECT_TRUE(Conversion().Formulas.LightLinearCorrectionOn);
    }
}

TEST_F(ChannelDefinitionStates, TheConductivityStartPointIsStoredOnlyWithTheAdjustmentOn)
{
    Conversion().Formulas.ConductivityLinearFirst = 9;
    TDRSFormState state;
    state.Load();
    state.Linear.On = false;
    state.LinearStartPoint = 44;
    // With the adjustment off, the edited start point 44 is not written and the previous 9
    // survives.
    state.Store();
    EXPECT_EQ(Conversion().Formulas.ConductivityLinearFirst, 9);
    EXPECT_FALSE(Core().ConductivityLinearCorrection.On);
}

TEST_F(ChannelDefinitionStates, TheConductivityOffsetShowsItsStartPoint)
{
    Conversion().Formulas.ConductivityOffset = -0.25L;
    Conversion().Formulas.ConductivityOffsetFirst = 12;
    Conversion().Recon.SalinityOffsetOn = true;
    TDRSFormState state;
    state.Load();
    // SalinityOffsetOn opens as the offset switch, and the conductivity offset edit shows its
    // start point.
    EXPECT_TRUE(state.Offset.ShowStartPoint);
    EXPECT_TRUE(state.Offset.OffsetOn);
    EXPECT_TRUE(state.Offset.AddValue);
    // The stored -0.25 opens as 250 with AddValue set, so the edit counts thousandths and add goes
    // with a negative stored offset. Clearing AddValue therefore stores +0.25.
    EXPECT_EQ(state.Offset.Value, 250);
    EXPECT_EQ(state.Offset.StartPoint, 12);
    state.Offset.StartPoint = 20;
    state.Offset.AddValue = false;
    state.Store();
    EXPECT_EQ(Conversion().Formulas.ConductivityOffset, 0.25L);
    EXPECT_EQ(Conversion().Formulas.ConductivityOffsetFirst, 20);
}

TEST_F(ChannelDefinitionStates, TheUserSalinityPressureIsKeptOnlyForTheFullCtdModels)
{
    const struct {
        TLoggerType Type;
        bool Variant;
        bool Kept;
    } cases[] = {{TesselCTDNr, false, true},
                 {VostrelCTDnr, false, true},
                 {TesselCTDNr, true, false},
                 {TesselLogicCTDNr, false, false}};
    for (const auto &c : cases) {
        Reset();
        Core().CurrentLogger.Model = c.Type;
        Core().CurrentLogger.VariantFlag = c.Variant;
        TDRSFormState state;
        state.Load();
        // The user pressure edit is shown for every case without the variant flag, the logic CTD
        // included.
        EXPECT_EQ(state.UserPressureShown, !c.Variant);
        state.UserPressureOn = true;
        state.UserPressure = 15;
        state.Store();
        // Only TesselCTDNr and VostrelCTDnr without the variant keep the switch on, while the
        // value 15 is stored in every case.
        EXPECT_EQ(Conversion().Formulas.CTPrefOn, c.Kept) << int(c.Type);
        EXPECT_EQ(Conversion().Formulas.CTPref, 15.0L);
    }
}

TEST_F(ChannelDefinitionStates, TheDiveShiftPointsAreStoredFromZero)
{
    TDRTFormState state;
    state.Load();
    // A fresh state opens with the start point at 1.
    EXPECT_EQ(state.ShiftStartPoint, 1);
    state.ShiftEnabled = true;
    state.ShiftStartPoint = 1;
    state.ShiftEndPoint = 70001;
    state.ShiftSeconds = 12;
    state.Store();
    EXPECT_TRUE(Core().DiveResponseShiftEnabled);
    // The edits count points from 1 and Store writes them from 0, so 1 and 70001 become 0 and
    // 70000. The next Load adds the 1 back.
    EXPECT_EQ(Conversion().Formulas.DiveShiftStart, 0);
    EXPECT_EQ(Conversion().Formulas.DiveShiftEnd, 70000);
    EXPECT_EQ(Conversion().Formulas.DiveShift, 12);
    TDRTFormState shown;
    shown.Load();
    EXPECT_EQ(shown.ShiftStartPoint, 1);
    EXPECT_EQ(shown.ShiftEndPoint, 70001);
}

TEST_F(ChannelDefinitionStates, TheTemperatureDialogStoresItsOffsetAndEstimation)
{
    Core().CurrentLogger.Model = VostrelJXnr;
    TDRTFormState state;
    state.Load();
    // VostrelJXnr shows the inner-correction switch.
    EXPECT_TRUE(state.NoInnerCorrectionShown);
    state.Offset.SetOffsetOn(true);
    state.Offset.Value = 125;
    state.Offset.AtRetrieve = true;
    state.Estimation = {true, true};
    state.NoInnerCorrection = true;
    state.Store();
    // The edited value 125 reaches the record as 0.125, together with the on switch and the
    // at-retrieve choice.
    EXPECT_EQ(Conversion().Recon.TemperatureOffset, (TOffsetRecord{true, 0.125, true, 1}));
    EXPECT_EQ(Conversion().Recon.TemperatureEstimation, (TLinearEstimationSetting{true, true}));
    EXPECT_TRUE(Conversion().Recon.NoInnerTemperatureCorrection);
}

TEST_F(ChannelDefinitionStates, TheTdModelEditsItsTwoCorrectionSwitchesCrosswise)
{
    Core().CurrentLogger.Model = VostrelTDNr;
    TDRPFormState state;
    state.Load();
    // For VostrelTDNr the two switches are crossed. The edited NoTemperatureCorrection lands in
    // Recon.NoInnerTemperatureCorrection, the edited NoInnerTemperatureCorrection lands in
    // Core().NoTemperatureCorrection, and Load reads them back the same crossed way.
    state.NoTemperatureCorrection = true;
    state.NoInnerTemperatureCorrection = false;
    state.Store();
    EXPECT_FALSE(Core().NoTemperatureCorrection);
    EXPECT_TRUE(Conversion().Recon.NoInnerTemperatureCorrection);
    state.Load();
    EXPECT_TRUE(state.NoTemperatureCorrection);
}

TEST_F(ChannelDefinitionStates, FreezeValuesAreStoredOnlyWithTheBoxChecked)
{
    TDRPFormState state;
    state.Load();
    state.UseFreeze = false;
    state.FreezeFrom = 5;
    state.Store();
    // With the box cleared, the edited FreezeFrom 5 is not stored and From stays 1.
    EXPECT_EQ(Conversion().Formulas.FreezeDef.From, 1);
    state.UseFreeze = true;
    state.FreezeTempText = QStringLiteral("3.5");
    state.Store();
    // Once the box is checked, Store writes the whole definition: the switch, From 5, the
    // untouched 100 and the parsed 3.5.
    EXPECT_EQ(Conversion().Formulas.FreezeDef, (TFreezeDef{true, 5, 100, 3.5L}));
}

TEST_F(ChannelDefinitionStates, TheHeartRateFilterIsStoredAsShown)
{
    TDRHFormState state;
    state.Load();
    // The filter opens with the limits 600 and 200, then is stored field for field as edited.
    EXPECT_EQ(state.Filter.HighLimit, 600);
    EXPECT_EQ(state.Filter.LowLimit, 200);
    state.Filter = {true, 2, 1, 1, 300, 40};
    state.Store();
    EXPECT_EQ(Conversion().Recon.HeartRateFilter, (THeartRateFilter{true, 2, 1, 1, 300, 40}));
}

TEST(NumberEditTextTest, ATextThatIsNoNumberKeepsTheNumberReadSoFar)
{
    const struct {
        const char *Typed;
        const char *Shown;
    } cases[] = {{"9.81", "9.81"}, {"9.8x", "9.8"}, {"", ""},          {"-", "-"},
                 {"12a3", "12"},   {"x", "0"},      {"123456789", "99999999"}};
    // The leading part that reads as a number is kept: "9.8x" gives "9.8" and "12a3" gives "12".
    // An empty text or a lone "-" stays as typed, a text with no digits becomes "0", and
    // "123456789" is capped at "99999999".
    for (const auto &c : cases)
        EXPECT_EQ(NumberEditText(QString::fromUtf8(c.Typed)), QString::fromUtf8(c.Shown)) << c.Typed;
}

} // namespace
} // namespace pelagon
