#pragma once

#include "platform/register_image.h"

#include <QString>

#include <cstdint>

namespace pelagon {

// Images chosen by a "source" argument. Calibration readers and memory
// decoders: 0 MidImage, 1 RidImage, 2 RbdImage. Date readers: 1 RidImage,
// 2 MidImage, 3 ReadBackImage. Another number throws EKelvaraError.
const RegisterImage &CalibrationSourceImage(std::uint8_t source);
QString CalibrationSourceName(std::uint8_t source);
const RegisterImage &DateSourceImage(std::uint8_t source);
QString DateSourceName(std::uint8_t source);

} // namespace pelagon
