/*
 * Checks that TUplDefForm shows the amount and figures of a TUplDefState it is given, and writes
 * the chosen amount and user byte count back into that state only when the dialog is accepted.
 */
#include "shell/retrieval/retrieve_options_form.h"

#include "core/test_application.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

namespace pelagon {
namespace {

// The dialog shows the state it is given and hands the choice back only on OK.
TEST(UplDefForm, ShowsTheFiguresAndReturnsTheChoiceOnOk)
{
    test::ScopedWidgetApplication application;
    TUplDefState state;
    state.Amount = TRetrieveAmount::LastSaved;
    state.UserBytes = 300;
    state.LastSavedBytesText = QStringLiteral("1200");
    state.LastSavedMeasurementsText = QStringLiteral("600");
    state.CapacityBytes = 130859;
    state.CapacityMeasurements = 65429;

    TUplDefForm form;
    // Execute runs the dialog modally, so the checks and clicks run from a zero-delay timer inside
    // its event loop.
    QTimer::singleShot(0, &form, [&form] {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Retrieve Data Options"));
        // With LastSaved chosen, the user byte box stays disabled until the user-defined button is
        // checked.
        EXPECT_FALSE(form.UND->isEnabled());
        EXPECT_TRUE(form.LNDRbtn->isChecked());
        EXPECT_FALSE(form.MaxRbtn->isChecked());
        EXPECT_EQ(form.MNB->text(), QStringLiteral("130859"));
        // Both capacity labels show CapacityBytes.
        EXPECT_EQ(form.MNB2->text(), QStringLiteral("130859"));
        EXPECT_EQ(form.MNM->text(), QStringLiteral("65429"));
        EXPECT_EQ(form.Sbyte->text(), QStringLiteral("1200"));
        form.UserRBtn->setChecked(true);
        EXPECT_TRUE(form.UND->isEnabled());
        form.UND->setValue(5000);
        form.accept();
    });
    ASSERT_TRUE(form.Execute(state));
    EXPECT_EQ(state.Amount, TRetrieveAmount::UserDefined);
    EXPECT_EQ(state.UserBytes, 5000);

    QTimer::singleShot(0, &form, [&form] {
        form.MaxRbtn->setChecked(true);
        // Rejected: Execute returns false and the state keeps UserDefined although Max was
        // checked.
        form.reject();
    });
    EXPECT_FALSE(form.Execute(state));
    EXPECT_EQ(state.Amount, TRetrieveAmount::UserDefined);
}

} // namespace
} // namespace pelagon
