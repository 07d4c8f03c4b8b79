#pragma once

#include "telemetry/acoustic/acoustic_commands.h"
#include "telemetry/acoustic/rx_worker.h"
#include "telemetry/acoustic/tarnel_statistics.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

namespace pelagon {

class TData;

// The receiver's configuration as the Config command writes it.
struct TTarnelRxConfig {
    std::int32_t Pulse = 710;
    std::int32_t PulseInterval = 1700;
    std::int32_t PackageInterval = 40;
    bool UseClocking = true;
    std::int32_t SPulseFactor = 50;
    bool UseGroup = false;

    std::array<std::uint8_t, 7> WireBytes() const;
};

inline constexpr std::uint8_t RxMesMode = 2;
inline constexpr std::uint8_t RxSingleByteMode = 1;
inline constexpr std::int32_t RxDefaultInterval = 100;
inline constexpr std::int32_t RxDefaultId = 1;

// The receiver controller without its widgets: modes, the log (Memo1) and
// statistics text (Memo2), the reading worker, test.log, test.RXD and the
// packages' table. Lives on the GUI thread.
class TRxControler {
public:
    TRxControler(TAcousticCommandLink link, TRxWorkerLink workerLink, std::unique_ptr<TData> table,
                 QString workFolder);
    ~TRxControler();

    std::function<void()> Changed;
    // Called on the worker's thread; the window queues the matching Add... to
    // its own thread.
    std::function<void(const TRxPackage &)> PackageReceived;
    std::function<void(std::int32_t read, std::int32_t wanted)> ReadFailed;
    std::function<void(const QString &)> ErrorRaised;
    // A row was added to the table (GUI thread).
    std::function<void(const TRxPackage &)> RowAdded;

    const QStringList &Memo() const { return memo_; }
    QString StatisticsText() const { return statistics_.ToText(); }
    const QString &Current() const { return current_; }
    bool StopEnabled() const { return stopEnabled_; }
    std::uint8_t Mode() const { return mode_; }
    TStatistics &Statistics() { return statistics_; }
    TData &Table() { return *table_; }
    TRxWorker &Worker() { return *worker_; }

    void SetMode(std::uint8_t mode, const QString &caption);
    void RetrieveMesPackages();
    void RetrieveSingleByte();
    void Config(const TTarnelRxConfig &config);
    void TypeChanged(int type);
    void IdChanged(std::int32_t id);
    void IntervalChanged(std::int32_t intervalMs);
    void Stop();

    // On the GUI thread.
    void AddPackage(const TRxPackage &package);
    void ShowReadError(std::int32_t read, std::int32_t wanted);
    void ShowError(const QString &message);

private:
    bool SendRxCommand(std::uint8_t command);
    void Notify();

    TAcousticCommandLink link_;
    std::unique_ptr<TData> table_;
    QString workFolder_;
    TStatistics statistics_;
    QStringList memo_;
    bool fileFailureTold_ = false;
    QString current_;
    bool stopEnabled_ = false;
    std::uint8_t mode_ = 0;
    std::int32_t pulse_ = 0;
    std::int32_t pulseInterval_ = 0;
    std::int32_t interval_ = RxDefaultInterval;
    std::unique_ptr<TRxWorker> worker_;
};

} // namespace pelagon
