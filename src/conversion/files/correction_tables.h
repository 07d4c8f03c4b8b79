#pragma once

#include <QString>

#include <cstdint>

namespace pelagon {

// Three small text files written beside the current data file after a
// reconversion, for checking a recorder's calibration by hand. They read the
// constant sets the conversion has just loaded and keep no state.
//
// A file that cannot be written is reported (event log and message box) and
// the others are still written; each routine answers whether its file was.

// .PRD: a synthetic download, 4095 records that run the raw pressure count
// 1..4095 at raw temperature count r.
bool WritePressureRangeFile(std::uint16_t r);
// .PTR: the temperature correction of the raw pressure count, -5..45 °C.
bool WritePressureTempCorrectionTable();
// .CTR: the same for both conductivity compensation sets.
bool WriteConductivityTempCorrectionTable();

// What a reconversion writes once its conversion has run, whatever the
// conversion's result: .PRD and .PTR for recorders with a pressure channel,
// .CTR for the CTD recorders. False when any file could not be written.
bool WriteCorrectionTables();

// The raw count the .PRD is built around: c0 of the pressure compensation
// set, rounded half to even and kept to 16 bits as the recorder holds it.
std::uint16_t PressureRangeReferenceCount();

} // namespace pelagon
