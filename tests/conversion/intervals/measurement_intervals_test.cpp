/*
 * Checks how DecodeMeasurementIntervals fills the interval plan. The rows come either from
 * seven-byte entries in the mid image, read differently by logger model and firmware, or, on a
 * reconversion with ReconIntervalsFromMid cleared, from the timing settings the sequence services
 * supply. Row writes entry r at 66 + 7·r. Byte 115 sits just past seven entries (66 to 114) and is
 * set to the count each test expects back.
 */
#include "conversion/intervals/measurement_intervals.h"

#include "conversion_fixture.h"
#include "core/images/image_errors.h"
#include "support/recording_services.h"

#include <memory>

namespace pelagon {
namespace {

// Sequence services that hand back one fixed copy of the settings, so a test decides what
// definition a reconversion reads.
class FixedDefinition : public TRecordingSequenceServices {
public:
    explicit FixedDefinition(TSequenceTimingSettings settings) : settings_(std::move(settings)) {}
    TSequenceTimingSettings SequenceTimingSettings() const override { return settings_; }

private:
    TSequenceTimingSettings settings_;
};

class MeasurementIntervals : public FreshConversion {
protected:
    void SetUp() override
    {
        FreshConversion::SetUp();
        // 200 registers hold all seven rows and byte 115; AShortImageIsAnError shrinks the image
        // to 120.
        Core().MidImage.resize(200);
    }

    static void Use(TLoggerType type, std::uint8_t firmware)
    {
        Core().CurrentLogger.Model = type;
        Core().CurrentLogger.FirmwareVersion = firmware;
    }

    static void Row(int r, std::uint8_t flags, std::uint8_t b67, std::uint8_t b68, std::uint8_t b69,
                    std::uint8_t b70, std::uint16_t count)
    {
        RegisterImage &mid = Core().MidImage;
        // Each row is seven bytes: flags, four time bytes, then the 16-bit count word at base + 5,
        // so row 6 ends at byte 114.
        const int base = 66 + 7 * r;
        mid[base] = flags;
        mid[base + 1] = b67;
        mid[base + 2] = b68;
        mid[base + 3] = b69;
        mid[base + 4] = b70;
        mid.SetWord(base + 5, count);
    }

