/*
 * Opens a data chart over a new table set up for the current logger, then feeds it rows. It
 * redraws at most once per five seconds of row time and does nothing once the window is gone.
 */
#include "telemetry/widgets/acoustic_chart.h"

#include "core/services/chart_services.h"
#include "core/state/core_state.h"

#include <memory>

namespace pelagon {

namespace {
// The chart redraws at most this often while packages come.
constexpr double RefreshDays = 5.0 / SecsPerDay;
} // namespace

TAcousticChart::TAcousticChart(const QString &kind, const QString &measurementFile)
{
    auto table = std::make_unique<TData>();
    table->SetupForRecorder(Core().CurrentLogger, kind, measurementFile);
    window_ = ChartServices().CreateDataChart(std::move(table), false);
    alive_ = dynamic_cast<QObject *>(window_);
}

void TAcousticChart::AddRow(TDateTime time, std::initializer_list<TDataValue> values)
{
    if (!window_ || !alive_)
        return;
    TData &data = window_->Data();
    data.AddRow(static_cast<std::uint32_t>(data.RowCount() + 1), time, values);
    // A row six seconds after the last redraw exceeds 5/SecsPerDay and redraws; a row four seconds
    // after only adds itself.
    if (time.value - lastRefresh_.value > RefreshDays) {
        window_->RefreshFromData();
        lastRefresh_ = time;
    }
}

} // namespace pelagon
