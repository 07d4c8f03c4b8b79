#pragma once

#include "core/services/conversion_services.h"

namespace pelagon {

// The conversion at the end of a retrieval as the running program does it:
// the recorder settings' at-retrieval switches, the "Please Wait !" window,
// the GPS recorder's own conversion, then the conversion report (.CIT).
class TConversionServices : public IConversionServices {
public:
    bool ConvertRetrievedData(const QString &dataFileName) override;
};

void InstallConversionServices();

} // namespace pelagon
