/*
 * Tests TSpikeComponentState, which holds the texts, unit index and checks of the
 * single-spike-correction box, and the TSingleSpikeCorrectionComponent2 widget that edits the same
 * TSpikeRecord. SetSpikeRecord binds a record by pointer, or unbinds it with null, and fills the
 * state from it. EditChange takes new texts and marks errors, Refused decides whether OK may
 * proceed, and only StoreSettings writes back to the record. Message boxes are caught by swapping
 * the message sink for a lambda.
 */
#include "conversion/spikes/spike_component_state.h"

#include "conversion/widgets/single_spike_correction_component.h"
#include "core/test_application.h"
#include "core/services/message_box.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <vector>

namespace pelagon {
namespace {

TEST(SpikeComponentStateTest, ShowsTheBoundEntryWithTheWindowInSeconds)
{
    // Record fields in order: captions, Enabled, window in seconds, limit, slope correction.
    TSpikeRecord entry{{"Temperature"}, true, 7200, 0.25, true};
    TSpikeComponentState state;
    EXPECT_FALSE(state.Visible());
    // The unit is set to 2 before binding so that its reset to 0 (seconds) on binding is visible;
    // the window then shows as the raw seconds.
    state.UnitIndex = 2;
    state.SetSpikeRecord(&entry);
    EXPECT_TRUE(state.Visible());
    EXPECT_TRUE(state.UseCorrection);
    EXPECT_TRUE(state.SlopeCorrection);
    EXPECT_EQ(state.TimeText, "7200");
    EXPECT_EQ(state.UnitIndex, 0);
    EXPECT_EQ(state.LimitText, "0.25");
    // Null unbinds and hides the state again.
    state.SetSpikeRecord(nullptr);
    EXPECT_FALSE(state.Visible());
}

TEST(SpikeComponentStateTest, StoresTheWindowInTheChosenUnit)
{
    const struct {
        int Unit;
        const char *Time;
        std::int32_t Seconds;
    } cases[] = {{0, "45", 45}, {1, "5", 300}, {2, "2", 7200}};
    for (const auto &c : cases) {
        TSpikeRecord entry{{"Light"}, false, 0, 0, false};
        TSpikeComponentState state;
        state.SetSpikeRecord(&entry);
        state.UseCorrection = true;
        state.UnitIndex = c.Unit;
        state.EditChange(TSpikeComponentState::TimeEdit, c.Time);
        state.EditChange(TSpikeComponentState::LimitEdit, "1.5");
        // StoreSettings multiplies the time text by the unit and sets Enabled from UseCorrection.
        state.StoreSettings();
        EXPECT_EQ(entry, (TSpikeRecord{{"Light"}, true, c.Seconds, 1.5, false})) << c.Time;
    }
}

TEST(SpikeComponentStateTest, AnEditWithoutAValidNumberSwitchesTheEntryOff)
{
    const struct {
        const char *Time;
        const char *Limit;
        bool TimeError;
        bool LimitError;
    } cases[] = {{"x", "1", true, false}, {"1.5", "1", true, false}, {"1", "1,5x", false, true},
                 {"", "1", false, false}, {"1", "", false, false}, {"99999999", "1", false, false},
                 // A limit that is no finite number is no limit.
                 {"1", "nan", false, true}, {"1", "inf", false, true}, {"1", "-inf", false, true},
                 {"1", "1e999", false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Time) + " / " + c.Limit);
        // The entry starts enabled, so Enabled being false after StoreSettings proves that the bad
        // edit switched it off.
        TSpikeRecord entry{{"Light"}, true, 10, 2, false};
        TSpikeComponentState state;
        state.SetSpikeRecord(&entry);
        state.UnitIndex = 2;
        state.EditChange(TSpikeComponentState::TimeEdit, c.Time);
        state.EditChange(TSpikeComponentState::LimitEdit, c.Limit);
        EXPECT_EQ(state.HasError(TSpikeComponentState::TimeEdit), c.TimeError);
        EXPECT_EQ(state.HasError(TSpikeComponentState::LimitEdit), c.LimitError);
        state.StoreSettings();
        EXPECT_FALSE(entry.Enabled);
    }
}

// With the correction on, OK refuses an edit that StoreSettings would not
// store, so that the correction is not switched off behind the user's back;
// with it off, the entry stays off as before and nothing is asked.
TEST(SpikeComponentStateTest, OkRefusesAnEditItCannotStoreWhileTheCorrectionIsOn)
{
    using TEdit = TSpikeComponentState::TEdit;
    std::vector<QString> boxes;
    // The sink records each box text and answers IDOK; the previous sink is put back at the end.
    const TMessageSink previous = SetMessageSink([&](const QString &text, const QString &, int) {
        boxes.push_back(text);
        return IDOK;
    });
    const QString timeBox = QStringLiteral("Single spike correction: the Time is not a valid whole number");
    const QString limitBox = QStringLiteral("Single spike correction: the Limit is not a valid number");
    const struct {
        bool Use;
        int Unit;
        const char *Time;
        const char *Limit;
        bool Refused;
        TEdit Edit;
    } cases[] = {
        {true, 0, "x", "1", true, TEdit::TimeEdit},        {true, 0, "1.5", "1", true, TEdit::TimeEdit},
        {true, 0, "", "1", true, TEdit::TimeEdit},         {true, 2, "99999999", "1", true, TEdit::TimeEdit},
        {true, 0, "x", "nan", true, TEdit::TimeEdit},      {true, 0, "10", "", true, TEdit::LimitEdit},
        {true, 0, "10", "nan", true, TEdit::LimitEdit},    {true, 0, "10", "1e999", true, TEdit::LimitEdit},
        {true, 0, "10", "1,5", true, TEdit::LimitEdit},    {true, 1, "10", "-0.5", false, TEdit::TimeEdit},
        {false, 0, "x", "nan", false, TEdit::TimeEdit},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Time) + " / " + c.Limit);
        boxes.clear();
        TSpikeRecord entry{{"Light"}, false, 10, 2, false};
        TSpikeComponentState state;
        state.SetSpikeRecord(&entry);
        state.UseCorrection = c.Use;
        state.UnitIndex = c.Unit;
        state.EditChange(TEdit::TimeEdit, c.Time);
        state.EditChange(TEdit::LimitEdit, c.Limit);
        // Refused writes the offending edit into this argument. It is preset to TimeEdit, so a
        // LimitEdit result shows a real write.
        TEdit edit = TEdit::TimeEdit;
        EXPECT_EQ(state.Refused(edit), c.Refused);
        if (c.Refused) {
            EXPECT_EQ(edit, c.Edit);
            EXPECT_EQ(boxes, std::vector<QString>{c.Edit == TEdit::TimeEdit ? timeBox : limitBox});
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        // The record matches its starting values, so Refused must not call StoreSettings.
        EXPECT_EQ(entry, (TSpikeRecord{{"Light"}, false, 10, 2, false})) << "Refused stores nothing";
    }
    // With no record bound there is nothing to store, so nothing is refused even with the
    // correction on.
    TSpikeComponentState unbound;
    unbound.UseCorrection = true;
    TEdit edit = TEdit::TimeEdit;
    EXPECT_FALSE(unbound.Refused(edit));
    SetMessageSink(previous);
}

