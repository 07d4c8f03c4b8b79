#pragma once

#include "platform/date_time.h"

#include <cstdint>

namespace pelagon {

// Memory of the current recorder for its type, firmware and variant.
void GetMemoryCapacity(std::int32_t &measurements, std::int32_t &bytes);
std::int32_t GetMemoryBytes();

// The core's CDSet for the current recorder and a start time. Reads the
// calibration-set register of RidImage (RbdImage when the constants come from
// the backup) and throws EImageTooShort when that image does not hold it.
void FillCDSetFromRecorder(TDateTime startTime);
// CDSet with the full battery and the start now. In edition 3 the types with a
// -T variant that the program offers alone (2, 4 and 16) select that variant.
void SetDefaultCDSet();

// What the sequence dialogs' default button takes the definition from:
// 3 the recorder on line, 2 its sequence, 1 its information image, 0 defaults.
std::uint8_t GetNmsSettingsSource();

} // namespace pelagon
