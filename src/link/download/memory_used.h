#pragma once

#include "platform/register_image.h"

namespace pelagon {

// How much of its memory a recorder has used and how many measurements that
// is, from the address registers in the link's receive buffer (bytes 48 bank,
// 49 high, 50 low of the RAM image, or copied there from a stored image).
// The results go to the link state (MemoryUsedBytes, MeasurementCount,
// MeasurementCountText, the address registers); every routine sets the count
// text. Registers beyond the receive buffer throw EImageTooShort.

// Every type not named below.
void ComputeMemoryUsedBanked();
// Type 15.
void ComputeMemoryUsedFlash();
// Types 25 and 31: a 32-bit byte counter in bytes 293..296.
void ComputeMemoryUsedCounter32();
// Types 23, 26 and 29.
void ComputeMemoryUsedHeartRate();
// Type 33; also the MES packages of its reports.
void ComputeMemoryUsedTarnelTx();
// The routine of the current type.
void ComputeMemoryUsed();
// The address registers of a stored RID or MID image into the receive buffer,
// then the routine of the type; type 32 counts its three address bytes directly.
void ComputeMemoryUsedFromImage(const RegisterImage &image);

// Extra measurement values in the RAM image: taken only when bit 0x40 of the
// type's status register is set and no power-down was registered; valid
// between 100 and 4000, both excluded.
void ResetExtraMeasurements();
void LoadExtraMeasurement1();
void LoadExtraMeasurement2();
void LoadExtraMeasurement3();
// The one the connection takes for the current recorder.
void LoadExtraMeasurements();
// Extra measurement 1 or 2 is valid: the memory holds one more measurement.
bool ExtraMeasurementTaken();

// The recorder's firmware version (and its text), serial number and
// identification flags from a stored image. The MID form also takes the
// sequence number and forms the measurement base name.
void DeriveRecorderFlagsFromRid();
void DeriveRecorderFlagsFromMid();

} // namespace pelagon
