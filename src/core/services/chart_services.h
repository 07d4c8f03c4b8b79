#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pelagon {

enum class TLoggerType : std::uint8_t;

class TData;

// One open chart window, as those who append rows to its table see it.
class IDataChartWindow {
public:
    virtual ~IDataChartWindow() = default;
    // The table the window shows and owns; rows are appended to it on the
    // GUI thread, followed by RefreshFromData.
    virtual TData &Data() = 0;
    virtual void RefreshFromData() = 0;
    // The window's caption in place of the one made from the table's file.
    virtual void SetCaption(const QString &caption) = 0;
};

// What the lower subsystems and the shell ask of the charts: a chart window
// over a table. The charts install their own at start-up; until then
// TDefaultChartServices answers.
// The recorder menu's online commands that open a chart with a live frame.
enum class TOnlineCommand { Measurement, SecondaryMeasurement, TransmitAndEcho, Command1, Command2 };

// How an online measurement window ended.
struct TOnlineWindowResult {
    // False when the type has no window (an online frame serves it) or none
    // could be opened.
    bool Started = false;
    // The last exchange with the recorder succeeded (also when the run was
    // ended before the first poll); false after a failed start-up command.
    bool Succeeded = false;
    // The .ONL the window wrote, to be shown as a chart.
    QString OnlineFile;
    // Its files could not be made: told already, naming the file and the
    // system's reason. No fault of the link.
    bool FileFailed = false;
    // The program's end stopped the run: nothing more is shown or told.
    bool EndedByExit = false;
};

class IChartServices {
public:
    virtual ~IChartServices() = default;
    // Runs the online measurement window of a recorder type that has no
    // online frame, until the user quits it (the window stays open, not
    // modal). Charts that cannot do this log it as not available.
    virtual TOnlineWindowResult StartOnlineWindow(TLoggerType type);
    // A chart window with the online frame that fits the current recorder
    // and command, polling it live. False when none started (no frame for
    // the type, or its set-up failed, the reason shown). ended runs once the
    // run is over, also after a failed start: the caller frees the link then.
    // Charts that cannot do this log it as not available.
    virtual bool StartOnlineMeasurement(TOnlineCommand command, std::function<void()> ended);
    // The program ends: every online run stops (an exchange under way is let
    // finish), its files are closed and its window or frame goes. Returns
    // once all are over.
    virtual void EndOnlineMeasurements();
    // A chart window (a child of the main window) that takes the table and
    // frees it when it closes; showPoints presses its point-marker button.
    // The window stays valid until the user closes it; null when no window
    // could be made (the table is freed then).
    virtual IDataChartWindow *CreateDataChart(std::unique_ptr<TData> data, bool showPoints) = 0;
    // Brings forward the open chart window of fileName, read from the file as
    // it still is; false when there is none (charts without windows never
    // have one).
    virtual bool ShowOpenDataChart(const QString &fileName);
    // Lays the chart windows of charts, those still open, side by side so
    // that none covers another, beside the text windows open on the files
    // of besideTexts (the reports the same run wrote), which keep their
    // width in a column at the right.
    virtual void TileDataCharts(const std::vector<IDataChartWindow *> &charts, const QStringList &besideTexts);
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
