#include "sequences/battery_estimate.h"

#include "core/model/battery_memory.h"
#include "core/state/core_state.h"
#include "core/images/image_errors.h"
#include "core/images/interval_flags.h"
#include "core/services/message_box.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "sequences/sequence_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelagon {

const std::array<long double, 11> HeartFilterFactors{
    0.0L,        8.0L / 1.0L, 8.0L / 1.25L, 8.0L / 1.5L, 8.0L / 2.0L, 8.0L / 3.0L,
    8.0L / 4.0L, 8.0L / 5.0L, 8.0L / 6.0L,  8.0L / 7.0L, 8.0L / 8.0L,
};

TBatteryConstants MakeBatteryConstants(TLoggerType type, bool oldMagneticImage, std::uint8_t heartFilter)
{
    TBatteryConstants c;
    const TBatteryProfile &profile = BatteryProfiles[type];
    for (std::size_t i = 0; i < c.E.size(); ++i)
        c.E[i] = static_cast<long double>(profile[i]) / 1000;
    const TBatteryFactors &factors = BatteryFactors[type];
    for (std::size_t i = 0; i < c.B.size(); ++i)
        c.B[i] = factors[i];
    // The replacement constants come in the order E0, E1, E3, E6, E4.
    if (type == TesselMagneticNr && oldMagneticImage)
        SetMagneticBatteryFactors(c.E[0], c.E[1], c.E[3], c.E[6], c.E[4]);
    if (HeartRateTypes[type]) {
        const std::size_t filter = std::clamp<std::size_t>(heartFilter, 1, 10);
        c.E[1] *= HeartFilterFactors[filter];
    }
    const TRec &row = RecorderTypes[type];
    c.PerHour = static_cast<long double>(row.Battery1) + static_cast<long double>(row.Battery2);
    c.PerIntervalSum = row.Battery3;
    return c;
}

long double StepEnergy(const TBatteryConstants &c, const TIntervalSummary &row)
{
    return c.PerHour * row.IntervalSeconds / 3600 + c.PerIntervalSum * row.IntervalSum;
}

long double StepDays(const TIntervalSummary &row)
{
    return row.IntervalSeconds / 86400.0L;
}

bool NthSecondary(const TIntervalSummary &row, std::uint64_t &counter)
{
    if (row.SecondaryCount == 0 || counter != row.SecondaryCount)
        return false;
    counter = 0;
    return true;
}

bool SecondaryDue(const TIntervalSummary &row, std::uint64_t &counter)
{
    return row.Primary == 0 || ((row.Primary == 1 || row.Primary == 2) && NthSecondary(row, counter));
}

