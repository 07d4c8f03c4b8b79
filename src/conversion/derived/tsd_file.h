#pragma once

#include "conversion/derived/dat_rows.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace pelagon {

// The time-synchronous copy of a .DAT: only the rows on a fixed clock grid.
struct TTsdSettings {
    bool IncludeEmptyCells = false;
    std::uint8_t SampleInterval = 0; // 0 one hour, 1 ten minutes, 2 five minutes, 3 one minute
};

// The program's TSD settings.
TTsdSettings TsdSettingsFromCore();

// The grid step in minutes of a sample interval (60, 10, 5, 1; an unknown
// interval counts as one hour).
int TsdStepMinutes(std::uint8_t sampleInterval);

// Builds the .TSD of a .DAT's bytes. Leading lines that hold a "#" are copied
// as they are. A row is kept when its minute lies on the grid and its grid
// slot differs from the row before; rows whose grid time was passed without
// a row get a placeholder row when empty cells are included. The grid starts
// one step after the first row, or, when that row is off the grid, one step
// after the time a backward search in 6-second steps stops at (at most 101
// steps). Lines end with CR LF. A row whose date or time does not read fails
// the file with a message naming fileName and the line.
TDerivedFileResult MakeTsdFile(const QByteArray &dat, const QString &fileName, const TTsdSettings &settings,
                               const TDatRowFormat &format, const QString &missingValueText);

// Writes the .TSD beside the .DAT of name (any extension of name is
// replaced) with the program's settings. A missing .DAT is shown
// ("... Not found", "File Not Found") and nothing is written; an older .TSD
// is erased first, so a failed run leaves none behind that looks current.
// Any other failure is logged and shown, and comes back in the result.
TDerivedFileResult ConvertDatToTsd(const QString &name);

} // namespace pelagon
