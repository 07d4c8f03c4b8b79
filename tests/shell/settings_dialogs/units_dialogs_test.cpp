/*
 * Tests the units settings dialogs and their helpers. UnitsFormForType picks a form from the
 * recorder type and edition, and AngleFrameLook gives the labels, visibility and height of the
 * angle frame. TUnitsState.Load reads the core settings for a form, clamps them, and decides which
 * frames the form has and which are visible. The Execute functions open the modal TUnitsDialog,
 * which is answered through AnswerNextDialog. OK stores what the dialog shows, and Cancel leaves
 * the core settings as they were.
 */
#include "shell/settings_dialogs/units_dialogs.h"
#include "core/widgets/radio_group.h"
#include "shell/settings_dialogs/units_forms.h"

#include "dialog_answer.h"
#include "support/logger_type_number.h"

#include <QLabel>
#include <QSpinBox>

using namespace pelagon;
using namespace pelagon::test;

namespace {

using test::Type;

// One row: a type, an edition, and the form expected for them.
struct FormCase {
    int Type;
    std::uint8_t Edition;
    TUnitsForm Form;
};

TEST(UnitsFormForType, PicksTheDialogOfEachType)
{
    // The edition can change the form for the same type: type 2 gives UT in edition 3 but UTD in
    // edition 2, and type 5 gives UT in edition 3 but UTD in edition 1.
    const FormCase cases[]{
        {32, 3, TUnitsForm::UnitSettings}, {0, 3, TUnitsForm::UT},   {2, 3, TUnitsForm::UT},
        {4, 3, TUnitsForm::UT},            {5, 3, TUnitsForm::UT},   {16, 3, TUnitsForm::UT},
        {23, 3, TUnitsForm::UT},           {24, 3, TUnitsForm::UT},  {26, 3, TUnitsForm::UT},
        {27, 3, TUnitsForm::UT},           {29, 3, TUnitsForm::UT},  {15, 3, TUnitsForm::UTD},
        {2, 2, TUnitsForm::UTD},           {5, 1, TUnitsForm::UTD},  {8, 3, TUnitsForm::U3D},
        {6, 3, TUnitsForm::UCTD},          {10, 3, TUnitsForm::UCTD}, {25, 3, TUnitsForm::UCTD},
        {11, 3, TUnitsForm::PR},           {12, 3, TUnitsForm::PR},  {14, 3, TUnitsForm::PR},
        {17, 3, TUnitsForm::PR},           {20, 3, TUnitsForm::PR},  {22, 3, TUnitsForm::UTL},
        {1, 3, TUnitsForm::UTD},           {31, 3, TUnitsForm::UTD},
    };
    for (const FormCase &c : cases)
        EXPECT_EQ(UnitsFormForType(Type(c.Type), c.Edition), c.Form) << "type " << c.Type << " edition " << int(c.Edition);
}

// One row: the expected label texts, whether the compass and decimals controls are shown, and the
// frame height.
struct AngleCase {
    int Type;
    const char *Label4;
    const char *Label5;
    bool Compass;
    bool Decimals;
    int Height;
};

TEST(AngleFrameLook, FollowsTheRecorderType)
{
    // Labels are compared exactly, so the spacing in each text matters. In every row a shown
    // compass goes with height 130, and its absence with 48.
    const AngleCase cases[]{
        {17, "Tilt units are (-90° <-> 90°)", "", false, true, 48},
        {32, "Tilt units are (-90° <-> 90°)", "", false, true, 48},
        {11, "Pitch, Roll units are (-90° -> 90°)", "", false, true, 48},
        {14, "Pitch, Roll units are (-90° -> 90°)", "", false, true, 48},
        {12, "Compass heading is fixed (0° -> 360°)", "", true, false, 130},
        {18, "Tilt units are (-90°<->90°)", "Compass units are (0°<->360°", true, true, 130},
    };
    for (const AngleCase &c : cases) {
        const TAngleFrameLook look = AngleFrameLook(Type(c.Type));
        EXPECT_EQ(look.Label4, QString::fromUtf8(c.Label4)) << c.Type;
        EXPECT_EQ(look.Label5, QString::fromUtf8(c.Label5)) << c.Type;
        EXPECT_EQ(look.CompassShown, c.Compass) << c.Type;
        EXPECT_EQ(look.DecimalsShown, c.Decimals) << c.Type;
        EXPECT_EQ(look.Height, c.Height) << c.Type;
    }
}

class UnitsDialogTest : public DialogTest {};

TEST_F(UnitsDialogTest, ResetPressureUnitShowsBarInTheFirstThreeEditions)
{
    // For editions 1 to 3 the pressure unit is reset to 0. Edition 7 leaves the unit at 2.
    for (std::uint8_t edition : {1, 2, 3}) {
        Core().PressureUnits.Unit = 2;
        ResetPressureUnit(edition);
        EXPECT_EQ(Core().PressureUnits.Unit, 0) << int(edition);
    }
    Core().PressureUnits.Unit = 2;
    ResetPressureUnit(7);
    EXPECT_EQ(Core().PressureUnits.Unit, 2);
}

TEST_F(UnitsDialogTest, PasteurisationFrameOnlyForTheSarvoInEdition2)
{
    UseType(Type(2));
    Core().Edition = 2;
    TUnitsState state;
    // Type 2 in edition 2 loads a form in which both the Pu frame and the pressure frame are
    // visible.
    state.Load(UnitsFormForType(Type(2), 2));
    EXPECT_TRUE(state.IsVisible(TUnitsFrame::Pu));
    EXPECT_TRUE(state.IsVisible(TUnitsFrame::P));

    Core().Edition = 3;
    state.Load(UnitsFormForType(Type(2), 3));
    EXPECT_EQ(state.Form, TUnitsForm::UT);
    // In edition 3 the same type loads UT, where Pu is hidden and the pressure frame is not part
    // of the form at all, which Has checks separately from visibility.
    EXPECT_FALSE(state.IsVisible(TUnitsFrame::Pu));
    EXPECT_FALSE(state.Has(TUnitsFrame::P));
}

TEST_F(UnitsDialogTest, OutOfRangeSettingsAreClampedWhenLoaded)
{
    Core().TemperatureUnits = {7, 9};
    Core().PUDecimals = -3;
    Core().AngleUnits = {1, 5};
    TUnitsState state;
    // Traced clamps for the PR form: temperature {7, 9} becomes {1, 4}, PU decimals -3 become 0,
    // and angle {1, 5} becomes {1, 1}.
    state.Load(TUnitsForm::PR);
    EXPECT_EQ(state.Temperature, (TUnitSetting{1, 4}));
    EXPECT_EQ(state.PuDecimals, 0);
    EXPECT_EQ(state.Angle, (TUnitSetting{1, 1}));
}

// Only the variants without a pressure channel lose the pressure frame; the
// pressure-only ("-P") variant keeps it.
TEST_F(UnitsDialogTest, PressureFrameFollowsTheVariantsChannels)
{
    struct Case {
        bool Variant;
        std::uint8_t Suffix;
        bool Shown;
    };
    for (const Case &c : {Case{false, 0, true}, Case{true, 1, false}, Case{true, 2, true}, Case{true, 3, false}}) {
        // Type, edition and variant settings are written before each Load, because Load reads
        // them, and a new state object is used for each row.
        UseType(Type(5));
        Core().Edition = 1;
        Core().CurrentLogger.VariantFlag = c.Variant;
        Core().ModelNameSuffixIndex = c.Suffix;
        TUnitsState state;
        state.Load(UnitsFormForType(Type(5), 1));
        ASSERT_EQ(state.Form, TUnitsForm::UTD);
        EXPECT_EQ(state.IsVisible(TUnitsFrame::P), c.Shown) << int(c.Suffix);
    }
}

TEST_F(UnitsDialogTest, TVariantHidesPressureAndOkKeepsIt)
{
    UseType(Type(15));
    Core().CurrentLogger.VariantFlag = true;
    Core().ModelNameSuffixIndex = 1; // "-T"
    // Suffix index 1 with the variant flag makes the recorder the T variant, which hides the
    // pressure frame.
    ASSERT_TRUE(Core().CurrentLogger.IsTVariant());
    Core().PressureUnits = {2, 3};
    AnswerNextDialog<TUnitsDialog>([](TUnitsDialog &dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Units"));
        EXPECT_FALSE(dialog.FramePanel(TUnitsFrame::P)->isVisibleTo(&dialog));
        dialog.TempGrp->SetItemIndex(1);
        dialog.ND->setValue(1);
    });
    EXPECT_TRUE(ExecuteUTDForm());
    // OK leaves the hidden pressure setting {2, 3} as it was, while the temperature choices made
    // in the dialog are stored as {1, 1}.
    EXPECT_EQ(Core().PressureUnits, (TUnitSetting{2, 3}));
    EXPECT_EQ(Core().TemperatureUnits, (TUnitSetting{1, 1}));
}

TEST_F(UnitsDialogTest, Type12KeepsTheLoadedDecimalsWhileHidden)
{
    UseType(Type(12));
    Core().AngleUnits = {1, 1};
    AnswerNextDialog<TUnitsDialog>([](TUnitsDialog &dialog) {
        // Type 12 hides the angle decimals box. OK still stores the loaded decimals 1 together
        // with the newly chosen unit 2.
        EXPECT_FALSE(dialog.AngND->isVisibleTo(&dialog));
        EXPECT_TRUE(dialog.Comp8or16->isVisibleTo(&dialog));
        EXPECT_EQ(dialog.Comp8or16->ItemIndex(), 1);
        dialog.Comp8or16->SetItemIndex(2);
    });
    EXPECT_TRUE(ExecutePRForm());
    EXPECT_EQ(Core().AngleUnits, (TUnitSetting{2, 1}));
}

TEST_F(UnitsDialogTest, Type17ShowsTiltUnitsInASmallFrame)
{
    UseType(Type(17));
    AnswerNextDialog<TUnitsDialog>([](TUnitsDialog &dialog) {
        // Same label and 48-pixel height as the type 17 row of AngleFrameLook, with the compass
        // choice hidden.
        EXPECT_EQ(dialog.Label4->text(), QStringLiteral("Tilt units are (-90° <-> 90°)"));
        EXPECT_EQ(dialog.FramePanel(TUnitsFrame::PR)->minimumHeight(), 48);
        EXPECT_FALSE(dialog.Comp8or16->isVisibleTo(&dialog));
    });
    EXPECT_TRUE(ExecutePRForm());
}

TEST_F(UnitsDialogTest, CancelChangesNothing)
{
    UseType(Type(6));
    // The whole core state is copied before the dialog, so the settings can be compared after
    // Cancel.
    const CoreState before = Core();
    AnswerNextDialog<TUnitsDialog>(
        [](TUnitsDialog &dialog) {
            dialog.SalGrp->SetItemIndex(1);
            dialog.CND->setValue(4);
            dialog.PUG->SetItemIndex(3);
        },
        false);
    EXPECT_FALSE(ExecuteUCTDForm());
    EXPECT_EQ(Core().SalinityUnits, before.SalinityUnits);
    EXPECT_EQ(Core().PressureUnits, before.PressureUnits);
}

struct OpenCase {
    int Type;
    TUnitsForm Form;
};

// Per dialog: it opens with the loaded values, and OK stores what it shows.
TEST_F(UnitsDialogTest, EachDialogOpensWithTheSettingsAndOkStoresThem)
{
    // One type for each form that UnitsFormForType can return.
    const OpenCase cases[]{{5, TUnitsForm::UT},  {15, TUnitsForm::UTD}, {6, TUnitsForm::UCTD},
                           {18, TUnitsForm::PR}, {8, TUnitsForm::U3D},  {22, TUnitsForm::UTL},
                           {32, TUnitsForm::UnitSettings}};
    for (const OpenCase &c : cases) {
        // Each row starts from a fresh state, so settings stored by the previous row's OK do not
        // carry over.
        Reset();
        UseType(Type(c.Type));
        CoreState &core = Core();
        core.TemperatureUnits = {1, 2};
        core.PressureUnits = {3, 1};
        core.SalinityUnits = {1, 3};
        core.LightUnits = {1, 2};
        core.AngleUnits = {2, 1};
        core.InnerTemperatureUnits = {1, 4};
        core.Angle3DDecimals = 3;
        // Loaded separately to learn which frames this form has, which decides the values expected
        // after OK.
        TUnitsState loaded;
        loaded.Load(c.Form);
        AnswerNextDialog<TUnitsDialog>([&](TUnitsDialog &dialog) {
            EXPECT_EQ(dialog.TempGrp->ItemIndex(), 1);
            EXPECT_EQ(dialog.ND->value(), 2);
            // Controls a form lacks are null pointers, so each optional one is checked before use.
            if (dialog.PUG) {
                EXPECT_EQ(dialog.PUG->ItemIndex(), 3);
            }
            if (dialog.CND) {
                EXPECT_EQ(dialog.CND->value(), 3);
            }
            if (dialog.NDA) {
                EXPECT_EQ(dialog.NDA->value(), 3);
            }
            dialog.ND->setValue(0);
            if (dialog.PND)
                dialog.PND->setValue(4);
            if (dialog.LightND)
                dialog.LightND->setValue(4);
            if (dialog.NDA)
                dialog.NDA->setValue(1);
        });
        ASSERT_TRUE(ExecuteUnitsForm(c.Form)) << c.Type;
        EXPECT_EQ(core.TemperatureUnits, (TUnitSetting{1, 0})) << c.Type;
        // Pressure decimals become 4 only where the form has a pressure frame. Otherwise they stay
        // at the 1 set above. Light and 3D angle decimals follow the same rule with their own
        // frames.
        EXPECT_EQ(core.PressureUnits.Decimals, loaded.Has(TUnitsFrame::P) ? 4 : 1) << c.Type;
        EXPECT_EQ(core.LightUnits.Decimals, loaded.Has(TUnitsFrame::L) ? 4 : 2) << c.Type;
        EXPECT_EQ(core.Angle3DDecimals, loaded.Has(TUnitsFrame::A) ? 1 : 3) << c.Type;
        // The dialog never changes the angle units, so every form stores back the loaded {2, 1}.
        EXPECT_EQ(core.AngleUnits, (TUnitSetting{2, 1})) << c.Type;
    }
}

} // namespace
