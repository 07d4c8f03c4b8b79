/*
 * Checks how TAxisSettingsState turns a TAxisSettings into form fields and back. Load fills the
 * title, the end labels and the enable flags. The Set*Automatic calls move the check boxes, and
 * the Change* calls check each typed end. Store writes the fields back into an axis, or refuses
 * and leaves the axis untouched. One state object is reused within a test, so each step sees what
 * the earlier calls left behind.
 */
#include "charts/axis_settings/axis_settings_state.h"

#include "platform/date_time.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

// The negative minimum and fractional maximum show how labels print signs and decimals. Automatic
// keeps its default.
TAxisSettings ValueAxis()
{
    TAxisSettings axis;
    axis.Title = QStringLiteral("Temperature");
    axis.Minimum = -5;
    axis.Maximum = 40.5;
    return axis;
}

TEST(AxisSettingsStateTest, LoadsTheAxis)
{
    TAxisSettingsState state;
    state.Load(ValueAxis());
    EXPECT_EQ(state.Title, "Temperature");
    EXPECT_EQ(state.MinLabel, "-5");
    EXPECT_EQ(state.MaxLabel, "40.5");
    // A freshly loaded axis is automatic, so the per-end boxes and fields start disabled.
    EXPECT_FALSE(state.AutoBoxesEnabled);
    EXPECT_FALSE(state.ChangeMinimumEnabled);

    TAxisSettings time;
    time.DateTime = true;
    // A date-time axis gets labels in the short-date plus long-time pattern, not plain numbers.
    time.Minimum = EncodeDateTime(2026, 12, 10, 8, 30, 0, 0).value;
    time.Maximum = EncodeDateTime(2026, 12, 11, 0, 0, 0, 0).value;
    // Loading again overwrites the labels left from the value axis.
    state.Load(time);
    EXPECT_EQ(state.MinLabel, FormatDateTime(u"ddddd tt", TDateTime(time.Minimum)));
}

TEST(AxisSettingsStateTest, CheckBoxRules)
{
    TAxisSettingsState state;
    state.Load(ValueAxis());
    // Switching automatic off enables both per-end boxes, both unchecked, so both ends can be
    // typed.
    state.SetAutomatic(false);
    EXPECT_TRUE(state.AutoBoxesEnabled);
    EXPECT_FALSE(state.AutoMaximum);
    EXPECT_FALSE(state.AutoMinimum);
    EXPECT_TRUE(state.ChangeMaximumEnabled);
    EXPECT_TRUE(state.ChangeMinimumEnabled);

    // One checked end disables only its own field, and the axis as a whole stays manual.
    state.SetAutoMaximum(true);
    EXPECT_FALSE(state.ChangeMaximumEnabled);
    EXPECT_TRUE(state.ChangeMinimumEnabled);
    EXPECT_FALSE(state.Automatic);
    // Both ends automatic: the whole axis is.
    state.SetAutoMinimum(true);
    EXPECT_TRUE(state.Automatic);
    // With both ends automatic the boxes disable again, as for a freshly loaded automatic axis.
    EXPECT_FALSE(state.AutoBoxesEnabled);
    EXPECT_FALSE(state.ChangeMinimumEnabled);
    EXPECT_FALSE(state.ChangeMaximumEnabled);
}

TEST(AxisSettingsStateTest, ChangedEndsAreCheckedAndOkSetsThemAsEntered)
{
    TAxisSettingsState state;
    state.Load(ValueAxis());
    state.SetAutomatic(false);
    struct Case {
        bool minimum;
        QString text;
        QString message;
    };
    // Trace from -5 and 40.5: minimum 50 draws an order message but is still taken, because
    // maximum 10 is then judged against 50. Unreadable text and the overflowing 1e999 draw a parse
    // message. 60, and then 50 against it, are accepted with an empty string.
    const Case cases[] = {
        {true, "50", "Minimum value must be less than or equal to maximum value!"},
        {false, "10", "Maximum value must be greater than or equal to minimum value!"},
        {false, "abc", "\"abc\" is not a valid floating point value!"},
        {false, "60", ""},
        {true, "1e999", "\"1e999\" is not a valid floating point value!"},
        {true, "50", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.minimum ? state.ChangeMinimum(c.text) : state.ChangeMaximum(c.text), c.message)
            << c.text.toStdString();

    // Minimum above maximum: the message informs, OK sets exactly these.
    EXPECT_EQ(state.ChangeMaximum(QStringLiteral("20")),
              "Maximum value must be greater than or equal to minimum value!");
    TAxisSettings axis = ValueAxis();
    QString message;
    // An order message only informs: Store succeeds with the ends as entered, even though minimum
    // 50 is above maximum 20.
    ASSERT_TRUE(state.Store(axis, message));
    EXPECT_FALSE(axis.Automatic);
    EXPECT_EQ(axis.Minimum, 50);
    EXPECT_EQ(axis.Maximum, 20);
}

TEST(AxisSettingsStateTest, AnEndThatDoesNotReadChangesNothing)
{
    TAxisSettingsState state;
    TAxisSettings time;
    time.DateTime = true;
    time.Title = QStringLiteral("Measurement time:");
    time.Minimum = EncodeDate(2026, 12, 10).value;
    time.Maximum = EncodeDate(2026, 12, 11).value;
    state.Load(time);
    state.SetAutomatic(false);
    // The title is changed so the failed Store can be seen leaving it alone.
    state.Title = QStringLiteral("Changed");
    EXPECT_EQ(state.ChangeMaximum(QStringLiteral("tomorrow")), "\"tomorrow\" is not a valid date/time value!");
    TAxisSettings axis = time;
    QString message;
    EXPECT_FALSE(state.Store(axis, message));
    EXPECT_EQ(message, "\"tomorrow\" is not a valid date/time value!");
    // RefusedEnd names the end whose text made Store fail.
    EXPECT_EQ(state.RefusedEnd(message), TAxisSettingsState::TEnd::Maximum);
    EXPECT_EQ(axis.Title, "Measurement time:");
    EXPECT_TRUE(axis.Automatic);

    // The same pattern the labels use is built here, so the text reads back as a date-time.
    const QString end = FormatDateTime(u"ddddd tt", EncodeDateTime(2026, 12, 10, 18, 15, 30, 0));
    EXPECT_EQ(state.ChangeMaximum(end), "");
    // The old message is passed, yet None comes back, so the answer follows the ends' current
    // texts.
    EXPECT_EQ(state.RefusedEnd(message), TAxisSettingsState::TEnd::None);
    ASSERT_TRUE(state.Store(axis, message));
    EXPECT_EQ(axis.Title, "Changed");
    // The day is a fractional double, so the read-back time is compared within a tolerance.
    EXPECT_NEAR(axis.Maximum, EncodeDateTime(2026, 12, 10, 18, 15, 30, 0).value, 1e-9);
}

} // namespace
} // namespace pelagon
