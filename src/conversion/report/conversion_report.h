#pragma once

#include "conversion/out_of_range/oor_tests.h"
#include "core/reports/report_text.h"
#include "platform/date_time.h"

#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

class TConversionFiles;

// The out-of-range records the conversion filled; a missing channel reads
// as a record with no counts. After the GPS recorder's own conversion the
// report takes temperature and pressure from GpsTotals instead.
struct TConversionReportRecords {
    TOOR Temperature;
    TOOR Pressure;
    TOOR Conductivity;
    std::array<TOOR, 3> Angle; // X (pitch), Y (roll), Z
};

// What only the caller of the conversion knows. Everything else the report
// takes from the program-wide state the conversion left: what it applied
// (Conversion().Applied), the totals (Conversion().Totals, or GpsTotals
// after the GPS recorder's own conversion), the channel statistics, the
// pasteurisation state and the settings.
struct TConversionRunFacts {
    QString Description; // the user's words on this conversion
    std::int32_t ConversionNumber = 0;
    std::int32_t RecycleCount = 0;   // Sarvo R: how often the ring memory wrapped
    std::int32_t MemoryPosition = 0; // Sarvo R: the ring's current position, in bytes
    TDateTime Now{};
};

// The .CIT of the conversion just run; fileName is the report's own name.
TReportText ConversionReport(const QString &fileName, const TConversionReportRecords &records,
                             const TConversionRunFacts &facts);

// The data file's name with the extension ".CIT".
QString ConversionReportFileName(const QString &dataFileName);

// The report a conversion is to write with its results. Facts.Now is taken
// when the report is written.
struct TConversionReportOrder {
    TConversionRunFacts Facts;
};

// The report of the conversion just completed, for the result files named
// after dataFileName, written under a temporary name into files: it goes into
// place with the results it describes, all or none. Throws EKelvaraError
// naming the file when it cannot be created.
void AddConversionReport(TConversionFiles &files, const QString &dataFileName, const TConversionReportOrder &order,
                         const TConversionReportRecords &records);

} // namespace pelagon
