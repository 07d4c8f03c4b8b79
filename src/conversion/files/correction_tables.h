#pragma once

#include <QString>

#include <cstdint>

namespace pelagon {

class FileWriter;
class TConversionFiles;

// Three small text files written beside the current data file with the
// results of a reconversion, for checking a recorder's calibration by hand.
// They read the constant sets the conversion has just loaded and keep no
// state.

// .PRD: a synthetic download, 4095 records that run the raw pressure count
// 1..4095 at raw temperature count r.
void WritePressureRangeFile(FileWriter &file, std::uint16_t r);
// .PTR: the temperature correction of the raw pressure count, -5..45 °C.
void WritePressureTempCorrectionTable(FileWriter &file);
// .CTR: the same for both conductivity compensation sets.
void WriteConductivityTempCorrectionTable(FileWriter &file);

// What a reconversion adds to its results once its pass has completed, so
// that they go into place together, all or none: .PRD and .PTR for
// recorders with a pressure channel, .CTR for the CTD recorders, each named
// after dataFileName. Throws EKelvaraError naming a file that cannot be
// created.
void WriteCorrectionTables(TConversionFiles &files, const QString &dataFileName);

// The raw count the .PRD is built around: c0 of the pressure compensation
// set, rounded half to even and kept to 16 bits as the recorder holds it.
std::uint16_t PressureRangeReferenceCount();

} // namespace pelagon
