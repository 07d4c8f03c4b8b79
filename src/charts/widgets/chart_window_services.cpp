#include "charts/widgets/chart_window_services.h"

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

namespace pelagon {

namespace {

QMdiArea *MainMdiArea()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<QMainWindow *>(widget))
            if (auto *area = qobject_cast<QMdiArea *>(window->centralWidget()))
                return area;
    return nullptr;
}

class TChartWindowServices : public IChartServices {
public:
    IDataChartWindow *CreateDataChart(std::unique_ptr<TData> data, bool showPoints) override
    {
        if (!data)
            return nullptr;
        auto *chart = new TDataChart(std::move(data), showPoints);
        chart->setAttribute(Qt::WA_DeleteOnClose);
        if (QMdiArea *area = MainMdiArea()) {
            QMdiSubWindow *child = area->addSubWindow(chart);
            child->setAttribute(Qt::WA_DeleteOnClose);
            // Centred in the area and wholly inside it, whatever windows
            // (the reports of a retrieval) opened before it.
            const QSize room = area->viewport()->size();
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

    bool StartOnlineMeasurement(TOnlineCommand command, std::function<void()> ended) override
    {
        // The types without a frame have a window of their own.
        const TLoggerType type = Core().CurrentLogger.GetLoggerType();
        if (command == TOnlineCommand::Measurement && OnlineWindowKindFor(type, Core().Edition)) {
            const bool started = StartOnlineWindow(type).Started;
            if (ended)
                ended();
            return started;
        }
        return StartOnlineFrame(command, Core().ViewOnlineAsBin, std::move(ended));
    }

    TOnlineWindowResult StartOnlineWindow(TLoggerType type) override { return pelagon::StartOnlineWindow(type); }
};

} // namespace

void InstallChartServices()
{
    SetChartServices(std::make_unique<TChartWindowServices>());
}

} // namespace pelagon
