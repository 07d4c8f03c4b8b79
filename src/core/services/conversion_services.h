#pragma once

#include <QString>

#include <memory>

namespace pelagon {

// What the link asks of the conversion at the end of a retrieval: the
// conversion of the download with the recorder settings' at-retrieval
// switches and the progress window, with its report, then the out-of-range
// summary. The running program installs the real one at start-up; until
// then TDefaultConversionServices answers.
class IConversionServices {
public:
    virtual ~IConversionServices() = default;
    // dataFileName: the measurement file; its .DAD is converted (the GPS
    // recorder's own conversion where it has one). True when the conversion
    // completed and its result files are in place with its report (.CIT),
    // which goes into place with them, all or none: a failure to put them
    // there has been shown and logged, and every older file stays.
    virtual bool ConvertRetrievedData(const QString &dataFileName) = 0;
    // The numbers of values outside the ranges after the last conversion
    // that put its files in place, once; nothing when none did since.
    virtual void ShowRetrievalOutOfRangeSummary() = 0;
};

// Logs each request as not available and answers failure.
class TDefaultConversionServices : public IConversionServices {
public:
    bool ConvertRetrievedData(const QString &dataFileName) override;
    void ShowRetrievalOutOfRangeSummary() override;
};

IConversionServices &ConversionServices();
// Installs services (nullptr: a fresh default); returns the ones they replace.
std::unique_ptr<IConversionServices> SetConversionServices(std::unique_ptr<IConversionServices> services);

} // namespace pelagon
