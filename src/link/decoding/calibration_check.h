#pragma once

namespace pelagon {

// Copies every calibration-constant set of RidImage into the core's sets for
// the current recorder, shows one error box per corrupted set (its bad
// values read as 0) and decodes the sensors' calibration ranges. Never stops
// the identification: the reports show what was found.
void CheckRidCalibrationConstants();

// Whether the information image and the backup image hold the calibration
// ranges the current type needs, from what the range decoders found so far.
void CheckCalibrationRangeFlags();

// Which image the conductivity temperature-reference ranges came from at the
// last check (1 RID, 2 RBD, 3 defaults); 0 before any check.
unsigned TcrRangeSource();

} // namespace pelagon
