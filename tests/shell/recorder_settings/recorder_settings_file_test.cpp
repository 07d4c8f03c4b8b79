/*
 * Checks the in-memory layer that turns an IniFile into TRecorderSettings and back.
 * ReadRecorderSettings and WriteRecorderSettings take a TRecorderSettingsContext naming the
 * recorder type, defaults come from DefaultRecorderSettings, and the conversion statistics have
 * their own writer.
 */
#include "shell/recorder_settings/recorder_settings_file.h"

#include "core/model/model_table.h"

#include <gtest/gtest.h>

namespace pelagon::test {
namespace {

TEST(RecorderSettingsFile, MissingOrDamagedFileReadsAsDefaults)
{
    const TRecorderSettingsContext context{TesselSarvoNr, -1, 0, 0};
    const TRecorderSettings fresh = ReadRecorderSettings(IniFile(), context);
    EXPECT_EQ(fresh, DefaultRecorderSettings(TesselSarvoNr));
    // The default end number is the type's MaxMeasurements, and the default start date is 2000.
    EXPECT_EQ(fresh.EndNr, std::int32_t(RecorderTypes[TesselSarvoNr].MaxMeasurements));
    EXPECT_EQ(fresh.StartDate.value, 2000.0);
    // A number that does not parse, a line of control bytes and an unclosed section header are all
    // passed over, so the values read as if the file were empty.
    const IniFile damaged = IniFile::FromText(u"[Measurments]\nLastUplSeqNr=abc\n\x01garbage\n[OOR\nUOR=x\n");
    EXPECT_EQ(ReadRecorderSettings(damaged, context), fresh);
}

TEST(RecorderSettingsFile, RoundTripAndTiltWritesBothAdjustKeys)
{
    // The 27 and 3 come back below through ReadSeqReconNr(ini, 27), so the write stores the fourth
    // value under the key the third one picks.
    const TRecorderSettingsContext context{TesselTiltNr, -1, 27, 3};
    TRecorderSettings settings = DefaultRecorderSettings(TesselTiltNr);
    settings.XAdjust = 1.5;
    settings.YAdjust = -2.25;
    settings.UOR = 3;
    settings.History = {QStringLiteral("a.MID"), QStringLiteral("b.MID")};
    settings.FreezeTemp = 1.25;
    IniFile ini;
    WriteRecorderSettings(ini, settings, context);
    EXPECT_EQ(ReadRecorderSettings(ini, context), settings);
    // For a tilt type the X adjustment is written under both the 2D- and the Tilt- key with the
    // same value.
    EXPECT_EQ(ini.ReadFloat("Measurments", "2D-XAdjust", 0), 1.5);
    EXPECT_EQ(ini.ReadFloat("Measurments", "Tilt-XAdjust", 0), 1.5);
    EXPECT_EQ(ReadSeqReconNr(ini, 27), 3);
    EXPECT_FALSE(ini.ValueExists("Communication", "NmsMeasDD"));
}

TEST(RecorderSettingsFile, HistoryWithAGapLoadsInOrder)
{
    // Index 3 is missing; reading goes on past it rather than stopping at the gap.
    const IniFile ini = IniFile::FromText(u"[History]\nLastMeasurement1=a\nLastMeasurement2=b\nLastMeasurement4=d\n");
    EXPECT_EQ(ReadRecorderSettings(ini, {}).History, (QStringList{"a", "b", "d"}));
}

TEST(RecorderSettingsFile, StatisticsAreWrittenOnlyByTheirOwnRoutine)
{
    IniFile ini;
    const TRecorderSettings settings = DefaultRecorderSettings(TesselMagneticNr);
    WriteRecorderSettings(ini, settings, {TesselMagneticNr, -1, 0, 0});
    EXPECT_FALSE(ini.ValueExists("Measurments", "StatW_max"));
    // Only this call writes the Stat keys; WriteRecorderSettings above left them out.
    WriteConversionStatistics(ini, settings);
    EXPECT_EQ(ini.ReadInteger("Measurments", "StatW_max", 0), 17000);
    EXPECT_EQ(AxisRanges(settings.MagneticLimits)[0].Zero(), 20000);
    EXPECT_EQ(AxisRanges(settings.MagneticLimits)[0].Span(), 10000);
}

} // namespace
} // namespace pelagon::test
