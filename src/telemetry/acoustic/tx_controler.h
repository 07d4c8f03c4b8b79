#pragma once

#include "telemetry/acoustic/acoustic_commands.h"
#include "telemetry/acoustic/tx_worker.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

namespace pelagon {

class TData;

// A mode button of the transmitter controller.
struct TTxModeButton {
    std::uint8_t Mode;
    const char *Caption;
    std::uint8_t Command;
};
inline constexpr std::array<TTxModeButton, 10> TxModeButtons{{
    {1, "Pulse", 0x02},
    {2, "Pulse Train", 0x03},
    {4, "ST-MES", 0x1F},
    {5, "ST-MES Train", 0x20},
    {6, "01-MES", 0x23},
    {7, "01-MES Train", 0x24},
    {8, "85-MES", 0x25},
    {9, "85-MES Train", 0x26},
    {10, "Byte", 0x21},
    {11, "Byte Train", 0x22},
}};
inline constexpr std::uint8_t TxMeasureMode = 12;
// Modes that run until "Stop".
bool TxModeStoppable(std::uint8_t mode);

// The transmitter controller without its widgets: modes, the log (Memo1),
// the polling worker and the packages' table. Lives on the GUI thread; the
// window shows Memo, Current and StopEnabled after each Changed.
class TTxControler {
public:
    // table: the rows of "Measure and Transmit", kept by the controller and
    // saved when it ends; workFolder: where test.TXD goes.
    TTxControler(TAcousticCommandLink link, TTxWorkerLink workerLink, std::unique_ptr<TData> table,
                 QString workFolder);
    ~TTxControler();

    std::function<void()> Changed;
    // Called on the worker's thread with each poll; the window queues
    // AddPoll to its own thread from there.
    std::function<void(const TTxPoll &)> PollReceived;
    // A row was added to the table (GUI thread).
    std::function<void(const TTxPoll &)> RowAdded;

    const QStringList &Memo() const { return memo_; }
    const QString &Current() const { return current_; }
    bool StopEnabled() const { return stopEnabled_; }
    std::uint8_t Mode() const { return mode_; }
    TData &Table() { return *table_; }
    TTxWorker &Worker() { return *worker_; }

    void SetMode(std::uint8_t mode, const QString &caption);
    void ModeButton(const TTxModeButton &button);
    void Config(std::int32_t pulse, std::int32_t pulseInterval, std::int32_t packageInterval);
    void TransmitMes(std::int32_t count);
    void MeasureAndTransmit(std::int32_t pullTimer);
    void Stop();
    // On the GUI thread: the line to test.TXD and the row.
    void AddPoll(const TTxPoll &poll);

private:
    void Log(const QString &line);

    TAcousticCommandLink link_;
    std::unique_ptr<TData> table_;
    QString workFolder_;
    QStringList memo_;
    bool fileFailureTold_ = false;
    QString current_;
    bool stopEnabled_ = false;
    std::uint8_t mode_ = 0;
    std::unique_ptr<TTxWorker> worker_;
};

} // namespace pelagon
