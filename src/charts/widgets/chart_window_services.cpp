/*
 * Implements IChartServices with Qt windows and installs that implementation. Charts are found by
 * walking the application's top-level widgets. The first QMainWindow whose central widget is a
 * QMdiArea hosts new charts as subwindows; charts that are top-level windows of their own are
 * found as well. CreateDataChart opens a chart, ShowOpenDataChart brings an already open one
 * forward, and TileDataCharts lays charts out beside report text windows. The online calls are
 * routed either to an online window or to an online frame, depending on the logger type and the
 * command.
 */
#include "charts/widgets/chart_window_services.h"

#include "charts/tiling/window_tiling.h"
#include "charts/widgets/data_chart.h"
#include "charts/widgets/online_frame.h"
#include "charts/widgets/online_window.h"
#include "core/state/core_state.h"
#include "core/results/data_table.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <utility>
#include <vector>

namespace pelagon {

namespace {

// The first main window with an MDI area as its central widget is taken. When there is none the
// result is nullptr, and charts then become top-level windows.
QMdiArea *MainMdiArea()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<QMainWindow *>(widget))
            if (auto *area = qobject_cast<QMdiArea *>(window->centralWidget()))
                return area;
    return nullptr;
}

// Every open chart window with the widget that stands for it on the screen
// (its MDI child, or the chart itself when it is a window of its own).
std::vector<std::pair<TDataChart *, QWidget *>> OpenCharts()
{
    std::vector<std::pair<TDataChart *, QWidget *>> charts;
    if (QMdiArea *area = MainMdiArea()) {
        for (QMdiSubWindow *child : area->subWindowList())
            if (auto *chart = qobject_cast<TDataChart *>(child->widget()))
                charts.emplace_back(chart, child);
    }
    // Only visible top-level charts are added here. A chart inside a subwindow is not a top-level
    // widget, so it is never listed twice.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *chart = qobject_cast<TDataChart *>(widget); chart && chart->isVisible())
            charts.emplace_back(chart, chart);
    return charts;
}

class TChartWindowServices : public IChartServices {
public:
    IDataChartWindow *CreateDataChart(std::unique_ptr<TData> data, bool showPoints) override
    {
        // Without data no window is made, and the caller gets nullptr.
        if (!data)
            return nullptr;
        auto *chart = new TDataChart(std::move(data), showPoints);
        // Both the chart and its subwindow are deleted when closed, so a pointer to a closed chart
        // must never be followed later (TileDataCharts only compares such pointers).
        chart->setAttribute(Qt::WA_DeleteOnClose);
        if (QMdiArea *area = MainMdiArea()) {
            QMdiSubWindow *child = area->addSubWindow(chart);
            child->setAttribute(Qt::WA_DeleteOnClose);
            // Centred in the area and wholly inside it, whatever windows
            // (the reports of a retrieval) opened before it.
            const QSize room = area->viewport()->size();
            // Example: a 1000x600 viewport gives a 900x540 child, grown to its minimum size hint
            // and capped at the viewport, and then moved to (50, 30).
            child->resize((room * 9 / 10).expandedTo(child->minimumSizeHint()).boundedTo(room));
            child->move(std::max(0, (room.width() - child->width()) / 2),
                        std::max(0, (room.height() - child->height()) / 2));
            child->show();
        } else {
            chart->resize(1000, 600);
            chart->show();
        }
        return chart;
    }

    bool ShowOpenDataChart(const QString &fileName) override
    {
        for (const auto &[chart, window] : OpenCharts()) {
            // Only a chart showing the same absolute path with the modification time it had when
            // opened matches, so a file changed since then opens a new chart.
            if (!chart->ShowsFileAsItIs(fileName))
                continue;
            if (window->isMinimized())
                window->showNormal();
            // An MDI child is activated within its area; a top-level chart is only raised and
            // activated.
            if (auto *child = qobject_cast<QMdiSubWindow *>(window))
                child->mdiArea()->setActiveSubWindow(child);
            window->raise();
            window->activateWindow();
            return true;
        }
        return false;
    }

    void TileDataCharts(const std::vector<IDataChartWindow *> &charts, const QStringList &besideTexts) override
    {
        // Only windows still open: one the user closed meanwhile is gone and
        // its pointer is compared, never followed.
        std::vector<QWidget *> windows;
        const auto open = OpenCharts();
        for (IDataChartWindow *wanted : charts)
            for (const auto &[chart, window] : open)
                if (static_cast<IDataChartWindow *>(chart) == wanted && window->parentWidget()) {
                    windows.push_back(window);
                    break;
                }
        // The text windows of the run's reports, known by the file they show.
        std::vector<QWidget *> texts;
        std::vector<int> textWidths;
        if (QMdiArea *area = MainMdiArea())
            for (const QString &file : besideTexts)
                for (QMdiSubWindow *child : area->subWindowList())
                    if (child->widget() && child->widget()->windowTitle() == file) {
                        texts.push_back(child);
                        textWidths.push_back(child->width());
                        break;
                    }
        if (windows.empty() && texts.empty())
            return;
        // The cells are computed for the size of the first window's parent, the MDI viewport. The
        // loop below pairs cells[i] with the charts first and then the texts, in that order.
        const QWidget *first = windows.empty() ? texts.front() : windows.front();
        const std::vector<QRect> cells =
            TileBesideColumn(first->parentWidget()->size(), static_cast<int>(windows.size()), textWidths);
        windows.insert(windows.end(), texts.begin(), texts.end());
        for (std::size_t i = 0; i < windows.size(); ++i) {
            // showNormal comes first so that a maximised or minimised window takes the new
            // geometry.
            windows[i]->showNormal();
            windows[i]->setGeometry(cells[i]);
        }
    }

    bool StartOnlineMeasurement(TOnlineCommand command, std::function<void()> ended) override
    {
        // The types without a frame have a window of their own.
        const TLoggerType type = Core().CurrentLogger.GetLoggerType();
        // A Measurement command for a logger type that has an online window kind starts that
        // window. Here ended is called right after the start call returns.
        if (command == TOnlineCommand::Measurement && OnlineWindowKindFor(type, Core().Edition)) {
            const bool started = StartOnlineWindow(type).Started;
            if (ended)
                ended();
            return started;
        }
        // All other commands, and types without a window kind, go to the online frame, which
        // receives ended.
        return StartOnlineFrame(command, Core().ViewOnlineAsBin, std::move(ended));
    }

    TOnlineWindowResult StartOnlineWindow(TLoggerType type) override { return pelagon::StartOnlineWindow(type); }

    void EndOnlineMeasurements() override
    {
        EndOnlineWindows();
        EndOnlineFrames();
    }
};

} // namespace

// Charts requested through IChartServices open as these windows only after this call.
void InstallChartServices()
{
    SetChartServices(std::make_unique<TChartWindowServices>());
}

} // namespace pelagon
