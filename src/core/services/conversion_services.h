#pragma once

#include <QString>

#include <memory>

namespace pelagon {

// What the link asks of the conversion: the conversion of a download at the
// end of a retrieval, with the recorder settings' at-retrieval switches,
// the progress window and the conversion report. The running program
// installs the real one at start-up; until then TDefaultConversionServices
// answers.
class IConversionServices {
public:
    virtual ~IConversionServices() = default;
    // dataFileName: the measurement file; its .DAD is converted. True when
    // the conversion completed.
    virtual bool ConvertRetrievedData(const QString &dataFileName) = 0;
};

// Logs the request as not available and answers failure.
class TDefaultConversionServices : public IConversionServices {
public:
    bool ConvertRetrievedData(const QString &dataFileName) override;
};

IConversionServices &ConversionServices();
// Installs services (nullptr: a fresh default); returns the ones they replace.
std::unique_ptr<IConversionServices> SetConversionServices(std::unique_ptr<IConversionServices> services);

} // namespace pelagon
