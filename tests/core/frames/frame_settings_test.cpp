/*
 * Checks how offset, linear-estimation and transmit-pulse settings pass between a frame's edit
 * state, a plain record and the [Measurments] section of an ini file. The offset tests go from
 * frame state to record to ini and back again, so each conversion must undo the one before it. The
 * frame holds the offset as a magnitude in thousandths plus an add flag for the sign, while the
 * ini uses one key prefix for the on flag and another for the value. Missing keys read as off, and
 * a value that is not a finite number reads as 0 with a message.
 */
#include "core/frames/linear_estimation_setting.h"
#include "core/frames/offset_setting.h"
#include "core/frames/tx_pulse_setting.h"
#include "platform/ini_file.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

TEST(OffsetFrameStateTest, ATemperatureOffsetWrittenAndReadBackShowsItsThousandths)
{
    TOffsetFrameState frame;
    frame.SetSettings(TOffsetRecord{}, false);
    frame.SetOffsetOn(true);
    // 125 thousandths with AddValue false must come out as +0.125 in the record, because the sign
    // is taken from AddValue alone.
    frame.Value = 125;
    frame.AddValue = false;
    frame.AtRetrieve = true;
    const TOffsetRecord written = frame.GetSettings();
    EXPECT_DOUBLE_EQ(written.Value, 0.125);

    IniFile ini;
    // Prefix T builds the on key (TAdjustOffsetOn) and Temp builds the value key (TempAdjust).
    // With the start-point flag false, no FromPoint key is written.
    WriteOffsetSettings(written, ini, QStringLiteral("T"), false, QStringLiteral("Temp"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Measurments"), QStringLiteral("TAdjustOffsetOn"), {}), "1");
    EXPECT_TRUE(ini.ReadString(QStringLiteral("Measurments"), QStringLiteral("TOffsetFromPoint"), {}).isEmpty());
    const TOffsetRecord read = ReadOffsetSettings(ini, QStringLiteral("T"), false, QStringLiteral("Temp"));
    EXPECT_EQ(read, written);

    TOffsetFrameState shown;
    shown.SetSettings(read, false);
    EXPECT_TRUE(shown.OffsetOn);
    EXPECT_EQ(shown.Value, 125);
    EXPECT_FALSE(shown.AddValue);
    EXPECT_TRUE(shown.AtRetrieve);
}

TEST(OffsetFrameStateTest, ANegativeOffsetShowsAddTheValue)
{
    TOffsetFrameState frame;
    // The record's fields are given in the order on, value, at-retrieve, start point. A value of
    // -0.5 should show as a magnitude of 500 with AddValue set.
    frame.SetSettings(TOffsetRecord{true, -0.5, false, 1}, false);
    EXPECT_TRUE(frame.AddValue);
    EXPECT_EQ(frame.Value, 500);
    EXPECT_DOUBLE_EQ(frame.GetSettings().Value, -0.5);
}

TEST(OffsetFrameStateTest, OffTheRetrieveFlagIsNotKept)
{
    TOffsetFrameState frame;
    // The second argument true makes the frame show the start point. The record is off, so the
    // at-retrieve flag it carries must not survive GetSettings.
    frame.SetSettings(TOffsetRecord{false, 0.2, true, 7}, true);
    EXPECT_TRUE(frame.ShowStartPoint);
    EXPECT_EQ(frame.StartPoint, 7);
    const TOffsetRecord setting = frame.GetSettings();
    EXPECT_FALSE(setting.On);
    EXPECT_FALSE(setting.AtRetrieve);
    EXPECT_EQ(setting.FromPoint, 7);
}

TEST(OffsetFrameStateTest, AFileWithoutTheKeysReadsAsOff)
{
    IniFile ini;
    // The default record is off, with value 0, no retrieve flag and start point 1.
    EXPECT_EQ(ReadOffsetSettings(ini, QStringLiteral("Sal"), true, QStringLiteral("Sal")),
              (TOffsetRecord{false, 0, false, 1}));
}

TEST(OffsetFrameStateTest, AnOffsetThatIsNotAFiniteNumberReadsAsNone)
{
    for (const char *text : {"nan", "inf", "-inf"}) {
        SCOPED_TRACE(text);
        const IniFile ini = IniFile::FromBytes(QByteArray("[Measurments]\r\nTAdjustOffsetOn=1\r\nTempAdjust=") + text);
        QStringList refused;
        // Each value the reader rejects adds one message to refused, and the default takes its
        // place.
        const TOffsetRecord read = ReadOffsetSettings(ini, QStringLiteral("T"), false, QStringLiteral("Temp"), &refused);
        EXPECT_TRUE(read.On);
        EXPECT_EQ(read.Value, 0.0);
        EXPECT_EQ(refused, QStringList{QStringLiteral("[Measurments] TempAdjust=%1 is not a number; the default 0 is used")
                                           .arg(QLatin1String(text))});
    }
}

TEST(OffsetFrameStateTest, TheSalinityOffsetKeepsItsStartPoint)
{
    IniFile ini;
    WriteOffsetSettings(TOffsetRecord{true, 0.03, true, 250}, ini, QStringLiteral("Sal"), true, QStringLiteral("Sal"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Measurments"), QStringLiteral("SalOffsetFromPoint"), {}), "250");
    EXPECT_EQ(ReadOffsetSettings(ini, QStringLiteral("Sal"), true, QStringLiteral("Sal")).FromPoint, 250);
}

TEST(LinearEstimationSettingTest, ThePairHoldsOnInTheLowByteAndRetrieveInTheHigh)
{
    // ToPair packs On into the low byte and the retrieve flag into the high byte, so {true, true}
    // gives 0x0101.
    EXPECT_EQ((TLinearEstimationSetting{true, false}).ToPair(), 0x0001);
    EXPECT_EQ((TLinearEstimationSetting{false, true}).ToPair(), 0x0100);
    EXPECT_EQ(TLinearEstimationSetting::FromPair(0x0101), (TLinearEstimationSetting{true, true}));

    IniFile ini;
    EXPECT_EQ(ReadLinearEstimationSettings(ini, QStringLiteral("Temp")), TLinearEstimationSetting{});
    WriteLinearEstimationSettings({true, false}, ini, QStringLiteral("Temp"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Measurments"), QStringLiteral("TempOCRLinCalcOn"), {}), "1");
    EXPECT_EQ(ReadLinearEstimationSettings(ini, QStringLiteral("Temp")), (TLinearEstimationSetting{true, false}));
}

TEST(TarnelTxPulseSettingTest, DefaultsAreThoseOfTheFrame)
{
    // The default pulse values are 700, 1700 and 50.
    EXPECT_EQ(TTarnelTxPulseSetting{}, (TTarnelTxPulseSetting{700, 1700, 50}));
}

} // namespace
} // namespace pelagon