    static const TIntervalPlan &Plan() { return Conversion().IntervalPlan; }
};

TEST_F(MeasurementIntervals, OldestFirmwareKeepsHoursMinutesSeconds)
{
    Use(TesselHulmaNr, 1);
    // Oldest layout: byte 1 is hours, byte 3 minutes and byte 4 seconds, and byte 2 (99) is
    // ignored, giving 2 h 3 min 4 s, or 7384 s.
    Row(0, 0, 2, 99, 3, 4, 500);
    Core().MidImage[115] = 1;
    EXPECT_EQ(DecodeMeasurementIntervals(false), 1);
    EXPECT_EQ(Plan().Rows[0].Seconds, 2u * 3600 + 3 * 60 + 4);
    EXPECT_EQ(Plan().Rows[0].Count, 500u);
}

TEST_F(MeasurementIntervals, NewerFirmwareKeepsMinutesInAWord)
{
    Use(TesselHulmaNr, 11);
    // Firmware 11 reads bytes 1 and 2 as a low-high minute word: 0x012C is 300 minutes, plus 5 s
    // from byte 4, giving 18005 s.
    Row(0, 0, 0x2C, 0x01, 0, 5, 7);  // 300 minutes and 5 seconds
    Row(1, 0, 59, 0, 0, 10, 1);      // 59 minutes and 10 seconds
    Core().MidImage[115] = 2;
    EXPECT_EQ(DecodeMeasurementIntervals(false), 2);
    EXPECT_EQ(Plan().Rows[0].Seconds, 300u * 60 + 5);
    EXPECT_EQ(Plan().Rows[1].Seconds, 59u * 60 + 10);
}

TEST_F(MeasurementIntervals, NewestFirmwareFlagsMinutes)
{
    Use(TesselHeartNr, 1);
    // This model reads the word 0x0210 as 528. The flag value 2 turns that into minutes (31680 s);
    // without it the value is seconds, and bytes 3 and 4 play no part.
    Row(0, 0, 0x10, 0x02, 9, 9, 3);    // 528 seconds
    Row(1, 2, 0x10, 0x02, 9, 9, 3);    // 528 minutes
    Core().MidImage[115] = 0;          // not a row: row 1
    EXPECT_EQ(DecodeMeasurementIntervals(false), 1);
    EXPECT_EQ(Plan().Rows[0].Seconds, 528u);
    EXPECT_EQ(Plan().Rows[1].Seconds, 528u * 60);
    // A byte 115 of 0 still yields 1, and the plan starts at Pointer 1 with nothing yet counted in
    // the row.
    EXPECT_EQ(Plan().Pointer, 1);
    EXPECT_EQ(Plan().CountInRow, 0u);
}

TEST_F(MeasurementIntervals, AShortImageIsAnError)
{
    Use(TesselHulmaNr, 1);
    Core().MidImage.resize(120);
    EXPECT_THROW(DecodeMeasurementIntervals(false), EImageTooShort);
}

TEST_F(MeasurementIntervals, AReconversionMayKeepTheImagesIntervals)
{
    Use(TesselHulmaNr, 1);
    Row(0, 0, 0, 0, 1, 0, 10);
    // The fixture leaves the flag set, so even a reconversion reads the image: minutes byte 1
    // gives 60 s.
    EXPECT_EQ(Conversion().ReconIntervalsFromMid, true);
    DecodeMeasurementIntervals(true);
    EXPECT_EQ(Plan().Rows[0].Seconds, 60u);
}

TEST_F(MeasurementIntervals, ANewMultiIntervalDefinition)
{
    Use(TesselHulmaNr, 1);
    TSequenceTimingSettings settings;
    settings.MultiIntervalMode = true;
    // Each row is hours, minutes, seconds, count and the per-interval byte: {0,1,30,20,4} gives 90
    // s, count 20 and byte 4, and {1,0,0,5,0} gives 3600 s.
    settings.IntervalRows[0] = {0, 1, 30, 20, 4};
    settings.IntervalRows[1] = {1, 0, 0, 5, 0};
    // Modes 1 and 2 make rows 1 and 2 primary and secondary, and mode 0 leaves row 3 inactive.
    settings.IntervalModes = {1, 2, 0, 0, 0, 0, 0};
    settings.IntervalSequence = {2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    SetSequenceServices(std::make_unique<FixedDefinition>(settings));
    // With the flag cleared, the reconversion reads FixedDefinition's settings instead of the
    // image.
    Conversion().ReconIntervalsFromMid = false;

    EXPECT_EQ(DecodeMeasurementIntervals(true), 2);
    EXPECT_EQ(Plan().Rows[0].Seconds, 90u);
    EXPECT_EQ(Plan().Rows[0].Count, 20u);
    EXPECT_EQ(Plan().Rows[1].Seconds, 3600u);
    const TIntervalFlags &flags = Core().IntervalFlags;
    EXPECT_TRUE(flags[0].Active && flags[0].Primary && !flags[0].Secondary);
    EXPECT_EQ(flags[0].PerIntervalByte, 4);
    EXPECT_TRUE(flags[1].Active && flags[1].Secondary);
    EXPECT_FALSE(flags[2].Active);
}

TEST_F(MeasurementIntervals, ANewSingleIntervalDefinitionFillsEveryRow)
{
    Use(TesselHulmaNr, 1);
    TSequenceTimingSettings settings;
    // One interval of 10 s with count 65535 is copied into every plan row, and every Order entry
    // becomes 1.
    settings.SingleInterval = {0, 0, 10, 65535, 3};
    settings.SingleMode = 1;
    SetSequenceServices(std::make_unique<FixedDefinition>(settings));
    Conversion().ReconIntervalsFromMid = false;
    // Set beforehand so the check below can see that decoding reset it.
    Core().IntervalFlags[6].Burst = true;

    EXPECT_EQ(DecodeMeasurementIntervals(true), 1);
    for (const TIntervalPlanRow &row : Plan().Rows) {
        EXPECT_EQ(row.Seconds, 10u);
        EXPECT_EQ(row.Count, 65535u);
    }
    for (std::uint8_t entry : Plan().Order)
        EXPECT_EQ(entry, 1);
    EXPECT_TRUE(Core().IntervalFlags[6].Active && Core().IntervalFlags[6].Primary);
    EXPECT_FALSE(Core().IntervalFlags[6].Burst) << "the flags are cleared first";
}

} // namespace
} // namespace pelagon
