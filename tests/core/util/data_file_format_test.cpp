/*
 * Checks the data file format that the six data file preferences produce, both on a fresh start
 * and after BuildDataFileFormatSettings. It also checks two helpers that read the decimal point
 * preference. The rebuild test installs a recording main window, so it can see the one call the
 * rebuild makes to the window.
 */
#include "core/state/core_state.h"
#include "core/services/main_window_services.h"
#include "core/util/text_format.h"
#include "fresh_state.h"
#include "support/recording_services.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

using DataFileFormat = FreshState;

TEST_F(DataFileFormat, FreshStartWritesDayFirstWithDotsColonsTabsAndCommas)
{
    const TDataFileFormatSettings &format = Core().DataFormat;
    EXPECT_EQ(format.DataDateSeparator, u'.');
    EXPECT_EQ(format.DataTimeSeparator, u':');
    EXPECT_EQ(format.DataColumnSeparator, u'\t');
    EXPECT_EQ(format.DataFileFormat.ShortDateFormat, QStringLiteral("dd.mm.yy"));
    EXPECT_EQ(format.DataFileFormat.DecimalSeparator, u',');
}

TEST_F(DataFileFormat, RebuildFollowsThePreferencesAndTellsTheMainWindow)
{
    TRecordingMainWindow &window = InstallRecordingMainWindow();
    TDataFilePrefs &prefs = Core().DataFilePrefs;
    prefs.DateSeparatorPref = 1;
    prefs.TimeSeparatorPref = 1;
    prefs.FieldSeparationPref = 1;
    prefs.DateOrderPref = 1;
    prefs.DecimalPointPref = 1;
    prefs.SeparateDateTimePref = 1;

    // With every preference at 1, dates use slashes and put the month first, and times use dots.
    // Columns are split by spaces, the decimal point becomes a dot, and date and time go into
    // separate columns.
    BuildDataFileFormatSettings();

    const TDataFileFormatSettings &format = Core().DataFormat;
    EXPECT_EQ(format.DataDateSeparator, u'/');
    EXPECT_EQ(format.DataTimeSeparator, u'.');
    EXPECT_EQ(format.DataColumnSeparator, u' ');
    EXPECT_EQ(format.DataFileFormat.ShortDateFormat, QStringLiteral("mm/dd/yy"));
    EXPECT_EQ(format.DataFileFormat.LongTimeFormat, QStringLiteral("hh.mm.ss"));
    EXPECT_EQ(format.DataFileFormat.DecimalSeparator, u'.');
    EXPECT_FALSE(format.JoinedDateTime);
    // The window is told only about the date and time column layout.
    EXPECT_EQ(window.Calls(), QStringList{QStringLiteral("SetDateTimeInOneColumn(false)")});
}

TEST_F(DataFileFormat, HelpersReadTheDecimalPointPreference)
{
    // Under the fresh preference a dot becomes a comma; after DecimalPointPref is set to 1, a
    // comma goes back to a dot.
    EXPECT_EQ(ApplyDecimalSeparator(QStringLiteral("1.5")), QStringLiteral("1,5"));
    Core().DataFilePrefs.DecimalPointPref = 1;
    EXPECT_EQ(ApplyDecimalSeparator(QStringLiteral("1,5")), QStringLiteral("1.5"));
    // Width 6 with two decimals pads 1.25 with two leading spaces; the dot follows the preference
    // set just above.
    EXPECT_EQ(FloatToStrWidth(6, 2, 1.25L), QStringLiteral("  1.25"));
}

} // namespace
} // namespace pelagon
