/*
 * Checks that TAcousticChart feeds rows to the window it gets from the chart services, redraws it
 * at most every five seconds of row time, and stops using it once the user deletes it.
 * TChartsOfTest stands in for the global services and keeps the created window so the test can
 * inspect and delete it.
 */
#include "telemetry/widgets/acoustic_chart.h"

#include "core/services/chart_services.h"

#include <QObject>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

// A chart window the user can close: it owns its table like the real one.
class TClosableChart final : public QObject, public IDataChartWindow {
public:
    explicit TClosableChart(std::unique_ptr<TData> data) : data_(std::move(data)) {}
    TData &Data() override { return *data_; }
    void RefreshFromData() override { ++Refreshes; }
    void SetCaption(const QString &) override {}
    int Refreshes = 0;

private:
    std::unique_ptr<TData> data_;
};

class TChartsOfTest final : public IChartServices {
public:
    // The flag argument is ignored, and the window is kept so the test can reach it.
    IDataChartWindow *CreateDataChart(std::unique_ptr<TData> data, bool) override
    {
        Window = new TClosableChart(std::move(data));
        return Window;
    }
    TClosableChart *Window = nullptr;
};

TEST(TAcousticChart, RowsGoToTheChartUntilItIsClosedAndStopThen)
{
    auto owned = std::make_unique<TChartsOfTest>();
    TChartsOfTest &charts = *owned;
    // The previous services are handed back and restored after the chart is destroyed.
    auto previous = SetChartServices(std::move(owned));
    {
        TAcousticChart chart(QStringLiteral("Tx"), QStringLiteral("/tmp/1CTX77.MID"));
        ASSERT_NE(charts.Window, nullptr);
        chart.AddRow(TDateTime(1.0), {1.0, 2.0, 3.0});
        // 1/SecsPerDay is one second in day units, so this row falls too soon for a redraw.
        chart.AddRow(TDateTime(1.0 + 1.0 / SecsPerDay), {2.0, 2.0, 3.0});
        EXPECT_EQ(charts.Window->Data().RowCount(), 2);
        // Redrawn at most every five seconds.
        EXPECT_EQ(charts.Window->Refreshes, 1);
        // Six seconds after the first row exceeds the five-second interval, so a second redraw
        // follows.
        chart.AddRow(TDateTime(1.0 + 6.0 / SecsPerDay), {3.0, 2.0, 3.0});
        EXPECT_EQ(charts.Window->Refreshes, 2);

        delete charts.Window; // the user closes the chart
        // After deletion, AddRow must not touch the window; the test relies on this not crashing.
        chart.AddRow(TDateTime(2.0), {4.0, 2.0, 3.0});
    }
    SetChartServices(std::move(previous));
}

} // namespace
} // namespace pelagon
