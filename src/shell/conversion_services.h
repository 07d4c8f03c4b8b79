#pragma once

#include "conversion/report/conversion_report.h"
#include "core/services/conversion_services.h"

namespace pelagon {

// The conversion at the end of a retrieval as the running program does it:
// the recorder settings' at-retrieval switches, the "Please Wait !" window,
// the GPS recorder's own conversion; the conversion report (.CIT) with the
// out-of-range records that conversion filled goes into place with the
// result files. One retrieval at a time uses it, on its worker; the summary
// comes after, on the GUI thread.
class TConversionServices : public IConversionServices {
public:
    bool ConvertRetrievedData(const QString &dataFileName) override;
    void ShowRetrievalOutOfRangeSummary() override;

private:
    bool gps_ = false;
    bool converted_ = false; // a conversion put its files in place since the last summary
};

void InstallConversionServices();

} // namespace pelagon
