/*
 * Checks each received package against the expected byte pattern of the chosen type, tracks
 * measurement-number steps for MAT packages, and counts long gaps as lost windows and packs. All
 * state sits behind lock_, since Add runs on the worker's thread while the GUI thread resets, sets
 * expectations and reads counts; Counts returns a copy. The air-time formulas give the expected
 * interval and the poll wait.
 */
#include "telemetry/acoustic/tarnel_statistics.h"

#include <cmath>

namespace pelagon {

namespace {

// Expected bytes and masks per package type, in the order of TarnelPackageTypeNames; only bits set
// in a mask are compared, so a 0x00 mask never counts an error.
constexpr std::array<TTarnelExpectation, TarnelPackageTypeCount> Expectations{{
    {{0xFA, 0xE3, 0xE9, 0xDD, 0xB8, 0x37}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {{0x80, 0x80, 0x80, 0x80, 0x80, 0x20}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {{0x55, 0x55, 0x55, 0x55, 0x55, 0x35}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {{0x80, 0x80, 0x80, 0x80, 0x80, 0x20}, {0x8F, 0x80, 0x80, 0x80, 0x80, 0xE0}},
    {{0xE2, 0x01, 0x00, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
}};

constexpr std::int32_t LastMatNumber = 0x3FFF;

} // namespace

const TTarnelExpectation &TarnelExpectation(int type)
{
    // A type out of range falls back to entry 0.
    return Expectations[static_cast<std::size_t>(type >= 0 && type < TarnelPackageTypeCount ? type : 0)];
}

QStringList TarnelPackageTypeNames()
{
    return {QStringLiteral("St MES"), QStringLiteral("01 MES"), QStringLiteral("85 MES"), QStringLiteral("MAT"),
            QStringLiteral("Single byte")};
}

TStatistics::TStatistics()
{
    Reset(0);
}

void TStatistics::Add(std::span<const std::uint8_t, 6> buffer, int high, TDateTime time)
{
    std::lock_guard guard(lock_);
    CheckPacket(buffer, high);
    CountLostWindows(time);
}

void TStatistics::CheckPacket(std::span<const std::uint8_t, 6> buffer, int high)
{
    const TTarnelExpectation &expected = TarnelExpectation(counts_.PackageType);
    const bool mat = counts_.PackageType == MatPackage;
    bool erroneous = false;
    // Bytes 0..high are compared, never past byte 5.
    for (int k = 0; k <= high && k < 6; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const std::uint8_t mask = expected.Masks[i];
        std::uint8_t want = expected.Bytes[i];
        // For MAT packages the first expected byte is offset by the expected id, wrapping modulo
        // 256 in the cast.
        if (mat && k == 0)
            want = static_cast<std::uint8_t>(want + expectedId_);
        if ((buffer[i] & mask) != (want & mask)) {
            ++counts_.ErrorCount[i];
            erroneous = true;
        }
    }
    const TTarnelPackage package = DecodeTarnelPackage(buffer);
    const std::int32_t number = package.Value1;
    // Checked only after a good packet. The number may repeat or rise by one, and may drop only
    // when the last was 0x3FFF or the new one is 1. From 0x3FFF to 0, or from 500 to 1, passes;
    // from 500 to 3 is an error.
    if (mat && counts_.LastOK) {
        const std::int32_t last = counts_.LastMeasNumber;
        const bool inStep = number == last || number == last + 1;
        const bool wrapped = number < last && (last == LastMatNumber || number == 1);
        if (!inStep && !wrapped)
            erroneous = true;
    }
    // Kept even for a bad packet, so the next step is checked against it.
    counts_.LastMeasNumber = number;
    counts_.LastCode = package.Code;
    counts_.LastValue1 = package.Value2;
    counts_.LastValue2 = package.Value3;
    if (erroneous)
        ++counts_.PacksWithErrors;
    else
        ++counts_.GoodPacks;
    counts_.LastOK = !erroneous;
}

void TStatistics::CountLostWindows(TDateTime time)
{
    if (firstPacket_) {
        firstPacket_ = false;
    } else if (expectedInterval_ > 0.0) {
        const double gap = time.value - lastTime_.value;
        if (gap >= expectedInterval_) {
            const double ratio = gap / expectedInterval_;
            // The gap is in days, like the expected interval. A ratio of 1.5 counts nothing; 2.0
            // counts one window and trunc(0.25)+1 = 1 pack; 3.9 counts one window and
            // trunc(2.15)+1 = 3 packs.
            if (ratio > 1.75) {
                ++counts_.LostWindows;
                counts_.LostPacks += static_cast<std::int32_t>(std::trunc(ratio - 1.75)) + 1;
            }
        }
    }
    lastTime_ = time;
}

void TStatistics::Reset(int type)
{
    std::lock_guard guard(lock_);
    counts_ = TCounts{};
    counts_.PackageType = type;
    // The first package after a reset only records its time.
    firstPacket_ = true;
}

void TStatistics::SetExpectedId(int id)
{
    std::lock_guard guard(lock_);
    expectedId_ = id;
}

void TStatistics::SetExpectedInterval(double days)
{
    std::lock_guard guard(lock_);
    expectedInterval_ = days;
}

TStatistics::TCounts TStatistics::Counts() const
{
    std::lock_guard guard(lock_);
    return counts_;
}

int TStatistics::PacketNumber() const
{
    return Counts().PacketNumber();
}

QString TStatistics::ToText() const
{
    const TCounts c = Counts();
    QString text;
    const auto line = [&text](const QString &caption, std::int32_t value) {
        text += caption + QString::number(value) + QStringLiteral("\r\n");
    };
    // The total covers both good and erroneous packets.
    line(QStringLiteral("Total received: "), c.GoodPacks + c.PacksWithErrors);
    line(QStringLiteral("Packs with errors: "), c.PacksWithErrors);
    line(QStringLiteral("Lost windows: "), c.LostWindows);
    line(QStringLiteral("Lost packs: "), c.LostPacks);
    // Bytes are named from 1 for the user.
    for (int k = 1; k <= 6; ++k)
        line(QStringLiteral("Error byte %1: ").arg(k), c.ErrorCount[static_cast<std::size_t>(k - 1)]);
    return text;
}

double TarnelAirTimeMs(std::int32_t pulse, std::int32_t pulseInterval)
{
    // E.g. pulse 710 and interval 1700: 2.41 × 46 + 0.7 = 111.56 ms.
    return (static_cast<double>(pulse) + pulseInterval) / 1000.0 * 46.0 + 0.7;
}

std::int64_t TarnelPollWaitMs(std::int32_t pullTimer, std::int32_t pulse, std::int32_t pulseInterval,
                              std::int64_t elapsedMs)
{
    // Rounding half to even, as the recorder's timing was worked out with.
    const auto air = static_cast<std::int64_t>(std::nearbyint(TarnelAirTimeMs(pulse, pulseInterval)));
    // E.g. pull timer 100, air 111.56 rounded to 112, elapsed 50: wait 162 ms; the result is
    // negative when more time has passed.
    return pullTimer + air - elapsedMs;
}

double TarnelExpectedIntervalDays(std::int32_t intervalMs, std::int32_t pulse, std::int32_t pulseInterval)
{
    // Converted to days, the unit CountLostWindows compares TDateTime gaps in.
    return (intervalMs + TarnelAirTimeMs(pulse, pulseInterval)) / MSecsPerDay;
}

} // namespace pelagon
