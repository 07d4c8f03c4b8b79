#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>

namespace pelagon {

// A range of raw axis counts chosen instead of the calibration range.
struct TAxisRange {
    std::uint16_t Min = 0;
    std::uint16_t Max = 0;

    std::uint16_t Centre() const { return static_cast<std::uint16_t>((Min + Max) >> 1); }
    std::uint16_t Span() const { return static_cast<std::uint16_t>(std::abs(Max - Min)); }

    bool operator==(const TAxisRange &) const = default;
};

// The reconversion settings of the angle, compass and magnetic recorders.
// One set of axis offsets serves the three-axis, two-axis and tilt recorders;
// which switch applies depends on the family.
struct TAngleSettings {
    std::array<long double, 3> Offset{}; // X (pitch), Y (roll), Z; degrees, negative subtracts
    long double HeadingOffset = 0;       // the magnetic recorders' heading, degrees
    // Offsets of the three-axis recorder and the tilt family.
    bool TiltOffsetOn = false;
    // Offsets of the two-axis recorders and the compass heading.
    bool CompassOffsetOn = false;
    // Own X, Y, Z ranges of the two-axis and tilt recorders.
    bool NewRangeOn = false;
    std::array<TAxisRange, 3> Range{TAxisRange{1500, 2500}, TAxisRange{1500, 2500}, TAxisRange{1500, 2500}};
    // Own U, V, W ranges of the compass and magnetic axes.
    bool CompassNewRangeOn = false;
    std::array<TAxisRange, 3> CompassRange{TAxisRange{15000, 25000}, TAxisRange{15000, 25000},
                                           TAxisRange{15000, 25000}};
    // Angles from the raw counts without the circuit's temperature correction.
    bool NoTemperatureCorrection = false;
    // The heading keeps its last value while pitch or roll exceeds 45°, or
    // while the acceleration lies outside 0.8 g .. 1.2 g.
    bool LastHeadingWhenTilted = false;
    bool LastHeadingWhenAccelerated = false;

    bool operator==(const TAngleSettings &) const = default;
};

} // namespace pelagon
