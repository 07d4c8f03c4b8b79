#pragma once

#include "core/images/tarnel_package.h"
#include "platform/date_time.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <mutex>
#include <span>

namespace pelagon {

// The receiver controller's package types, in the order of its "Type" list.
enum TTarnelPackageType : int { StMesPackage = 0, Mes01Package, Mes85Package, MatPackage, SingleBytePackage };
inline constexpr int TarnelPackageTypeCount = 5;

// What a package of a type should hold; a byte is compared only in the bits
// of its mask. For MAT the expected byte 0 is raised by the expected ID.
struct TTarnelExpectation {
    std::array<std::uint8_t, 6> Bytes;
    std::array<std::uint8_t, 6> Masks;
};
const TTarnelExpectation &TarnelExpectation(int type);
// "St MES", "01 MES", "85 MES", "MAT", "Single byte".
QStringList TarnelPackageTypeNames();

// Counts of the packages the receiver passes on: byte errors against the
// expected content, MAT numbering, and the windows in which no package came.
// Shared by the receiver's worker (Add) and the window (Reset, the ID and
// interval, the text), so every member takes the lock.
class TStatistics {
public:
    TStatistics();

    // Checks buffer[0..high] and counts the package at time.
    void Add(std::span<const std::uint8_t, 6> buffer, int high, TDateTime time);
    // Starts counting again for a package type.
    void Reset(int type);
    void SetExpectedId(int id);
    // The expected gap between two packages, in days.
    void SetExpectedInterval(double days);

    QString ToText() const;
    int PacketNumber() const;

    // A copy of the counters, for the log lines.
    struct TCounts {
        std::array<std::int32_t, 6> ErrorCount{};
        std::int32_t PacksWithErrors = 0;
        std::int32_t GoodPacks = 0;
        std::int32_t PackageType = 0;
        bool LastOK = false;
        std::int32_t LastMeasNumber = 0;
        std::int32_t LastCode = 0;
        std::int32_t LastValue1 = 0;
        std::int32_t LastValue2 = 0;
        std::int32_t LostWindows = 0;
        std::int32_t LostPacks = 0;
        std::int32_t PacketNumber() const { return GoodPacks + PacksWithErrors + LostPacks; }
    };
    TCounts Counts() const;

private:
    void CheckPacket(std::span<const std::uint8_t, 6> buffer, int high);
    void CountLostWindows(TDateTime time);

    mutable std::mutex lock_;
    TCounts counts_;
    bool firstPacket_ = true;
    TDateTime lastTime_;
    std::int32_t expectedId_ = 1;
    double expectedInterval_ = 0.0;
};

// Milliseconds a package and its pulses take on the air: (pulse + pulse
// interval) / 1000 * 46 + 0.7, unrounded.
double TarnelAirTimeMs(std::int32_t pulse, std::int32_t pulseInterval);
// The transmitter worker's wait after a poll that took elapsedMs: the pull
// timer plus the rounded air time, less the poll.
std::int64_t TarnelPollWaitMs(std::int32_t pullTimer, std::int32_t pulse, std::int32_t pulseInterval,
                              std::int64_t elapsedMs);
// The receiver's expected package interval in days: the interval setting
// plus the air time, not rounded.
double TarnelExpectedIntervalDays(std::int32_t intervalMs, std::int32_t pulse, std::int32_t pulseInterval);

} // namespace pelagon
