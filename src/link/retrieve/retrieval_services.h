#pragma once

#include <QString>

#include <functional>

namespace pelagon {

// What the retrieval asks of the conversion, which is built above the link.
// The program fills these at start-up; a call left empty is logged as not
// available and answers failure, so a retrieval never reports a conversion
// that did not run. The out-of-range records of a conversion stay with the
// filler: Convert fills them and WriteConversionReport reads them.
struct TRetrievalConversion {
    // The general conversion of the measurement file (the main window's data
    // file) with the switches meant for retrievals; true when it converted
    // to the end.
    std::function<bool(const QString &fileName)> Convert;
    // The GPS recorder's own conversion, with the same contract.
    std::function<bool(const QString &fileName)> ConvertGps;
    // The .CIT of the conversion just run, beside the data file.
    std::function<bool(const QString &dataFileName)> WriteConversionReport;
    // The "Please Wait !" window during the conversion.
    std::function<void(const QString &text)> ShowConverting;
    std::function<void()> CloseConverting;
    // The out-of-range summary after the retrieve window closed.
    std::function<void()> ShowOutOfRangeSummary;
};

// The services in use; a copy, safe to call while another thread installs.
TRetrievalConversion RetrievalConversion();
void SetRetrievalConversion(TRetrievalConversion services);

} // namespace pelagon