TEST(SingleSpikeCorrectionComponentTest, EditsTheBoundEntryThroughItsControls)
{
    // The widget needs an application object for its lifetime.
    test::ScopedWidgetApplication application;
    TSpikeRecord entry{{"Comp.Head"}, false, 1, 45, false};
    TSingleSpikeCorrectionComponent2 box;
    EXPECT_EQ(box.title(), "Single spike correction");
    // The box stays hidden until a record is bound.
    EXPECT_TRUE(box.isHidden());
    QStringList units;
    for (int k = 0; k < box.UnitList()->count(); ++k)
        units << box.UnitList()->itemText(k);
    EXPECT_EQ(units, (QStringList{"sec", "min", "hour"}));

    box.SetSpikeRecord(&entry);
    EXPECT_FALSE(box.isHidden());
    EXPECT_EQ(box.TimeEditor()->text(), "1");
    EXPECT_EQ(box.LimitEditor()->text(), "45");

    // Setting the text alone triggers validation: an invalid time turns the editor's base dark red
    // with white text, and a valid one clears it.
    box.TimeEditor()->setText("ten");
    EXPECT_EQ(box.TimeEditor()->palette().color(QPalette::Base), QColor(128, 0, 0));
    EXPECT_EQ(box.TimeEditor()->palette().color(QPalette::Text), QColor(Qt::white));
    box.TimeEditor()->setText("10");
    EXPECT_NE(box.TimeEditor()->palette().color(QPalette::Base), QColor(128, 0, 0));

    box.UseCheck()->setChecked(true);
    box.SlopeCheck()->setChecked(true);
    // Index 1 is minutes, so the time text "10" is stored as 600 seconds.
    box.UnitList()->setCurrentIndex(1);
    box.LimitEditor()->setText("30");
    box.StoreSettings();
    EXPECT_EQ(entry, (TSpikeRecord{{"Comp.Head"}, true, 600, 30, true}));

    box.SetSpikeRecord(nullptr);
    EXPECT_TRUE(box.isHidden());
}

} // namespace
} // namespace pelagon
