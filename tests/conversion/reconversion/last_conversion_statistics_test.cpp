/*
 * Checks that KeepLastConversionStatistics copies raw channel extremes into the reconversion axis
 * limits chosen by recorder family. FillEveryChannel seeds known minima and maxima on each
 * channel. Each case then resets the conversion state, refills the channels, runs the copy for one
 * logger type and compares both six-value tuples, StatisticsXYZ and StatisticsUVW. Rows that
 * expect the captured defaults rely on ResetConversionState restoring the values the fixture
 * started with.
 */
#include "conversion/reconversion/last_conversion_statistics.h"

#include "conversion_fixture.h"
#include "core/results/channel_statistics.h"

namespace pelagon {
namespace {

using LastConversionStatistics = ConversionTest;

// Raw extremes 100 x channel + 1 and 100 x channel + 2 on every channel.
void FillEveryChannel()
{
    // The reset must come first, or samples left from an earlier case would widen the extremes
    // read back.
    ResetChannelStatistics();
    for (std::size_t channel = 0; channel < StatisticChannelCount; ++channel) {
        // Channel 2 gives 201 and 202, channel 3 gives 301 and 302, which are the expected first
        // four values for the pitch and roll rows. 100 × channel must stay within uint16_t for
        // every channel index.
        const auto base = static_cast<std::uint16_t>(100 * channel);
        AddChannelStatistics(channel, base + 1, 0);
        AddChannelStatistics(channel, base + 2, 0);
    }
}

TEST_F(LastConversionStatistics, EachFamilyKeepsItsOwnAxes)
{
    // Captured once from the fixture state, before any case runs, as the expectation for families
    // whose axes are left untouched.
    const TAxisLimits defaultXYZ = Conversion().Recon.StatisticsXYZ;
    const TAxisLimits defaultUVW = Conversion().Recon.StatisticsUVW;
    const struct {
        TLoggerType Type;
        TAxisLimits XYZ;
        TAxisLimits UVW;
    } cases[] = {
        // Pitch and roll, or the compass's X and Y: the third and fourth channels.
        {TesselPRNr, {201, 202, 301, 302, 1500, 2500}, defaultUVW},
        {TesselLogicPRNr, {201, 202, 301, 302, 1500, 2500}, defaultUVW},
        {TesselCompassNr, {201, 202, 301, 302, 1500, 2500}, defaultUVW},
        // The tilt recorders with a compass: their raw magnetic counts.
        {TesselCompTiltNr, {501, 502, 601, 602, 1500, 2500}, defaultUVW},
        {TesselMagneticNr, {501, 502, 601, 602, 1500, 2500}, {15000, 25000, 15000, 25000, 701, 702}},
        {TesselGeoMagNr, {501, 502, 601, 602, 1500, 2500}, {15000, 25000, 15000, 25000, 701, 702}},
        // No compass or no such settings.
        {TesselTiltNr, defaultXYZ, defaultUVW},
        {Vostrel3DNr, defaultXYZ, defaultUVW},
        {TesselHulmaNr, defaultXYZ, defaultUVW},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(TypeNumber(c.Type));
        // Without this reset, values copied by the previous case would still sit in the axes that
        // this case is expected to leave at their defaults.
        ResetConversionState();
        FillEveryChannel();
        KeepLastConversionStatistics(c.Type);
        EXPECT_EQ(Conversion().Recon.StatisticsXYZ, c.XYZ);
        EXPECT_EQ(Conversion().Recon.StatisticsUVW, c.UVW);
    }
}

TEST_F(LastConversionStatistics, AnAxisWithoutSamplesKeepsItsValues)
{
    Conversion().Recon.StatisticsXYZ = {10, 20, 30, 40, 50, 60};
    ResetChannelStatistics();
    // One sample makes the third channel's minimum and maximum both 1800. The fourth channel has
    // no samples, so the Y pair keeps 30 and 40 from the line above.
    AddChannelStatistics(2, 1800, 0);
    KeepLastConversionStatistics(TesselPRNr);
    EXPECT_EQ(Conversion().Recon.StatisticsXYZ, (TAxisLimits{1800, 1800, 30, 40, 50, 60}));
}

} // namespace
} // namespace pelagon
