#pragma once

#include "platform/date_time.h"
#include "telemetry/acoustic/acoustic_worker.h"
#include "telemetry/acoustic/tarnel_companion.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

namespace pelagon {

// One poll of the transmitter (command 0x28): raw temperature and pressure,
// then the acoustic package it would send.
struct TTxPoll {
    std::int32_t PacketCounter = 0;
    TDateTime Time;
    std::uint16_t RawTemperature = 0;
    std::uint16_t RawPressure = 0;
    std::array<std::uint8_t, 6> Package{};
};

// How the worker reaches the link: the 0x28 exchange into the ten reply
// bytes, and what ends a running exchange at once and lets the link run
// again afterwards.
struct TTxWorkerLink {
    std::function<bool(std::array<std::uint8_t, 10> &reply)> Poll;
    std::function<void()> AbortTransfer;
    std::function<void()> AllowTransfers;
    std::function<TDateTime()> Now;
    // Where the packages go besides the window: the companion's server.
    QString CompanionServer = QString::fromLatin1(TarnelCompanionServer);
};
TTxWorkerLink RecorderTxWorkerLink();

// Polls the acoustic transmitter while "Measure and Transmit" runs, paced by
// the pull timer and the air time of a package. It touches no widget and no
// table: each package goes to Received, called on the worker's thread, which
// the window queues to its own thread, and to the packet-compare companion
// (one connection per run).
class TTxWorker final : public TAcousticWorkerThread {
public:
    explicit TTxWorker(TTxWorkerLink link);
    // Ends the thread and waits for it.
    ~TTxWorker();

    // Set before the first Start.
    std::function<void(const TTxPoll &)> Received;

    void Start(std::int32_t pullTimer);
    void SetPulse(std::int32_t pulse, std::int32_t pulseInterval);

private:
    void Run() override;
    bool WaitFor(std::int64_t ms);

    TTxWorkerLink link_;
    std::int32_t pullTimer_ = 0;
    std::int32_t packetCounter_ = 0;
    std::int32_t pulse_ = 0;
    std::int32_t pulseInterval_ = 0;
};

} // namespace pelagon
