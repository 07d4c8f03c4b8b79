#pragma once

#include "telemetry/transceiver/quorvan_sinks.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <mutex>

namespace pelagon {

// The satellite controller's two logs, written by its worker and read by the
// window: the command log (each operation's name, indented by nesting, and
// its "True" or "False") and the report lines. Neither has a fixed bound;
// the window takes the lines it has not shown yet.
class TArgosControllerLog final : public IPtQuorvanReportLog {
public:
    // Called on the worker's thread after a line was added; the window
    // queues its own refresh from there.
    std::function<void()> CommandLogChanged;
    std::function<void()> ReportTextAdded;

    void AddText(const QString &text) override;
    void BeginCommand(const QString &name) override;
    void EndCommand(bool result) override;

    // Before each operation the nesting starts again.
    void ResetIndent();
    // The banner of the worker going idle.
    void AddDoneBanner();
    // A line of the command log the worker writes itself.
    void AddCommandLine(const QString &line);

    // The lines added since the last call.
    QStringList TakeNewCommandLines();
    QStringList TakeNewReportTexts();

private:
    void Add(const QString &line);

    std::mutex lock_;
    int indent_ = 0;
    QStringList commandLog_;
    qsizetype commandShown_ = 0;
    QStringList reportTexts_;
    qsizetype reportShown_ = 0;
};

// The INT register's bit names, byte by byte, bit 0 first.
const QStringList &IntRegBitLabels(int byte);
// An indicator's colour as the window system's BGR value: green when the bit
// is set, maroon when clear.
std::uint32_t IndicatorBgr(bool set);
// Appends lines to the controller's report file ("Test buffer.txt" in the
// work folder), creating it when missing; false with *errorText naming the
// file and the reason when it cannot be written whole.
bool AppendReportFile(const QString &path, const QStringList &lines, QString *errorText);

} // namespace pelagon
