/*
 * Checks three settings frames through the widgets they expose. The offset frame maps a record
 * onto its radio buttons, spin boxes and check box, and reads the record back from them. The
 * linear estimation frame packs its two check boxes into one number. The pulse frame is reached
 * through a function that returns the same instance on every call. Each test makes its widget
 * application before any widget.
 */
#include "core/widgets/linear_estimation_frame.h"
#include "core/widgets/offset_frame.h"
#include "core/widgets/tarnel_tx_pulse_config_frame.h"
#include "test_application.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

TEST(OffSetFrameTest, ShowsTheOffsetAndHidesTheValueWhenOff)
{
    test::ScopedWidgetApplication app;
    TOffSetFrame frame(QStringLiteral("Temperature offset adjustment"));
    // 0.125 reads back as 125 in the value spin, so the spin holds thousandths of the record's
    // value. A positive value checks Subtract. With false as the second argument the start point
    // spin stays hidden.
    frame.SetSettings(TOffsetRecord{true, 0.125, true, 1}, false);
    EXPECT_TRUE(frame.OffsetButton()->isChecked());
    EXPECT_EQ(frame.ValueSpin()->value(), 125);
    EXPECT_TRUE(frame.SubtractButton()->isChecked());
    EXPECT_FALSE(frame.StartPointSpin()->isVisibleTo(&frame));

    // A negative value checks Add and shows its magnitude, 500, so the sign is kept in the buttons
    // rather than in the spin. True as the second argument shows the start point spin.
    frame.SetSettings(TOffsetRecord{true, -0.5, false, 9}, true);
    EXPECT_TRUE(frame.AddButton()->isChecked());
    EXPECT_EQ(frame.ValueSpin()->value(), 500);
    EXPECT_TRUE(frame.StartPointSpin()->isVisibleTo(&frame));
    EXPECT_EQ(frame.StartPointSpin()->value(), 9);

    frame.NoOffsetButton()->click();
    EXPECT_FALSE(frame.ValueSpin()->isEnabled());
    EXPECT_FALSE(frame.RetrieveCheck()->isEnabled());
    // Choosing no offset only disables the value and retrieve controls and keeps their contents.
    // Only the first field turns false, and -0.5 still comes back from the Add button and the
    // spin.
    EXPECT_EQ(frame.GetSettings(), (TOffsetRecord{false, -0.5, false, 9}));
    frame.OffsetButton()->click();
    frame.RetrieveCheck()->setChecked(true);
    EXPECT_EQ(frame.GetSettings(), (TOffsetRecord{true, -0.5, true, 9}));
}

TEST(LinearEstimationFrameTest, StartsCheckedAndReadsAsThePair)
{
    test::ScopedWidgetApplication app;
    TLinearEstimationFrame frame;
    EXPECT_EQ(frame.title(), "Linear estimation outside calibration range");
    // One byte per check box, and a new frame has both set. 0x0001 below leaves the use check on
    // and clears retrieve, so the low byte is use and the high byte is retrieve.
    EXPECT_EQ(frame.GetSettings(), 0x0101);
    frame.SetSettings(0x0001);
    EXPECT_TRUE(frame.UseCheck()->isChecked());
    EXPECT_FALSE(frame.RetrieveCheck()->isChecked());
}

TEST(TarnelTxPulseConfigFrameTest, OneInstanceWithTheDefaults)
{
    test::ScopedWidgetApplication app;
    TTarnelTxPulseConfigFrame *frame = GetTarnelTxPulseConfigFrame();
    EXPECT_EQ(frame, GetTarnelTxPulseConfigFrame());
    TTarnelTxPulseSetting setting{1, 2, 3};
    // GetSettings overwrites every field of the setting passed in, so the 1, 2, 3 it starts with
    // all give way to the defaults.
    frame->GetSettings(setting);
    EXPECT_EQ(setting, (TTarnelTxPulseSetting{700, 1700, 50}));
    EXPECT_EQ(frame->PackageIntervalSpin()->maximum(), 255);
    // The one instance goes before the application it was made under.
    delete frame;
}

} // namespace
} // namespace pelagon
