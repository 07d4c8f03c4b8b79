#pragma once

#include "conversion/reconversion/reconversion_settings.h"

#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

// The angle and magnetic-field reconversion dialogs without their widgets.
// Load copies the program-wide settings in; Store (OK) copies them back.

// One axis offset as its group shows it: a magnitude and add or subtract.
struct TAngleOffsetState {
    std::int32_t Value = 0; // m° (whole degrees for the compass heading)
    bool Subtract = false;

    // degrees → |Trunc(degrees × scale)| and the sign.
    void Load(long double degrees, long double scale);
    long double Degrees(long double scale) const;
};

// The raw range of up to three axes (X, Y, Z or U, V, W), min then max.
struct TAxisRangeState {
    TAxisLimits Limits{};

    void Fill(const TAxisLimits &limits) { Limits = limits; }
};

class TD3DRFormState {
public:
    static constexpr std::int32_t MaxOffset = 999999;
    void Load();
    void Store();

    bool NoTemperatureCorrectionShown = false;
    bool NoTemperatureCorrection = false;
    bool NoOffset = true;
    std::array<TAngleOffsetState, 3> Offsets{};
    bool AtRetrieve = false;
};

class TD2DRFormState {
public:
    static constexpr std::int32_t MaxOffset = 999999;
    static constexpr int MaxRange = 4095;
    void Load();
    void Store();
    // The three buttons that fill the range spins.
    void LastDefinedValues();
    void CalibrationValues();
    void LastStatisticValues();

    bool PitchRoll = false;
    QString Caption;
    QString FirstGroupCaption;
    bool SecondGroupShown = false;
    bool NoOffset = true;
    std::array<TAngleOffsetState, 2> Offsets{};
    bool OffsetAtRetrieve = false;
    bool NoRange = true;
    bool RangeAtRetrieve = false;
    TAxisRangeState Range; // X and Y used
};

class TTiltFormState {
public:
    static constexpr const char *SpikeEntryName = "Tilt-X";
    static constexpr std::int32_t MaxOffset = 999999;
    static constexpr int MaxRange = 32767;
    void Load();
    void Store();
    void LastDefinedValues();
    void CalibrationValues();
    void LastStatisticValues();

    int BoundaryRoundOff = 0; // 0..45
    bool NoOffset = true;
    std::array<TAngleOffsetState, 3> Offsets{};
    bool OffsetAtRetrieve = false;
    bool NoRange = true;
    bool RangeAtRetrieve = false;
    TAxisRangeState Range;
    bool Use90SumCorrection = false;
};

class TDCompassFormState {
public:
    static constexpr const char *SpikeEntryName = "Comp.Head";
    static constexpr std::int32_t MaxOffset = 360;
    void Load();
    void Store();
    void LastDefinedValues();
    void CalibrationValues();
    void LastStatisticValues();

    int BoundaryRoundOff = 0; // 0..45
    bool TiltFamily = false;
    int MaxRange = 4095;
    QString ULabel, VLabel;
    bool UseTiltForCompass = false;
    bool LastHeadingOnSteepTilt = false;
    bool LastHeadingOnAcceleration = false;
    bool NoOffset = true;
    TAngleOffsetState Heading;
    bool OffsetAtRetrieve = false;
    bool NoRange = true;
    bool RangeAtRetrieve = false;
    bool WShown = false;
    TAxisRangeState Range; // U, V, W
    bool PositionShown = false;
    bool PositionCorrectionOn = false;
    int PositionPitch = 0; // -90..90
    int PositionRoll = 0;
};

// Local gravity at a latitude in degrees, by the normal gravity formula.
long double NormalGravity(long double latitudeDegrees);

class TPosFormState {
public:
    static constexpr std::int32_t DefaultReference = 52379;
    // False for the recorders without this dialog.
    static bool Applies();
    void Load();
    void Store();

    QString PositionCaption;
    bool LocationShown = true;
    bool MagneticShown = true;
    bool TemperatureCorrectionShown = false;
    QString RecorderReferenceText;
    TDeploymentSites Sites;
    bool UsePosition = false;
    bool TemperatureCorrection = false;
    bool UserReferenceOn = false;
    std::int32_t UserReference = DefaultReference; // nT
};

} // namespace pelagon
