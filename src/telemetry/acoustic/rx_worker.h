#pragma once

#include "telemetry/acoustic/acoustic_worker.h"
#include "telemetry/acoustic/tarnel_companion.h"
#include "telemetry/acoustic/tarnel_statistics.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace pelagon {

// One package the receiver passed on, with the counts after it.
struct TRxPackage {
    TDateTime Time;
    std::int32_t Size = 6;
    // Bytes past a short package are zero.
    std::array<std::uint8_t, 6> Buffer{};
    TStatistics::TCounts Counts;
    QString HexText; // the bytes read, last first, blanks between
};

// How the receiver's worker reaches the link: a plain read of the port (its
// time-outs apply), and the abort of a running read.
struct TRxWorkerLink {
    std::function<std::size_t(std::span<std::uint8_t> buffer)> Read;
    std::function<void()> AbortTransfer;
    std::function<void()> AllowTransfers;
    std::function<TDateTime()> Now;
    // Where the packages go besides the window: the companion's server.
    QString CompanionServer = QString::fromLatin1(TarnelCompanionServer);
};
TRxWorkerLink RecorderRxWorkerLink();

// Reads the packages the acoustic receiver streams after its start command,
// counts them in the statistics and hands each on, to the window and to the
// packet-compare companion (one connection per run); touches no widget. The
// callbacks run on the worker's thread.
class TRxWorker final : public TAcousticWorkerThread {
public:
    TRxWorker(TRxWorkerLink link, TStatistics &statistics);
    ~TRxWorker();

    std::function<void(const TRxPackage &)> Received;
    // A short read: bytes read of wanted.
    std::function<void(std::int32_t read, std::int32_t wanted)> ReadError;
    std::function<void(const QString &message)> Failed;

    // Packages of size bytes (6, or 2 for single bytes).
    void Start(std::int32_t size);

private:
    void Run() override;

    TRxWorkerLink link_;
    TStatistics &statistics_;
    std::int32_t requestedSize_ = 6;
};

} // namespace pelagon
