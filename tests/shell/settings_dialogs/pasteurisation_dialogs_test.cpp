/*
 * Tests the pasteurisation calculator functions, the limit definition dialog and the calculator
 * form. Calculate solves one of time, temperature or units from the other two and returns whole
 * field values. CalculateExact gives the unrounded result, and ReadCalcField parses a text field.
 * The definition dialog writes its limit into both the shell state and the conversion state. The
 * calculator form makes the field being solved for read-only.
 */
#include "shell/settings_dialogs/pasteurisation_dialogs.h"
#include "shell/settings_dialogs/pasteurisation_forms.h"
#include "core/widgets/radio_group.h"

#include "conversion/state/conversion_state.h"
#include "dialog_answer.h"
#include "shell/shell_state.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

using namespace pelagon;
using namespace pelagon::test;

namespace {

// One case: the input values in the order time, temperature, units, the quantity to solve for, and
// the expected whole-number values.
struct CalcCase {
    const char *Name;
    TCalcValues In;
    TCalcResult Result;
    TCalcValues Out;
};

TEST(PasteurisationCalculator, SolvesForTheChosenQuantity)
{
    // Traced values: an exact time of 0.6179 shows as 1 rather than 0, while a temperature of
    // 66.946 shows as 66, so temperature is cut off, not rounded. At temperature 60 the units
    // equal the time, 50. Units past the field are held at 99999.
    const CalcCase cases[]{
        {"units at the reference temperature", {50, 60, 17}, TCalcResult::Units, {50, 60, 50}},
        {"time below a minute shows 1", {50, 70, 17}, TCalcResult::Time, {1, 70, 17}},
        {"temperature truncates", {10, 60, 100}, TCalcResult::Temperature, {10, 66, 100}},
        {"huge units clamp to the field", {99999, 99999, 1}, TCalcResult::Units, {99999, 99999, 99999}},
    };
    for (const CalcCase &c : cases) {
        const TCalcValues out = Calculate(c.In, c.Result);
        EXPECT_EQ(out.Time, c.Out.Time) << c.Name;
        EXPECT_EQ(out.Temp, c.Out.Temp) << c.Name;
        EXPECT_EQ(out.PU, c.Out.PU) << c.Name;
    }
    EXPECT_NEAR(double(CalculateExact({50, 70, 17}, TCalcResult::Time)), 0.6179, 1e-4);
    EXPECT_NEAR(double(CalculateExact({10, 60, 100}, TCalcResult::Temperature)), 66.946, 1e-3);
}

TEST(PasteurisationCalculator, UnreadableTextReadsAsOne)
{
    // Text that does not parse, or is empty, reads as 1. Surrounding spaces are accepted.
    EXPECT_EQ(ReadCalcField("abc"), 1);
    EXPECT_EQ(ReadCalcField(""), 1);
    EXPECT_EQ(ReadCalcField(" 42 "), 42);
}

class PasteurisationDialogTest : public DialogTest {};

TEST_F(PasteurisationDialogTest, DefinitionOpensWithTheLimitAndOkStoresIt)
{
    Shell().PasteurisationLimit = 72;
    AnswerNextDialog<TSetCovForm>([](TSetCovForm &form) {
        // The dialog opens with the stored limit 72. OK with 65 updates the number, its text and
        // the conversion copy.
        EXPECT_EQ(form.PUST->value(), 72);
        form.PUST->setValue(65);
    });
    ASSERT_TRUE(ExecutePasteurisationDefinition());
    EXPECT_EQ(Shell().PasteurisationLimit, 65);
    EXPECT_EQ(Shell().PasteurisationLimitText, "65");
    EXPECT_EQ(Conversion().PasteurisationLimit, 65);
}

TEST_F(PasteurisationDialogTest, CancelKeepsTheLimitAndItsText)
{
    AnswerNextDialog<TSetCovForm>([](TSetCovForm &form) { form.PUST->setValue(10); }, false);
    EXPECT_FALSE(ExecutePasteurisationDefinition());
    // After Cancel, the fresh-start limit 60 and its text "60" remain despite the 10 typed in.
    EXPECT_EQ(Shell().PasteurisationLimit, 60);
    EXPECT_EQ(Shell().PasteurisationLimitText, "60");
}

TEST_F(PasteurisationDialogTest, CalculatorMarksTheResultFieldAndCalculates)
{
    TCalcForm form;
    // On a new form, units is the result field. Calc turns the form's default time and temperature
    // into 50 units.
    EXPECT_TRUE(form.PU->isReadOnly());
    EXPECT_FALSE(form.Time->isReadOnly());
    form.Calc();
    EXPECT_EQ(form.PU->value(), 50);
    // Clicking item 0 makes time the result field. Units 17 at temperature 70 then give time 1,
    // the same traced case as the calculator table.
    form.Crg->Item(0)->click();
    EXPECT_TRUE(form.Time->isReadOnly());
    EXPECT_FALSE(form.PU->isReadOnly());
    form.PU->setValue(17);
    form.Temp->setValue(70);
    form.Calc();
    EXPECT_EQ(form.Time->value(), 1);
}

} // namespace
