#pragma once

#include <functional>
#include <memory>

namespace pelagon {

class TData;

// One open chart window, as those who append rows to its table see it.
class IDataChartWindow {
public:
    virtual ~IDataChartWindow() = default;
    // The table the window shows and owns; rows are appended to it on the
    // GUI thread, followed by RefreshFromData.
    virtual TData &Data() = 0;
    virtual void RefreshFromData() = 0;
};

// What the lower subsystems and the shell ask of the charts: a chart window
// over a table. The charts install their own at start-up; until then
// TDefaultChartServices answers.
// The recorder menu's online commands that open a chart with a live frame.
enum class TOnlineCommand { Measurement, SecondaryMeasurement, TransmitAndEcho, Command1, Command2 };

class IChartServices {
public:
    virtual ~IChartServices() = default;
    // A chart window with the online frame that fits the current recorder
    // and command, polling it live. False when none started (no frame for
    // the type, or its set-up failed, the reason shown). ended runs once the
    // run is over, also after a failed start: the caller frees the link then.
    // Charts that cannot do this log it as not available.
    virtual bool StartOnlineMeasurement(TOnlineCommand command, std::function<void()> ended);
    // A chart window (a child of the main window) that takes the table and
    // frees it when it closes; showPoints presses its point-marker button.
    // The window stays valid until the user closes it; null when no window
    // could be made (the table is freed then).
    virtual IDataChartWindow *CreateDataChart(std::unique_ptr<TData> data, bool showPoints) = 0;
};

// Without charts: the request is logged as not available and the table freed.
class TDefaultChartServices : public IChartServices {
public:
    IDataChartWindow *CreateDataChart(std::unique_ptr<TData> data, bool showPoints) override;
};

IChartServices &ChartServices();
// Installs services (nullptr: a fresh TDefaultChartServices); returns the
// ones they replace.
std::unique_ptr<IChartServices> SetChartServices(std::unique_ptr<IChartServices> services);

} // namespace pelagon
