/*
 * Keeps the process-wide conversion services, a TDefaultConversionServices until
 * SetConversionServices replaces them. The default logs each conversion request and answers false.
 */
#include "core/services/conversion_services.h"

#include "core/services/not_available.h"

#include <utility>

namespace pelagon {

namespace {

std::unique_ptr<IConversionServices> &Installed()
{
    static std::unique_ptr<IConversionServices> services = std::make_unique<TDefaultConversionServices>();
    return services;
}

} // namespace

bool TDefaultConversionServices::ConvertRetrievedData(const QString &dataFileName)
{
    LogNotAvailable("ConvertRetrievedData", {dataFileName});
    return false;
}

void TDefaultConversionServices::ShowRetrievalOutOfRangeSummary()
{
    // Nothing was converted, so nothing fell outside a range.
}

IConversionServices &ConversionServices()
{
    return *Installed();
}

std::unique_ptr<IConversionServices> SetConversionServices(std::unique_ptr<IConversionServices> services)
{
    // Null is replaced by a fresh default, so ConversionServices() never dereferences null.
    if (!services)
        services = std::make_unique<TDefaultConversionServices>();
    return std::exchange(Installed(), std::move(services));
}

} // namespace pelagon
