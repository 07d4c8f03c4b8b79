#pragma once

#include "core/calibration/calibration_sets.h"
#include "core/calibration/magnetic_regulation.h"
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

// The six regulation sets of the magnetic recorders, then the axis reference
// temperatures and the reference word, into the core's MagneticRegulation. Stops at
// the first set that does not read and returns false; the conversion then
// stops with the calibration-constants error.
bool LoadMagneticRegulationConstants(std::uint8_t source);

} // namespace pelagon
