#pragma once

#include "platform/register_image.h"

#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

// The production identity of the recorder as the calibration reports print it.
struct TRidIdentity {
    QString ProductionSerialHex; // two upper-case hexadecimal digits
    QString FirmwareVersion;
    QString ProductionYear;
    QString ProductionMonth;
    QString ProductionDay;
    QString CalibrationYear;
    QString CalibrationMonth;
    QString CalibrationDay;
    QString CalibrationNumber;

    bool operator==(const TRidIdentity &) const = default;
};

struct TRawPair {
    std::uint16_t Low = 0;
    std::uint16_t High = 0;

    bool operator==(const TRawPair &) const = default;
};

// The raw-count range over which one sensor was calibrated, and the
// engineering values at its ends: whole numbers for temperature, inner
// temperature, conductivity and angles, single-precision values for pressure
// and light.
struct TCalibrationRange {
    std::uint16_t RawLow = 0;
    std::uint16_t RawHigh = 0;
    long double EngAtLow = 0;
    long double EngAtHigh = 0;
    float DepthAtLow = 0; // pressure only, metres
    float DepthAtHigh = 0;
    bool FoundInRid = false;
    bool FoundInBackup = false;
    // The pair each image gave, kept for the out-of-range limit dialogs:
    // slot 1 the backup image, slot 2 the information image.
    std::array<TRawPair, 3> SourceRaw{};

    bool operator==(const TCalibrationRange &) const = default;
};

// The ends of a tilt or magnetic axis and its span and midpoint.
struct TAxisMidpoint {
    std::uint16_t Low = 0;
    std::uint16_t High = 0;
    std::uint16_t Span = 0;
    std::uint16_t Mid = 0;

    bool operator==(const TAxisMidpoint &) const = default;
};

// The temperature's degrees at the ends of its calibration range where
// neither image gave a range, and before any decoding: the correction
// temperature is held between them.
inline constexpr long double TemperatureAtRawLowDefault = 100;
inline constexpr long double TemperatureAtRawHighDefault = -5;

// What the information-image decoders found, program-wide until the next decoding.
struct TRidDecoding {
    TRidIdentity Identity;
    TCalibrationRange Temperature{.EngAtLow = TemperatureAtRawLowDefault, .EngAtHigh = TemperatureAtRawHighDefault};
    TCalibrationRange InnerTemperature;
    TCalibrationRange Pressure;
    TCalibrationRange Light;
    TCalibrationRange Conductivity;
    TCalibrationRange XAngle;
    TCalibrationRange YAngle;
    TCalibrationRange ZAngle;
    TCalibrationRange UField;
    TCalibrationRange VField;
    TCalibrationRange WField;
    TAxisMidpoint XMid, YMid, ZMid, UMid, VMid, WMid;
    // RbdImage holds a loaded backup image.
    bool BackupImageLoaded = false;
};

TRidDecoding &RidDecoding();
// Back to the state of a fresh start (tests).
void ResetRidDecoding();

QString ByteToHex2(std::uint8_t b);
void DecodeRidDates();

bool IsValid12BitRange(std::uint16_t low, std::uint16_t high);
bool IsValid10BitRange(std::uint16_t low, std::uint16_t high);
bool IsValidRange(std::uint16_t low, std::uint16_t high, std::uint16_t lower, std::uint16_t upper);

// Each decodes one sensor's range from RidImage, else from a loaded backup
// image, and is true when either held a valid one; false keeps the defaults.
// The calibration sets must already be loaded. An image too short for a
// position throws EImageTooShort.
bool DecodeRidTemperatureRange12();
bool DecodeRidTemperatureRange16();
bool DecodeRidInnerTempRange();
bool DecodeRidPressureRange12();
bool DecodeRidPressureRange16();
bool DecodeRidLightRange();
bool DecodeRidConductivityRange();
bool DecodeRidConductivityRange16();
bool DecodeRidXAngleRange();
bool DecodeRidYAngleRange();
bool DecodeRidZAngleRange();

void ReadTiltAxisRanges16();
void ReadMagneticAxisRanges16();
void ComputeTiltRangeMidpoints2();
void ComputeTiltRangeMidpoints();
void ComputeMagneticRangeMidpoints();

// Puts back the address registers of RidImage from the memory-used
// computation and the last link reply.
void RestoreRidAddressRegisters();
// The GPS receive-code format block from RidImage or MidImage.
void LoadOptionBlockFromRid();
void LoadOptionBlockFromMid();

} // namespace pelagon
