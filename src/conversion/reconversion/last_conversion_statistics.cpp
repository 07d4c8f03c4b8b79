#include "conversion/reconversion/last_conversion_statistics.h"

#include "conversion/state/conversion_state.h"
#include "core/model/type_families.h"
#include "core/results/channel_statistics.h"
#include "core/state/core_state.h"

#include <cstddef>

namespace pelagon {

namespace {

// Minimum and maximum of one axis go to limits[at] and limits[at + 1].
void KeepAxis(TAxisLimits &limits, std::size_t at, std::size_t channel)
{
    const TChannelStatistic &statistic = Core().ChannelStatistics.Channels[channel];
    // An axis without a sample has no extremes to offer.
    if (statistic.Count == 0)
        return;
    limits[at] = static_cast<std::int16_t>(statistic.RawMin);
    limits[at + 1] = static_cast<std::int16_t>(statistic.RawMax);
}

} // namespace

void KeepLastConversionStatistics(TLoggerType type)
{
    TReconversionSettings &recon = Conversion().Recon;
    if (PitchRollTypes[type] || type == TesselCompassNr) {
        KeepAxis(recon.StatisticsXYZ, 0, 2);
        KeepAxis(recon.StatisticsXYZ, 2, 3);
    } else if (HeadingTiltTypes[type]) {
        KeepAxis(recon.StatisticsXYZ, 0, 5);
        KeepAxis(recon.StatisticsXYZ, 2, 6);
        if (MagneticTypes[type])
            KeepAxis(recon.StatisticsUVW, 4, 7);
    }
}

} // namespace pelagon