namespace {

// How one round of the replay spends energy and memory, per type.
enum class TRoundKind {
    TwoInterval,         // the classic Vostrel recorders
    TwoSensor,           // temperature and depth (or light) recorders
    RfTransmitter,       // radio recorders without heart rate
    HeartRate,           // heart-rate recorders
    AcousticTransmitter, // Tarnel Tx
    Ctd,                 // conductivity recorders
    Vostrel,             // Vostrel TD and PT Quorvan
    Logic,               // logic-level recorders
    SecondarySensor,     // P&R, compass, tilt and magnetic recorders
    Gps,
    Sonic,
    NotModelled,
};

using enum TRoundKind;

constexpr TypeTable<TRoundKind> RoundKinds = PerType<TRoundKind>({
    /*  0 */ TwoInterval,     /*  1 */ TwoInterval,     /*  2 */ TwoSensor,       /*  3 */ TwoSensor,
    /*  4 */ TwoSensor,       /*  5 */ TwoSensor,       /*  6 */ Ctd,             /*  7 */ Gps,
    /*  8 */ TwoInterval,     /*  9 */ Logic,           /* 10 */ Logic,           /* 11 */ SecondarySensor,
    /* 12 */ SecondarySensor, /* 13 */ Sonic,           /* 14 */ Logic,           /* 15 */ TwoSensor,
    /* 16 */ TwoSensor,       /* 17 */ SecondarySensor, /* 18 */ SecondarySensor, /* 19 */ SecondarySensor,
    /* 20 */ SecondarySensor, /* 21 */ Sonic,           /* 22 */ TwoSensor,       /* 23 */ HeartRate,
    /* 24 */ RfTransmitter,   /* 25 */ Ctd,             /* 26 */ HeartRate,       /* 27 */ RfTransmitter,
    /* 28 */ NotModelled,     /* 29 */ HeartRate,       /* 30 */ TwoInterval,     /* 31 */ Vostrel,
    /* 32 */ Vostrel,         /* 33 */ AcousticTransmitter, /* 34 */ NotModelled, /* 35 */ NotModelled,
});

// Recorders whose position registers do not end a replay.
constexpr TypeTable<bool> NoPositionStop = TypeSet("23, 25, 26, 29, 31");
// Recorders that start their interval sequence again after every interval.
constexpr TypeTable<bool> WrapEveryInterval = UsbTypes;

// Energy of a heart-rate recorder's blink with each measurement.
constexpr long double BlinkEnergy = 0.152L;

struct TLabels {
    const char *First;
    const char *Second;
};

TLabels TwoKindLabels(TLoggerType type)
{
    switch (TypeNumber(type)) {
    case 2: case 4: case 5: case 15: case 16: return {"Temperature", "Pressure   "};
    case 23: case 26: case 29: return {"Temperature", "Heartbeat  "};
    case 22: return {"Temperature", "Light      "};
    case 9: case 10: case 14: return {"Temp. & Pressure", "Logic Log Codes "};
    case 11: return {"Temp. & Pressure", "Pitch & Roll    "};
    case 12: return {"Temp. & Pressure", "Compass heading "};
    case 17: return {"Temp. & Pressure", "   Tilt 3D      "};
    case 18: case 19: case 20: return {"Temp. & Pressure", "Compass and Tilt"};
    default: return {"", ""};
    }
}

long double RoundHalfEven(long double value)
{
    return std::nearbyint(value);
}

template <class Int>
Int ClampToInt(long double value)
{
    if (!std::isfinite(value))
        return 0;
    const long double low = std::numeric_limits<Int>::min();
    const long double high = std::numeric_limits<Int>::max();
    return static_cast<Int>(std::clamp(value, low, high));
}

std::uint16_t Percent(long double part, long double whole, long double cap = 65535)
{
    if (!(whole > 0))
        return 0;
    return ClampToInt<std::uint16_t>(std::min(cap, RoundHalfEven(100 * part / whole)));
}

class TBatteryReplay {
public:
    TBatteryReplay(std::uint8_t source, TDateTime now);
    void Run();

private:
    void Round(const TIntervalSummary &row, long double s);
    // Rounds of the kinds that run longest, with the running values held in
    // locals: the same steps as Round, in the same order, so the same
    // numbers. Stops after the first round that ends the replay or its
    // interval; returns the rounds made (0: the kind has no fast form).
    std::uint64_t FastRounds(const TIntervalSummary &row, long double s);
    void Step(const TIntervalSummary &row, bool withSecondary);
    bool SecondaryDue(const TIntervalSummary &row);
    void BlockCheck();
    void AddSonicRecording();
    void AddSonicRecordings();
    bool StopNow() const;
    void EndOfInterval(const TIntervalSummary &row);
    void Finish();

    const std::uint8_t source_;
    const TDateTime now_;
    CoreState &core_;
    SequenceState &seq_;
    const TBatteryCalcSetup &setup_;
    const TLoggerType type_;
    const TRoundKind kind_;

    std::array<long double, 8> e_{};
    std::array<long double, 3> b_{};
    // Per row: the energy of a step and its length in days, worked out once.
    std::array<long double, 7> stepEnergy_{};
    std::array<long double, 7> stepDays_{};
    long double sleepPerHour_ = 0;
    long double perIntervalSum_ = 0;
    long double startDelayEnergy_ = 0;
    long double logicLimit_ = 1000000;
    bool positionChecking_ = false;

