#pragma once

#include "platform/date_time.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace pelagon {

// Raw limits per axis as the settings file and the range dialogs keep them,
// each min then max (X, Y, Z or U, V, W).
using TAxisLimits = std::array<std::int16_t, 6>;

// The user's range of one raw axis: its centre is taken as the zero count.
struct TAxisRange {
    std::int32_t Min = 0;
    std::int32_t Max = 0;

    std::int32_t Zero() const { return (Min + Max) >> 1; }
    std::int32_t Span() const { return Max > Min ? Max - Min : Min - Max; }
};

inline std::array<TAxisRange, 3> AxisRanges(const TAxisLimits &limits)
{
    return {TAxisRange{limits[0], limits[1]}, TAxisRange{limits[2], limits[3]}, TAxisRange{limits[4], limits[5]}};
}

inline TAxisLimits AxisLimits(const std::array<TAxisRange, 3> &ranges)
{
    TAxisLimits limits{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        limits[2 * axis] = static_cast<std::int16_t>(ranges[axis].Min);
        limits[2 * axis + 1] = static_cast<std::int16_t>(ranges[axis].Max);
    }
    return limits;
}

// What the magnetic field definition dialog was given: when and where the
// recorder was deployed and retrieved, and the field vector at each end.
struct TDeploymentSites {
    TDateTime DeploymentDate{0.0};
    int DeploymentHour = 0, DeploymentMinute = 0;
    TDateTime RetrievalDate{0.0};
    int RetrievalHour = 0, RetrievalMinute = 0;
    // Degrees, minutes and seconds of latitude and longitude at each end.
    std::array<int, 3> DeploymentLatitude{}, DeploymentLongitude{};
    std::array<int, 3> RetrievalLatitude{}, RetrievalLongitude{};
    std::int32_t DeploymentField = 0; // nT
    std::int32_t RetrievalField = 0;

    bool operator==(const TDeploymentSites &) const = default;
};

// Where the magnetic field definition puts the recorder: local gravity and
// field at deployment and their rates of change, from which the position
// factors scale the acceleration spans and the field values.
struct TPositionCorrection {
    bool On = false;
    long double GravityStart = 0; // seconds of the deployment time
    long double Gravity = 9.80665L;
    long double GravityRate = 0; // m/s² per second
    // A start of exactly 1 means no field correction was defined.
    long double FieldStart = 1;
    long double Field = 52379;
    long double FieldRate = 0; // nT per second
};

// The reconversion settings of the tilt, pitch-and-roll, 3D, compass and
// magnetic recorders: the angle and magnetic dialogs edit them, their
// conversion and the .CIT report read them.
struct TAngleSettings {
    // Offsets in degrees (negative: subtracted): X, Y, Z, and the magnetic
    // heading offset.
    std::array<long double, 3> Offset{};
    long double HeadingOffset = 0;
    // The 3D and tilt offsets; the 2D and compass offsets.
    bool AngleOffsetOn = false;
    bool CompassOffsetOn = false;

    // A new range of the tilt and 2D axes X, Y, Z, used instead of the
    // recorder's calibration.
    bool TiltNewOrigin = false;
    std::array<TAxisRange, 3> TiltRange{TAxisRange{1500, 2500}, TAxisRange{1500, 2500}, TAxisRange{1500, 2500}};
    // The same for the compass axes (U, V, W; X and Y of the 2D compass).
    bool CompassNewOrigin = false;
    std::array<TAxisRange, 3> CompassRange{TAxisRange{15000, 25000}, TAxisRange{15000, 25000},
                                           TAxisRange{15000, 25000}};

    // Boundary round-off widths, 0..45 degrees.
    int TiltBoundary = 0;
    int CompassBoundary = 0;
    bool SumCorrection = false;

    // The tilt family's compass: tilt compensation, and keeping the last
    // heading when pitch or roll exceed 45° or the acceleration leaves
    // 0.8 g..1.2 g.
    bool TiltCompensation = false;
    bool LastHeadingAbove45 = false;
    bool LastHeadingOutsideG = false;

    // The 2D compass's own pitch and roll of the recorder's position.
    bool CompassPositionOn = false;
    int CompassPitch = 0;
    int CompassRoll = 0;

    TDeploymentSites Sites;
    TPositionCorrection Position;
    bool MagneticTemperatureCorrection = false;
    bool UseNewFieldReference = false;
    std::int32_t NewFieldReference = 52379; // nT

    // The Vostrel 3D's angles without temperature correction.
    bool RawAngles = false;
};

} // namespace pelagon
