#pragma once

#include "core/calibration/calibration_sets.h"
#include "core/model/logger_type.h"

#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

// The temperatures at which the recorder's sensors were calibrated, as the
// temperature compensation and the calibration reports need them.
// The calibration loaders fill them when the constants are read; the
// reports ask again through the Get*Text routines.
struct TReferenceTemperatures {
    long double Pressure = 0; // the light reference on the light recorder
    QString PressureText;
    std::array<long double, 3> Angle{}; // X, Y, Z
    std::array<QString, 3> AngleText;
    long double Conductivity = 27.0L;
    QString ConductivityText;
};

// The magnetic recorders' temperature regulation constants (sets U, V, W and
// their second calibration, c1..c5 each), the axis reference temperatures and
// the magnetic reference word.
struct TMagneticRegulation {
    std::array<TCoefficientSet, 6> Sets{};
    std::array<long double, 3> AxisReference{};
    std::uint16_t ReferenceWord = 0;
};

// Each computes its reference from the calibration sets of the core, keeps
// it in the conversion state and returns it with two decimals in at least
// five characters. A pressure reference outside 0..50 °C is kept as 0 and
// its text is "Error: (Tref<0) or (Tref>50)"; a conductivity reference
// outside -5..100 °C becomes 27. The light recorder has no pressure sensor:
// its light reference takes the pressure reference's place.
QString GetTrefText();   // pressure compensation by the main temperature
QString GetTrefTextTi(); // pressure compensation by the inner temperature
// The recorders whose pressure calibration refers to the inner temperature.
bool PressureReferredToInnerTemperature(TLoggerType type);
QString GetAngleTrefText(int axis); // 1 X, 2 Y, 3 Z
QString GetConductivityTrefText();

// Five extended values at offset, offset + 10, ... offset + 40 of the source
// image (0 MidImage, 1 RidImage, 2 RbdImage) into out[1..5]; out[0] is 0.
// The copy rule of the calibration sets: magnitudes above 1e50 (infinity
// too) or below 1e-50 read as 0; a NaN or an encoding the processor rejects
// reads as 0 and makes the result false; the others are read all the same.
// Throws EImageTooShort when the image ends before offset + 50.
bool ReadRegulationCoefficients(std::int32_t offset, TCoefficientSet &out, std::uint8_t source);

// The six regulation sets of the magnetic recorders, then the axis reference
// temperatures and the reference word, into the conversion state. Stops at
// the first set that does not read and returns false; the conversion then
// stops with the calibration-constants error.
bool LoadMagneticRegulationConstants(std::uint8_t source);

} // namespace pelagon
