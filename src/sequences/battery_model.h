#pragma once

#include "core/model/logger_type.h"
#include "sequences/sequence_definition.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace pelagon {

// For each heart-rate sampling choice 1..10, the factor it applies: 8 over 1,
// 1.25, 1.5, 2, 3, 4, 5, 6, 7 and 8 in turn. Index 0 is unused.
extern const std::array<long double, 11> HeartFilterFactors;

// The energy constants both the estimate and the settings report work with.
struct TBatteryConstants {
    std::array<long double, 8> E{}; // energy per kind of action
    std::array<long double, 3> B{}; // bytes per kind of record
    long double PerHour = 0;        // sleeping, per hour
    long double PerIntervalSum = 0; // per unit of an interval's hours + minutes + seconds
};
// The constants of a recorder type: its battery profile, memory factors and
// sleeping draw, with the old magnetic image's constants and the heart-rate
// sampling choice heartFilter (clamped to 1..10) applied.
TBatteryConstants MakeBatteryConstants(TLoggerType type, bool oldMagneticImage, std::uint8_t heartFilter);
// The energy of one step of an interval row, and its length in days.
long double StepEnergy(const TBatteryConstants &c, const TIntervalSummary &row);
long double StepDays(const TIntervalSummary &row);
// Counts towards the row's secondary measurement: true, and the counter
// restarts, when the counter has reached the row's secondary count.
bool NthSecondary(const TIntervalSummary &row, std::uint64_t &counter);
// The row's secondary measurement is due on this step.
bool SecondaryDue(const TIntervalSummary &row, std::uint64_t &counter);

// How one round of the model spends energy and memory, per type.
enum class TRoundKind {
    TwoInterval,         // the classic Vostrel recorders
    TwoSensor,           // temperature and depth (or light) recorders
    Ctd,                 // conductivity recorders
    VostrelCtd,          // the Vostrel CTD
    Vostrel,             // Vostrel TD and PT Quorvan
    Gps,
    Logic,               // logic-level recorders
    SecondarySensor,     // P&R, compass, tilt and magnetic recorders
    Sonic,
    HeartRate,           // heart-rate recorders
    RfTransmitter,       // radio recorders without heart rate
    AcousticTransmitter, // Tarnel Tx
    NotModelled,
};

// Whether the place in the interval sequence an interval moves on to (1..15)
// starts a new cycle at place 1.
bool CycleStartsAt(TLoggerType type, std::size_t position);

// Energy of a blink with a measurement or a transmission.
inline constexpr long double BlinkEnergy = 0.152L;

// Who reads the model: the battery estimate replays what a recorder has
// done, the duration report predicts a sequence just defined. The two were
// worked out apart and take some rounds differently; each such place in
// Round names the difference, so that both keep their numbers.
enum class TBatteryReading { Estimate, Report };

// The fixed inputs of the model.
struct TBatteryModelSetup {
    TLoggerType Type{};
    TBatteryReading Reading = TBatteryReading::Estimate;
    TBatteryConstants Constants;
    std::uint64_t BlockSize = 0; // measurements per memory block
    std::uint8_t Suffix = 0;     // model-name suffix of a -T variant, 0 none
    bool HighRes = false;        // the high-resolution Orvi
    long double MemoryBytes = 0; // sonic recordings stop where the memory is full
    // Estimate.
    bool RadioRecorder = false;      // a heart-rate recorder's radio flag counts
    long double LogicLimit = 1000000; // logic recorders stop after so many measurements
    std::int32_t GpsFixes = 0;       // GPS fixes stored before the replay
    std::int32_t GpsExtra = 0;
    // Report.
    bool TVariant = false;
    bool DepthBurst = false; // rows with the ten-burst flag take ten of both kinds
    std::int64_t OnDeckPercent = 0;
    std::int64_t GpsScheduled = 0;
    std::int64_t SiScheduled = 0;
    std::int64_t SiCount = 0;
    long double SiSeconds = 0;
};

// The energy and memory a recorder spends, round by round. A round is one
// measurement step of the current interval row (two for some kinds); the
// callers keep their own bookkeeping around it: where the sequence stands,
// when to stop, what to report.
class TBatteryModel {
public:
    explicit TBatteryModel(const TBatteryModelSetup &setup);

    // One round of row, whose step costs s and lasts stepDays.
    void Round(const TIntervalSummary &row, long double s, long double stepDays);
    // Ends the current interval once the row's count is reached: the energy
    // that closes it, its counters from 0. False while it goes on.
    bool EndInterval(const TIntervalSummary &row);

    const TBatteryModelSetup &Setup() const { return setup_; }
    TRoundKind Kind() const { return kind_; }

    // The running values.
    double T = 0;       // time
    long double En = 0; // energy spent
    long double M = 0;  // bytes stored
    std::int64_t Interval = 0; // steps in the current interval
    std::int64_t Total = 0;    // measurements taken
    std::uint64_t Block = 0;   // steps in the current memory block
    std::uint64_t Secondary = 0; // steps towards the next secondary measurement
    std::int64_t PrimaryCount = 0;
    std::int64_t SecondaryCount = 0;
    long double PrimaryBytes = 0;
    long double SecondaryBytes = 0;
    std::int64_t Recordings = 0; // sonic recordings
    bool FirstRound = true;
    // Estimate: the logic recorders' limit, the GPS fixes stored before.
    bool LogicLimitReached = false;
    std::int64_t GpsCount = 0;
    long double GpsBytes = 0;
    // Report: the logic recorders' share of the time in water and on deck,
    // in rounds, and the phase they are in; the GPS fixes scheduled.
    std::int64_t Saved = 0;
    std::int64_t InWater = 0;
    std::int64_t OnDeck = 0;
    bool PhaseInWater = true;
    std::int64_t PhaseCounter = 0;
    bool FixesScheduled = false;
    bool BurstsScheduled = false;
    std::int64_t Fixes = 0;
    std::int64_t Bursts = 0;

private:
    void Step(long double stepDays, bool withSecondary);
    bool SecondaryDue(const TIntervalSummary &row);
    void BlockCheck(std::uint64_t size, long double energy);
    // A measurement of both kinds.
    void Both(long double s);
    // A measurement of the first kind only, in a step of energy s.
    void FirstKindAlone(long double s);
    // A primary measurement of the heart-rate and transmitter rounds; every
    // second one adds E3 as well.
    void PulsedPrimary(long double s, long double stepDays);
    // A GPS measurement of the first kind or the second, with the energy s
    // of its step.
    void GpsKind(bool first, long double s);
    void SonicRecordings();
    void ReportGpsFix();
    void GpsRound(const TIntervalSummary &row, long double s, long double stepDays);
    void LogicRound(long double s, long double stepDays);

    const TBatteryModelSetup setup_;
    const TRoundKind kind_;
    const bool estimate_;
};

} // namespace pelagon
