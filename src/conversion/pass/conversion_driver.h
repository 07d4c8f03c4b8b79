#pragma once

#include "conversion/pass/conversion_pass.h"

#include <cstdint>

namespace pelagon {

// The whole measurement sequence ran at interval 1 and interval 1 is one
// second: the dive response shift, which counts in measurements, may run.
bool SecondPassAllowed();

// Converts the current recorder's download into its result files: one pass,
// and a second when the dive response shift is on and the first completed
// at a one-second interval. What the conversion applies is decided once, as
// it starts (Conversion().Applied). Only a completed conversion replaces the older
// result files and tables. The out-of-range records are filled for the
// caller; progress (when given) is closed at the end. An error inside the
// conversion is shown and logged, and the conversion reported as failed.
bool ConvertData(const TConvertDataRequest &request, TConversionOORs &oors, IConversionProgress *progress = nullptr);

// The conversion at the end of a retrieval, with the options its road
// applies: out-of-range values are kept as they are whatever the settings
// say (both correction modes 0). A report, when given, goes into place with
// the result files (TConvertDataRequest).
bool ConvertRetrievedData(const QString &fileName, TConversionOORs &oors, IConversionProgress *progress = nullptr,
                          const std::optional<TConversionReportOrder> &report = std::nullopt);

} // namespace pelagon