    double t_ = 0;
    long double en_ = 0;
    long double m_ = 0;
    std::int64_t cycle_ = 1;
    std::size_t p_ = 1;
    std::size_t r_ = 1;
    std::uint64_t intervalCounter_ = 0;
    std::uint64_t totalCounter_ = 0;
    std::uint64_t blockCounter_ = 0;
    std::uint64_t secondaryCounter_ = 0;
    std::uint64_t rounds_ = 0;
    std::int64_t primaryCount_ = 0;
    std::int64_t secondaryCount_ = 0;
    std::int64_t gpsCount_ = 0;
    std::int64_t extraCount_ = 0;
    long double primaryBytes_ = 0;
    long double secondaryBytes_ = 0;
    long double gpsBytes_ = 0;
    bool firstRound_ = true;
    bool logicLimitReached_ = false;
};

TBatteryReplay::TBatteryReplay(std::uint8_t source, TDateTime now)
    : source_(source),
      now_(now),
      core_(Core()),
      seq_(Sequences()),
      setup_(seq_.BatteryCalcSetup),
      type_(core_.CurrentLogger.Model),
      kind_(RoundKinds[type_])
{
    const TBatteryConstants constants =
        MakeBatteryConstants(type_, core_.OldImageMagnetic, seq_.Nms.Options.HeartFilter);
    e_ = constants.E;
    b_ = constants.B;
    sleepPerHour_ = constants.PerHour;
    perIntervalSum_ = constants.PerIntervalSum;
    startDelayEnergy_ =
        sleepPerHour_ * 24 * (static_cast<long double>(setup_.StartTime.value) - setup_.InitiationTime.value);
    if (LogicTypes[type_])
        logicLimit_ = std::trunc(8.0L * setup_.LogicBytes);
    if (HeartRateTypes[type_] && seq_.Nms.Options.HeartExtraMeasurements)
        en_ = (e_[1] + e_[4] + e_[7]) * core_.RidImage.Word(14);

    for (std::size_t k = 0; k < 7; ++k) {
        const TIntervalSummary &row = seq_.CalcIntervals[k];
        stepEnergy_[k] = StepEnergy(constants, row);
        stepDays_[k] = StepDays(row);
    }

    t_ = setup_.StartTime.value;
    m_ = type_ == TarnelTxNr ? 1 : 0;
    r_ = seq_.CalcSequence[0] == 0 ? 1 : seq_.CalcSequence[0];
    positionChecking_ = source_ != 1 && !ClassicVostrelTypes[type_];
}

void TBatteryReplay::Step(const TIntervalSummary &, bool withSecondary)
{
    ++intervalCounter_;
    ++totalCounter_;
    ++blockCounter_;
    if (withSecondary)
        ++secondaryCounter_;
    t_ = static_cast<double>(t_ + stepDays_[r_ - 1]);
}

bool TBatteryReplay::SecondaryDue(const TIntervalSummary &row)
{
    return pelagon::SecondaryDue(row, secondaryCounter_);
}

void TBatteryReplay::BlockCheck()
{
    if (blockCounter_ == setup_.BlockSize) {
        en_ += e_[6];
        blockCounter_ = 0;
    }
}

void TBatteryReplay::AddSonicRecording()
{
    if (m_ >= core_.CDSet.MemoryBytes)
        return;
    en_ += e_[1] + e_[4] + e_[7];
    m_ += b_[1] + 1;
    ++extraCount_;
    secondaryBytes_ += b_[1];
}

void TBatteryReplay::AddSonicRecordings()
{
    for (int i = 0; i < 4; ++i)
        AddSonicRecording();
}

void TBatteryReplay::Round(const TIntervalSummary &row, long double s)
{
    const auto &e = e_;
    const auto &b = b_;
    switch (kind_) {
    case TwoInterval:
        Step(row, false);
        en_ += s + e[0];
        if (type_ == VostrelOrviNr && !seq_.HighResType) {
            Step(row, false);
            en_ += s + e[0];
        }
        if (type_ == VostrelOrviNr && seq_.HighResType) {
            m_ += 2;
            en_ += 7 * e[0];
        } else {
            m_ += b[0];
        }
        en_ += e[3];
        BlockCheck();
        break;

    case TwoSensor:
        Step(row, true);
        if (setup_.SuffixIndex > 0) {
            if (setup_.SuffixIndex == 1) {
                primaryCount_ += 2;
                primaryBytes_ += 2 * b[0];
            } else {
                secondaryCount_ += 2;
                secondaryBytes_ += 2 * b[1];
            }
            Step(row, false);
            en_ += 2 * s + e[0] + e[1] + e[3];
            m_ += b[0] + b[1];
        } else if (firstRound_ || SecondaryDue(row)) {
            ++primaryCount_;
            ++secondaryCount_;
            primaryBytes_ += b[0];
            secondaryBytes_ += b[1];
            en_ += s + e[0] + e[3];
            m_ += b[0] + b[1];
            secondaryCounter_ = 0;
        } else {
            Step(row, true);
            if (row.Primary == 1) {
                primaryCount_ += 2;
                primaryBytes_ += 2 * b[0];
                en_ += 2 * s + 2 * e[0] + e[3];
                m_ += 2 * b[0];
            } else if (row.Primary == 2) {
                secondaryCount_ += 2;
                secondaryBytes_ += 2 * b[1];
                en_ += 2 * s + 2 * e[1] + e[4];
                m_ += 2 * b[1];
            }
        }
        BlockCheck();
        break;

    case RfTransmitter:
        Step(row, true);
        ++primaryCount_;
        m_ += b[0];
        primaryBytes_ = m_;
        en_ += s + e[0];
        if (primaryCount_ % 2 == 0)
            en_ += e[3];
        if (SecondaryDue(row)) {
            en_ += e[2];
            if (row.Dbl)
                en_ += BlinkEnergy;
            secondaryCounter_ = 0;
        }
        break;

    case HeartRate:
        Step(row, true);
        ++primaryCount_;
        m_ += b[0];
        en_ += s + e[0];
        if (primaryCount_ % 2 == 0)
            en_ += e[3];
        if (SecondaryDue(row)) {
            secondaryCounter_ = 0;
            en_ += e[1] + e[7] + e[4];
            if (row.Dbl)
                en_ += BlinkEnergy;
            if (row.Dsb) {
                en_ += e[5];
                m_ += b[2];
            }
            if (row.Drf && core_.CurrentLogger.IsRFType())
                en_ += e[2];
        }
        break;

    case AcousticTransmitter:
        Step(row, false);
        secondaryCounter_ = 0;
        ++primaryCount_;
        m_ += b[0];
        en_ += s + e[0] + e[1] + e[3] + e[4] + e[5];
        if (row.Dbl)
            en_ += BlinkEnergy;
        BlockCheck();
        break;

    case Ctd:
        Step(row, false);
        en_ += s + e[0] + e[3];
        m_ += setup_.SuffixIndex >= 3 ? b[1] : b[0];
        BlockCheck();
        break;

    case Vostrel:
        Step(row, false);
        en_ += s + e[0] + e[3];
        m_ += b[0];
        BlockCheck();
        break;

    case Logic:
        Step(row, false);
        en_ += s;
        if (totalCounter_ >= logicLimit_)
            logicLimitReached_ = true;
        break;

    case SecondarySensor:
        Step(row, true);
        if (SecondaryDue(row)) {
            secondaryCounter_ = 0;
            en_ += s + e[0] + e[1] + e[3] + e[4];
            m_ += b[0] + b[1];
            ++primaryCount_;
            ++secondaryCount_;
            primaryBytes_ += b[0];
            secondaryBytes_ += b[1];
        } else if (row.Primary == 1) {
            ++primaryCount_;
            primaryBytes_ += b[0];
            en_ += s + e[0] + e[3];
            m_ += b[0];
        } else if (row.Primary == 2) {
            ++secondaryCount_;
            secondaryBytes_ += b[1];
            en_ += s + e[1] + e[4];
            m_ += b[1];
        }
        BlockCheck();
        break;

    case Gps:
        if (firstRound_) {
            gpsCount_ = setup_.GpsFixes;
            gpsBytes_ = 36.0L * setup_.GpsFixes + 3.0L * setup_.GpsExtra;
            m_ += gpsBytes_;
            en_ += setup_.GpsFixes * (s + e[2] + e[5] + e[6]);
        }
        if (row.Primary == 0) {
            Step(row, false);
            secondaryCounter_ = 0;
            en_ += s + e[0] + e[1] + e[3] + e[4] + e[6];
            m_ += b[0] + b[1];
            ++primaryCount_;
            ++secondaryCount_;
            primaryBytes_ += b[0];
            secondaryBytes_ += b[1];
        } else if (row.Primary == 1) {
            Step(row, true);
            en_ += s + e[0] + e[3] + e[6];
            m_ += b[0];
            ++primaryCount_;
            primaryBytes_ += b[0];
            if (secondaryCounter_ == row.SecondaryCount) {
                secondaryCounter_ = 0;
                en_ += e[1] + e[4] + e[7];
                m_ += b[1];
                ++totalCounter_;
                ++secondaryCount_;
                secondaryBytes_ += b[1];
            }
        } else if (row.Primary == 2) {
            Step(row, true);
            en_ += s + e[1] + e[4] + e[7];
            m_ += b[1];
            ++secondaryCount_;
            secondaryBytes_ += b[1];
            if (secondaryCounter_ == row.SecondaryCount) {
                secondaryCounter_ = 0;
                en_ += e[0] + e[3] + e[6];
                m_ += b[0];
                ++totalCounter_;
                ++primaryCount_;
                primaryBytes_ += b[0];
            }
        }
        break;

    case Sonic:
        Step(row, true);
        if (SecondaryDue(row)) {
            ++primaryCount_;
            primaryBytes_ += b[0];
            ++secondaryCount_;
            secondaryCounter_ = 0;
            en_ += s + e[0] + e[3];
            m_ += b[0];
            type_ == TesselSonicNr ? AddSonicRecordings() : AddSonicRecording();
        } else if (row.Primary == 1) {
            ++primaryCount_;
            primaryBytes_ += b[0];
            en_ += s + e[0] + e[3];
            m_ += b[0];
        } else if (row.Primary == 2) {
            ++secondaryCount_;
            type_ == TesselSonicNr ? AddSonicRecordings() : AddSonicRecording();
        }
        BlockCheck();
        break;

    case NotModelled:
        break;
    }
}

std::uint64_t TBatteryReplay::FastRounds(const TIntervalSummary &row, long double s)
{
    if (kind_ != Vostrel && kind_ != Ctd && kind_ != Logic)
        return 0;
    const bool logic = kind_ == Logic;
    long double en = en_;
    long double m = m_;
    double t = t_;
    std::uint64_t interval = intervalCounter_;
    std::uint64_t total = totalCounter_;
    std::uint64_t block = blockCounter_;
    std::uint64_t rounds = rounds_;
    bool logicLimitReached = logicLimitReached_;
    const long double step = stepDays_[r_ - 1];
    const long double energy = logic ? s : s + e_[0] + e_[3];
    const long double bytes = kind_ == Ctd && setup_.SuffixIndex >= 3 ? b_[1] : b_[0];
    const long double blockEnergy = e_[6];
    const long double logicLimit = logicLimit_;
    const std::uint64_t blockSize = setup_.BlockSize;
    const long double memoryUsed = setup_.MemoryUsed;
    const std::uint64_t roundLimit = seq_.BatteryCalcRoundLimit;
    const std::uint64_t count = row.Count;
    // The position the recorder is at now can only be reached within this
    // interval when the cycle and the place in the sequence are its own.
    const bool positionHere = positionChecking_ && !NoPositionStop[type_] && setup_.CycleNow == cycle_
                              && setup_.SeqPosNow == p_ && setup_.CountNow >= 0;
    const std::uint64_t countNow = positionHere ? std::uint64_t(setup_.CountNow) : 0;
    std::uint64_t made = 0;
    while (true) {
        ++interval;
        ++total;
        ++block;
        t = static_cast<double>(t + step);
        en += energy;
        if (logic) {
            if (total >= logicLimit)
                logicLimitReached = true;
        } else {
            m += bytes;
            if (block == blockSize) {
                en += blockEnergy;
                block = 0;
            }
        }
        ++made;
        ++rounds;
        if (m >= memoryUsed || logicLimitReached || rounds >= roundLimit || (positionHere && countNow <= interval)
            || count <= interval)
            break;
    }
    en_ = en;
    m_ = m;
    t_ = t;
    intervalCounter_ = interval;
    totalCounter_ = total;
    blockCounter_ = block;
    rounds_ = rounds;
    logicLimitReached_ = logicLimitReached;
    return made;
}

bool TBatteryReplay::StopNow() const
{
    if (m_ >= setup_.MemoryUsed || logicLimitReached_ || rounds_ >= seq_.BatteryCalcRoundLimit)
        return true;
    return positionChecking_ && !NoPositionStop[type_] && setup_.CycleNow == cycle_ && setup_.SeqPosNow == p_
           && setup_.CountNow >= 0 && std::uint64_t(setup_.CountNow) <= intervalCounter_;
}

void TBatteryReplay::EndOfInterval(const TIntervalSummary &row)
{
    if (row.Count > intervalCounter_)
        return;
    en_ += e_[6];
    intervalCounter_ = 0;
    secondaryCounter_ = 0;
    ++p_;
    // The acoustic transmitter has no rule of its own; it runs its sequence
    // like the Tessel line so the position stays within the 14 entries.
    const bool wrap = WrapEveryInterval[type_] || (ClassicVostrelTypes[type_] && p_ == 3) || p_ == 15;
    if (wrap) {
        p_ = 1;
        ++cycle_;
    }
    const std::uint8_t next = seq_.CalcSequence[p_ - 1];
    r_ = next == 0 ? 1 : next;
}

void TBatteryReplay::Finish()
{
    TMBC_RES &result = core_.BatteryCalcResult;
    const TBatteryCalcSetup &setup = setup_;
    const auto &e = e_;

    if (type_ == TesselLogicPRNr)
        en_ += logicLimit_ * e[0] + setup.LogicBytes * (e[5] + e[7]) + setup.LogicCodes * (e[1] + e[3] + e[4] + e[6]);
    else if (LogicTypes[type_])
        en_ += logicLimit_ * e[0] + setup.LogicBytes * (e[4] + e[7]) + setup.LogicCodes * (e[3] + e[6]);

    if (setup.MemoryUsed > 0) {
        const long double memoryBytes = setup.MemoryBytes;
        result.MeasurementsTaken = ClampToInt<std::int32_t>(totalCounter_);
        result.MemoryUsedBytes = setup.MemoryUsed;
        result.MemoryUsedPercent = Percent(setup.MemoryUsed, memoryBytes);
        result.PrimaryCount = ClampToInt<std::int32_t>(primaryCount_);
        result.SecondaryCount = ClampToInt<std::int32_t>(secondaryCount_);
        result.GpsCount = ClampToInt<std::int32_t>(gpsCount_);
        result.ExtraCount = ClampToInt<std::int32_t>(extraCount_);
        const bool keepsPrimaryBytes = !HeartMemoryTypes[type_];
        result.PrimaryBytes = keepsPrimaryBytes ? ClampToInt<std::int32_t>(std::trunc(primaryBytes_)) : 0;
        result.SecondaryBytes = ClampToInt<std::int32_t>(std::trunc(secondaryBytes_));
        result.GpsBytes = ClampToInt<std::int32_t>(std::trunc(gpsBytes_));
        result.PrimaryMemPercent = Percent(result.PrimaryBytes, memoryBytes);
        result.SecondaryMemPercent = Percent(result.SecondaryBytes, memoryBytes);
        result.GpsMemPercent = Percent(result.GpsBytes, memoryBytes);
        result.Reserved1 = 0;
        result.Reserved2 = 0;
    }

    const long double span = static_cast<long double>(t_) - setup.StartTime.value;
    result.EndTime = TDateTime(t_);
    result.Days = ClampToInt<std::int32_t>(std::trunc(span));
    result.Hours = ClampToInt<std::uint16_t>(std::trunc((span - std::trunc(span)) * 24));
    result.EnergyUsed = en_ + startDelayEnergy_;
    result.EnergyLeft = setup.EnergyAtInitiation - result.EnergyUsed;
    result.EnergyLeftNow =
        result.EnergyLeft - sleepPerHour_ * 24 * (static_cast<long double>(now_.value) - result.EndTime.value);

    const long double capacity = setup.Capacity;
    result.BatteryAtInitiationPercent = Percent(setup.EnergyAtInitiation, capacity, 100);
    result.BatteryAtEndPercent = result.EnergyLeft < 0 ? 0 : Percent(result.EnergyLeft, capacity, 100);
    result.BatteryNowPercent = result.EnergyLeftNow < 0 ? 0 : Percent(result.EnergyLeftNow, capacity, 100);
    if (result.EnergyLeftNow > 0 && capacity > 0) {
        const long double v = std::clamp(RoundHalfEven(65535 * result.EnergyLeftNow / capacity), 0.0L, 65535.0L);
        const auto fraction = static_cast<std::uint16_t>(v);
        result.BatteryFractionHigh = static_cast<std::uint8_t>(fraction / 256);
        result.BatteryFractionLow = static_cast<std::uint8_t>(fraction % 256);
    } else {
        result.BatteryFractionHigh = 0;
        result.BatteryFractionLow = 0;
    }

    std::int64_t saved = result.MeasurementsTaken;
    if (LogicTypes[type_])
        saved = setup.LogicCodes;
    else if (type_ == TesselGPSNr)
        saved = std::int64_t(setup.LogicCodes) + setup.GpsFixes;
    else if (SoundTypes[type_])
        saved = std::int64_t(setup.LogicCodes) + result.ExtraCount + result.Reserved2;
    result.SavedText = QString::number(saved);

    result.FirstLabel.clear();
    result.SecondLabel.clear();
    switch (setup.SuffixIndex) {
    case 1: result.FirstLabel = QStringLiteral("Temperature"); break;
    case 2: result.FirstLabel = QStringLiteral("Pressure"); break;
    case 3: case 4: result.FirstLabel = QStringLiteral("Temp. & Salinity"); break;
    default:
        switch (setup.CalcMode) {
        case 3:
            result.FirstLabel = QStringLiteral("Temp. & Pressure ");
            result.SecondLabel = QStringLiteral("GPS auscultations");
            break;
        case 4:
            result.FirstLabel = QStringLiteral("Temp. & Pressure   ");
            result.SecondLabel = QStringLiteral("Sonic auscultations");
            break;
        case 1:
            result.FirstLabel = QStringLiteral("\tMeasurements taken: ");
            result.SecondLabel = QStringLiteral("\tMemory used (%)   : ");
            break;
        case 2: {
            const TLabels labels = TwoKindLabels(type_);
            result.FirstLabel = QString::fromLatin1(labels.First);
            result.SecondLabel = QString::fromLatin1(labels.Second);
            break;
        }
        default:
            break;
        }
    }
}

void TBatteryReplay::Run()
{
    TMBC_RES &result = core_.BatteryCalcResult;
    const QString firstLabel = result.FirstLabel;
    const QString secondLabel = result.SecondLabel;
    const QString savedText = result.SavedText;
    result = TMBC_RES{};
    result.FirstLabel = firstLabel;
    result.SecondLabel = secondLabel;
    result.SavedText = savedText;
    result.EndTime = setup_.StartTime;
    result.EnergyLeft = setup_.EnergyAtInitiation;
    result.EnergyLeftNow = setup_.EnergyAtInitiation;
    result.BatteryAtInitiationPercent = 100;
    result.BatteryAtEndPercent = 100;
    result.BatteryNowPercent = 100;
    result.BatteryFractionHigh = 255;
    result.BatteryFractionLow = 255;

    if (kind_ == NotModelled) {
        ShowKelvaraMessage(QStringLiteral("This is not supported in battery calculation\rTerminating battery calculation"),
                           QStringLiteral("Batt. calc. Error"), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        return;
    }

    while (true) {
        const TIntervalSummary &row = seq_.CalcIntervals[r_ - 1];
        if (FastRounds(row, stepEnergy_[r_ - 1]) == 0) {
            Round(row, stepEnergy_[r_ - 1]);
            ++rounds_;
        }
        firstRound_ = false;
        if (StopNow())
            break;
        EndOfInterval(row);
    }
    Finish();
}

void DecodeCalcIntervalsOf(const RegisterImage &image)
{
    SequenceState &seq = Sequences();
    const TCurrentLogger &logger = Core().CurrentLogger;
    const TLoggerType type = logger.Model;
    const std::uint8_t fw = logger.FirmwareVersion;

    std::array<TIntervalSummary, 7> rows{};
    TIntervalSequence sequence{};
    std::uint8_t hasSecondary = 0;
    auto finishTimes = [](TIntervalSummary &row, std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds) {
        row.IntervalSum = static_cast<std::uint16_t>(hours + minutes + seconds);
        row.IntervalSeconds = hours * 3600 + minutes * 60 + seconds;
    };

    if (ClassicVostrelTypes[type]) {
        for (std::size_t k = 0; k < 2; ++k) {
            const RegisterImage::Register first = k == 0 ? 67 : 75;
            const std::uint32_t hours = std::min<std::uint32_t>(image.Word(first), 60000);
            finishTimes(rows[k], hours, image[first + 2], image[first + 3]);
            rows[k].Count = std::min<std::uint32_t>(image.Word(first + 4), 60000);
        }
        for (std::size_t i = 0; i < sequence.size(); ++i)
            sequence[i] = i % 2 == 0 ? 1 : 2;
    } else {
        for (std::size_t i = 0; i < sequence.size(); ++i)
            sequence[i] = std::min<std::uint8_t>(image[115 + static_cast<RegisterImage::Register>(i)], 7);
        const bool newFirmware = logger.IsNewFirmware();
        for (std::size_t k = 0; k < 7; ++k) {
            const RegisterImage::Register base = 66 + 7 * static_cast<RegisterImage::Register>(k);
            const std::uint8_t flags = image[base];
            std::uint32_t hours = 0;
            std::uint32_t minutes = 0;
            if (newFirmware) {
                minutes = image.Word(base + 1);
                if (minutes >= 60) {
                    hours = minutes / 60;
                    minutes %= 60;
                }
            } else {
                hours = image[base + 1];
                minutes = image[base + 3];
            }
            TIntervalSummary &row = rows[k];
            finishTimes(row, hours, minutes, image[base + 4]);
            row.Count = image.Word(base + 5);
            if (type == TesselGPSNr) {
                row.SecondaryCount = image[base + 2];
                row.Primary = row.SecondaryCount == 0 ? 0 : (flags & 0x08) ? 2 : 1;
                if (row.SecondaryCount != 0)
                    hasSecondary = 1;
            }
            row.Dsb = HeartRateTypes[type] && (flags & 0x10);
            row.Drf = type == TesselHeartRFnr && (flags & 0x20);
            row.Dbl = (flags & 0x80) && fw >= IntervalBit7Version[type];
        }
        if (type != TesselGPSNr && HasSecondaryInterval()) {
            hasSecondary = SequenceHasSecondaryInterval(image, sequence) ? 1 : 0;
            const TIntervalFlags &flags = Core().IntervalFlags;
            for (std::size_t k = 0; k < 7; ++k) {
                rows[k].SecondaryCount = flags[k].PerIntervalByte;
                rows[k].Primary = !flags[k].Active ? 0 : flags[k].Primary ? 1 : 2;
            }
        }
    }
    seq.CalcIntervals = rows;
    seq.CalcSequence = sequence;
    seq.BatteryCalcSetup.HasSecondary = hasSecondary;
}

} // namespace

void DecodeCalcIntervals(const RegisterImage &image)
{
    DecodeImage(QStringLiteral("Sequence of the battery estimate"), [&] { DecodeCalcIntervalsOf(image); });
}

void RunBatteryCalculation(std::uint8_t source, TDateTime now)
{
    DecodeImage(QStringLiteral("Battery estimate"), [&] { TBatteryReplay(source, now).Run(); });
}

} // namespace pelagon
