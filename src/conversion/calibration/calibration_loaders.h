#pragma once

#include "platform/register_image.h"

#include <QString>

namespace pelagon {

// Copy the recorder's calibration constants from one register image into the
// core's calibration sets. A corrupted set is reported in a message box and
// converted with its bad values set to 0; none of them stops a conversion.

// Recorders with the Paine pressure sensor (type 30, and type 1 from
// firmware 2). sourceName ("MID", "RID", "RBD") names the image in the
// message. True when no set was corrupted.
bool LoadPaineCalibration(const RegisterImage &image, const QString &sourceName);
// The load-cell recorder. True when its coefficients were valid.
bool LoadLoadCellCalibration(const RegisterImage &image, const QString &sourceName);
// Every other type, from the image CoreState::CalibrationSource names; also
// computes the reference temperatures of the calibrations.
void LoadCalibrationConstants();

// The Vostrel orvi's freeze variant measures with a Pt1000 whose raw count a
// degree-2 polynomial straightens before the temperature polynomial; its
// three coefficients lie at this register, where the core keeps them in the
// second (pressure) set.
inline constexpr RegisterImage::Register FreezeCorrectionRegister = 150;
// Reads them from the image CoreState::CalibrationSource names. A corrupted
// coefficient is reported as the temperature constants are and taken as 0.
// True when all three were valid.
bool LoadFreezeCorrection();

} // namespace pelagon
