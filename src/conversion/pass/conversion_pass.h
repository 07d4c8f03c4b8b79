#pragma once

#include "conversion/out_of_range/oor_tests.h"
#include "conversion/report/conversion_report.h"
#include "conversion/result_files/conversion_files.h"
#include "conversion/values/data_tables.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace pelagon {

// One conversion as its caller asks for it. What it applies follows from
// its road, a reconversion's or a retrieval's, and the settings as they are
// when it starts (AppliedOptionsFor).
struct TConvertDataRequest {
    // Every result file is this name with its extension replaced.
    QString FileName;
    bool Reconversion = false;
    // The download to read; empty: FileName with ".DAD" (".DAR" for a
    // wrapped ring memory).
    QString SourceFileName;
    // The conversion report (.CIT) to write with the result files, moved
    // into place with them, all or none; none when empty.
    std::optional<TConversionReportOrder> Report;
    // Further files that go into place with the result files, all or none.
    TCompanionFiles Companions;
};

// The out-of-range records a conversion fills for its caller.
struct TConversionOORs {
    TOOR Temperature;
    TOOR Pressure;
    TOOR InnerTemperature;
    TOOR Conductivity;
    TOOR Light;
    std::array<TOOR, 3> Angle; // X, Y, Z
};

// Where a conversion shows how far it has come. The driver closes it at the
// end of every conversion, failed or not.
class IConversionProgress {
public:
    virtual ~IConversionProgress() = default;
    virtual void ShowMeasurementCount(std::int32_t measNr) = 0;
    virtual void Close() = 0;
};

// One pass over a download into the result files of files and the tables.
// rawList collects the raw temperature words in the first pass and feeds the
// dive response shift in the second (only with the shift on). True when the
// records were converted to the end of the download (or of the reconversion
// range); false after the message of a missing, locked or empty file.
// Input/output errors raise.
bool ConvertDADRecords(const TConvertDataRequest &request, std::vector<std::uint16_t> &rawList, bool firstPass,
                       TConversionFiles &files, TDataTables &tables, TConversionOORs &oors,
                       IConversionProgress *progress);

} // namespace pelagon
