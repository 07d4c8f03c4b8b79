/*
 * Keeps the process-wide chart services, a TDefaultChartServices until SetChartServices replaces
 * them. It also gives IChartServices its base answers for charts that cannot run online
 * measurements: log the request as not available and report nothing started.
 */
#include "core/services/chart_services.h"

#include "core/model/logger_type.h"
#include "core/results/data_table.h"
#include "core/services/not_available.h"

#include <utility>

namespace pelagon {

namespace {

std::unique_ptr<IChartServices> &Installed()
{
    // Function-local static: created on first use, then shared by every caller.
    static std::unique_ptr<IChartServices> services = std::make_unique<TDefaultChartServices>();
    return services;
}

} // namespace

bool IChartServices::StartOnlineMeasurement(TOnlineCommand command, std::function<void()> ended)
{
    LogNotAvailable("TOnlTarnel2Frame.Create", {QString::number(static_cast<int>(command))});
    // ended still runs even though nothing started, so the caller frees the link.
    if (ended)
        ended();
    return false;
}

TOnlineWindowResult IChartServices::StartOnlineWindow(TLoggerType type)
{
    LogNotAvailable("OnlineMeasurementWindow", {QString::number(TypeNumber(type))});
    return {};
}

void IChartServices::EndOnlineMeasurements() {}

bool IChartServices::ShowOpenDataChart(const QString &)
{
    return false;
}

void IChartServices::TileDataCharts(const std::vector<IDataChartWindow *> &, const QStringList &) {}

IDataChartWindow *TDefaultChartServices::CreateDataChart(std::unique_ptr<TData> data, bool showPoints)
{
    // The table is freed when data goes out of scope on return.
    LogNotAvailable("TDataChart.Create", {data ? data->OutputFileName() : QString(),
                                          showPoints ? QStringLiteral("True") : QStringLiteral("False")});
    return nullptr;
}

IChartServices &ChartServices()
{
    return *Installed();
}

std::unique_ptr<IChartServices> SetChartServices(std::unique_ptr<IChartServices> services)
{
    // Null is replaced so that ChartServices() always has an object to dereference.
    if (!services)
        services = std::make_unique<TDefaultChartServices>();
    return std::exchange(Installed(), std::move(services));
}

} // namespace pelagon
