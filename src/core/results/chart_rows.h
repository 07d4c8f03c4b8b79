#pragma once

// What a recorder type changes in the chart lines of its tables: the
// histogram kind of its tilt tables and how a four-channel table shares its
// axes. One row per type, checked when built.

#include "core/model/logger_type.h"

#include <cstdint>
#include <string_view>

namespace pelagon::chart_rows {

// How the axes of a four-channel table are shared when its trend kind has no
// layout of its own.
enum class TFourChannelAxes : std::uint8_t {
    OnePerChannel,
    // Temperature, then the three tilts on one axis captioned by the first
    // tilt without its two-letter prefix.
    ThreeDTilt,
    // Temperature, pressure, then both angles on one axis.
    TwoAngles,
};

struct TChartRow {
    TLoggerType Type;
    std::uint8_t Histogram; // "Histogram Setting" of a tilt table
    TFourChannelAxes FourChannels;
    // The shared angle axis of a four-channel tilt table.
    std::string_view AngleAxisCaption;
};

inline constexpr std::string_view Angle = "Angle (°)";
inline constexpr std::string_view Heading = "Heading (°)";

using enum TFourChannelAxes;

// Type, Histogram, FourChannels, AngleAxisCaption
inline constexpr TypeTable<TChartRow> ChartRows = PerType<TChartRow>({
    {VostrelOrviNr,    0, OnePerChannel, Heading},
    {VostrelQVnr,      0, OnePerChannel, Heading},
    {TesselSarvoNr,    0, OnePerChannel, Heading},
    {TesselSarvoRNr,   0, OnePerChannel, Heading},
    {TesselHulmaNr,    0, OnePerChannel, Heading},
    {TesselZervaNr,    0, OnePerChannel, Heading},
    {TesselCTDNr,      0, OnePerChannel, Heading},
    {TesselGPSNr,      0, OnePerChannel, Heading},
    {Vostrel3DNr,      0, ThreeDTilt,    Heading},
    {TesselLogicNr,    0, OnePerChannel, Heading},
    {TesselLogicCTDNr, 0, OnePerChannel, Heading},
    {TesselPRNr,       3, TwoAngles,     Angle},
    {TesselCompassNr,  1, TwoAngles,     Heading},
    {TesselSonicNr,    0, OnePerChannel, Heading},
    {TesselLogicPRNr,  3, TwoAngles,     Angle},
    {TesselSarvoFNr,   0, OnePerChannel, Heading},
    {TesselIrvaNr,     0, OnePerChannel, Heading},
    {TesselTiltNr,     4, OnePerChannel, Heading},
    {TesselCompTiltNr, 2, OnePerChannel, Heading},
    {TesselMagneticNr, 2, OnePerChannel, Heading},
    {TesselGeoMagNr,   2, OnePerChannel, Heading},
    {TesselKovraNr,    0, OnePerChannel, Heading},
    {TesselBirdNr,     0, OnePerChannel, Heading},
    {TesselHeartNr,    5, OnePerChannel, Heading},
    {TesselHulmaRFNr,  0, OnePerChannel, Heading},
    {VostrelCTDnr,     0, OnePerChannel, Heading},
    {TesselHeartRFnr,  5, OnePerChannel, Heading},
    {TesselIrvaRFnr,   0, OnePerChannel, Heading},
    {ltHalvane,        0, OnePerChannel, Heading},
    {TesselSarvoHRTnr, 5, OnePerChannel, Heading},
    {VostrelJXnr,      0, OnePerChannel, Heading},
    {VostrelTDNr,      0, OnePerChannel, Heading},
    {PTQuorvanNr,      0, OnePerChannel, Heading},
    {TarnelTxNr,       0, OnePerChannel, Heading},
    {TarnelRxNr,       0, OnePerChannel, Heading},
    {VostrelLCnr,      0, OnePerChannel, Heading},
});

static_assert(InTypeOrder(ChartRows));
// The histogram kinds the chart knows: none, compass, compass with tilt,
// pitch and roll, tilt, heart rate.
static_assert([] {
    for (const TChartRow &row : ChartRows)
        if (row.Histogram > 5)
            return false;
    return true;
}());

} // namespace pelagon::chart_rows
