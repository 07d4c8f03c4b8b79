/*
 * Predicts how long the defined sequence lasts by replaying a battery model round by round through
 * the report rows, in the order given by NmsReportSequence. Run picks the next row, advances the
 * model through FastRounds or the model's own Round, then calls EndOfInterval, CheckBatteryOut,
 * CheckMemoryFull and CheckPeriod in that order. Those checks record, in est_, the first four
 * cycles' interval ends, when the battery energy is reached, when the memory fills and when the
 * estimated period is reached. est_ is a reference into out_, so everything filled there is
 * returned as part of the prediction. The run stops when the memory is full, or after a cycle that
 * stored nothing.
 */
#include "sequences/report/nms_simulation.h"

#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "sequences/battery_model.h"
#include "sequences/sequence_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelagon {

namespace {

using enum TRoundKind;

// Converts a model value to a report field: NaN or infinity gives 0, anything else is truncated
// toward zero and then clamped into Int's range. For example, 250.7 gives 250, and -3.2 as uint16
// gives 0. A zero capacity or memory size yields infinity, so the percentage it produces becomes
// 0.
template <class Int>
Int Truncated(long double value)
{
    if (!std::isfinite(value))
        return 0;
    const long double t = std::trunc(value);
    return static_cast<Int>(std::clamp<long double>(t, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max()));
}

// Long runs of the logic recorders' replay, taken in one step. A period is
// one cycle of their phases: the same additions in the same order. Adding
// a constant to a value that stays within one binade rounds the same
// wherever it starts, but for ties, which hang on the value's last bit; so
// once two periods in a row add exactly the same to each value, every later
// period does while the values stay in their binades, and k periods add k
// times that, exactly. The replay then gives the same numbers to the bit.
struct TPeriodMark {
    // The running values and counters at one period start. The differences between consecutive
    // marks are what two periods must share exactly before a jump is allowed.
    long double En = 0;
    long double M = 0;
    double T = 0;
    std::uint64_t Rounds = 0;
    std::int64_t Saved = 0;
};

// Stands for "this check sets no bound". The result of every period check is capped here, so the
// conversion to int64 stays in range.
constexpr std::int64_t NoPeriodLimit = std::int64_t{1} << 50;

// Periods of d that x can take with room for one more below limit.
std::int64_t PeriodsBelow(long double x, long double d, long double limit)
{
    // A step that is zero, negative or NaN never brings x nearer the limit, so this check does not
    // bound the jump.
    if (!(d > 0))
        return NoPeriodLimit;
    // The -2 keeps one whole period, plus a margin for the rounded division, below the limit. For
    // example, x=10, d=3, limit=40: floor(30/3)-2 = 8 periods take x to 34, and one more period
    // gives 37, still below 40.
    const long double room = std::floor((limit - x) / d) - 2;
    if (!(room > 0))
        return 0;
    return room >= static_cast<long double>(NoPeriodLimit) ? NoPeriodLimit : static_cast<std::int64_t>(room);
}

// Periods of d that keep x and the values it passes in x's binade, the
// binade the last two periods were made in.
std::int64_t PeriodsInBinade(long double before, long double x, long double d)
{
    if (!(d > 0))
        return NoPeriodLimit;
    // Unless the earlier mark is positive and has the same exponent as x, the two equal periods
    // were not both made in x's binade, so no jump is allowed.
    if (!(before > 0) || std::ilogb(before) != std::ilogb(x))
        return 0;
    // The limit is the start of the next binade. For x=5 (exponent 2), that limit is 8.
    return PeriodsBelow(x, d, std::ldexp(1.0L, std::ilogb(x) + 1));
}

template <class Int>
Int Clamped(std::int64_t value)
{
    // Saturates an int64 counter into a narrower field; for example, 3e9 becomes INT32_MAX for
    // int32.
    return static_cast<Int>(std::clamp<std::int64_t>(value, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max()));
}

// Holds one prediction run. It is built from the current core and sequence state and is meant to
// be used once, through Run.
class TNmsSimulation {
public:
    TNmsSimulation();
    TNmsPrediction Run();

private:
    struct TRowConstants {
        long double S = 0;
        long double Step = 0; // days
    };

    TBatteryModelSetup ModelSetup() const;
    void EndOfInterval(const TIntervalSummary &row);
    void CheckBatteryOut();
    bool CheckMemoryFull();
    void CheckPeriod();
    // Rounds of the long-running kinds with the running values held in
    // locals: the same steps as the model's Round, in the same order. Stops
    // after the first round that ends an interval or may trigger a record.
    // Returns the rounds made (0: the kind has no fast form).
    std::uint64_t FastRounds(const TIntervalSummary &row, const TRowConstants &k);
    void ExtraTransmissions(const TIntervalSummary &row, const TRowConstants &k);
    void Finish();

    CoreState &core_;
    SequenceState &seq_;
    const TCD_SET &set_;
    const TLoggerType type_;
    const TBatteryConstants constants_;
    // Members are initialised in declaration order, and ModelSetup reads core_, seq_, set_, type_
    // and constants_, so all of those must stay declared above model_. est_ must likewise stay
    // below out_.
    TBatteryModel model_;
    TNmsPrediction out_;
    TNmsEstimate &est_;

    // The step energy and step length of each of the seven report rows, computed once and indexed
    // by row number minus one.
    std::array<TRowConstants, 7> rows_{};
    long double capacity_ = 0;
    long double memoryBytes_ = 0;
    long double batteryEnergy_ = 0;

    // The cycle number, the position in NmsReportSequence and the row number are all 1-based. r_
    // always stays within 1..7.
    std::int64_t cycle_ = 1;
    std::size_t p_ = 1;
    std::size_t r_ = 1;
    // Counts every interval end in cycles 1–4, including those beyond the 56 lines that are
    // actually stored.
    std::int64_t lineCount_ = 0;
    std::int64_t analyses_ = 0; // never counted: the report prints 0
};

TNmsSimulation::TNmsSimulation()
    : core_(Core()),
      seq_(Sequences()),
      set_(core_.CDSet),
      type_(core_.CurrentLogger.Model),
      constants_(MakeBatteryConstants(type_, core_.OldImageMagnetic, seq_.Nms.Options.HeartFilter)),
      model_(ModelSetup()),
      est_(out_.Estimate)
{
    for (std::size_t k = 0; k < 7; ++k) {
        const TIntervalSummary &r = seq_.Nms.NmsReportRows[k];
        rows_[k].S = StepEnergy(constants_, r);
        rows_[k].Step = StepDays(r);
    }

    capacity_ = NmsReportCapacity();
    memoryBytes_ = set_.MemoryBytes;
    batteryEnergy_ = set_.BatteryEnergy;

    model_.T = set_.StartTime.value;
    const std::uint8_t first = seq_.Nms.NmsReportSequence[0];
    // A sequence entry outside 1..7 falls back to row 1, here and in EndOfInterval.
    r_ = first >= 1 && first <= 7 ? first : 1;

    // Defaults shown when the battery never runs out or the memory never fills: the start time,
    // all the battery energy left, all the memory left, and position, row and cycle 1.
    est_.BatteryOutTime = set_.StartTime;
    est_.MemoryFullTime = set_.StartTime;
    est_.MemoryFullEnergyLeft = batteryEnergy_;
    est_.BatteryOutMemoryLeft = set_.MemoryBytes;
    est_.BatteryOutSequencePos = est_.MemoryFullSequencePos = 1;
    est_.BatteryOutRow = est_.MemoryFullRow = static_cast<std::uint8_t>(r_);
    est_.BatteryOutCycle = est_.MemoryFullCycle = 1;
}

TBatteryModelSetup TNmsSimulation::ModelSetup() const
{
    TBatteryModelSetup m;
    m.Type = type_;
    m.Reading = TBatteryReading::Report;
    m.Constants = constants_;
    m.BlockSize = set_.StartValue;
    m.Suffix = set_.VariantMode;
    m.HighRes = seq_.HighResType;
    m.MemoryBytes = set_.MemoryBytes;
    m.TVariant = core_.CurrentLogger.IsTVariant();
    m.DepthBurst = type_ == TesselZervaNr && core_.CurrentLogger.FirmwareVersion >= 14;
    m.OnDeckPercent = set_.TimeOnDeckPercent;
    m.GpsScheduled = set_.GpsScheduled;
    m.SiScheduled = set_.SiScheduled;
    m.SiCount = set_.SiCount;
    m.SiSeconds = set_.SiSeconds;
    return m;
}

void TNmsSimulation::EndOfInterval(const TIntervalSummary &row)
{
    // Nothing advances while the model reports that the row's interval is still running.
    if (!model_.EndInterval(row))
        return;
    if (cycle_ < 5) {
        ++lineCount_;
        // Lines are stored only while fewer than 56 are kept; later interval ends in the first
        // four cycles are only counted.
        if (lineCount_ <= std::int64_t(NmsCycleLineCount)) {
            TNmsCycleLine &line = est_.Lines[std::size_t(lineCount_ - 1)];
            line.Time = TDateTime(model_.T);
            // For example, En 3520 with capacity 14080 gives 25.
            line.BatteryPercent = Truncated<std::uint16_t>(100 * model_.En / capacity_);
            line.MemoryPercent = Truncated<std::uint16_t>(100 * model_.M / memoryBytes_);
            line.Total = Clamped<std::int32_t>(model_.Total);
            line.Primary = Clamped<std::int32_t>(model_.PrimaryCount);
            line.Secondary = Clamped<std::int32_t>(model_.SecondaryCount);
            est_.LineCount = static_cast<std::uint8_t>(lineCount_);
        }
    }
    // CycleStartsAt tells when the incremented position wraps. The position then returns to 1 and
    // the cycle count goes up, so cycle_ < 5 above covers exactly four cycles.
    if (CycleStartsAt(type_, ++p_)) {
        p_ = 1;
        ++cycle_;
    }
    const std::uint8_t next = seq_.Nms.NmsReportSequence[p_ - 1];
    r_ = next >= 1 && next <= 7 ? next : 1;
}

void TNmsSimulation::CheckBatteryOut()
{
    // Recorded only once, at the first check where the used energy reaches the set's battery
    // energy.
    if (est_.BatteryOut || model_.En < batteryEnergy_)
        return;
    // The span is in days: days are its truncation and hours the truncated fraction times 24. For
    // example, 12.75 gives 12 days and 18 hours.
    const long double span = model_.T - set_.StartTime.value;
    est_.BatteryOut = 1;
    est_.BatteryOutTime = TDateTime(model_.T);
    est_.BatteryOutDays = Truncated<std::int32_t>(span);
    est_.BatteryOutHours = Truncated<std::uint16_t>((span - std::trunc(span)) * 24);
    est_.BatteryOutEnergy = model_.En;
    est_.BatteryOutMemory = Truncated<std::int32_t>(model_.M);
    est_.BatteryOutMemoryLeft = Truncated<std::int32_t>(memoryBytes_ - model_.M);
    est_.BatteryOutSequencePos = static_cast<std::uint8_t>(p_);
    est_.BatteryOutRow = static_cast<std::uint8_t>(r_);
    est_.BatteryOutCycle = Clamped<std::int32_t>(cycle_);
    est_.BatteryOutInInterval = Clamped<std::int32_t>(model_.Interval);
    est_.BatteryOutTotal = Clamped<std::int32_t>(model_.Total);
    est_.BatteryOutPrimary = Clamped<std::int32_t>(model_.PrimaryCount);
    est_.BatteryOutSecondary = Clamped<std::int32_t>(model_.SecondaryCount);
    est_.BatteryOutRecordings = Clamped<std::int32_t>(model_.Recordings);
    est_.BatteryOutAnalyses = Clamped<std::int32_t>(analyses_);
}

bool TNmsSimulation::CheckMemoryFull()
{
    if (model_.M < memoryBytes_)
        return false;
    const long double span = model_.T - set_.StartTime.value;
    est_.MemoryFull = 1;
    est_.MemoryFullTime = TDateTime(model_.T);
    est_.MemoryFullDays = Truncated<std::int32_t>(span);
    est_.MemoryFullHours = Truncated<std::uint16_t>((span - std::trunc(span)) * 24);
    est_.MemoryFullEnergy = model_.En;
    est_.MemoryFullEnergyLeft = batteryEnergy_ - model_.En;
    est_.MemoryFullSequencePos = static_cast<std::uint8_t>(p_);
    est_.MemoryFullRow = static_cast<std::uint8_t>(r_);
    est_.MemoryFullCycle = Clamped<std::int32_t>(cycle_);
    est_.MemoryFullInInterval = Clamped<std::int32_t>(model_.Interval);
    est_.MemoryFullTotal = Clamped<std::int32_t>(model_.Total);
    // SavedCount, Recordings and Analyses are filled only here, so they stay 0 when the memory
    // never fills.
    est_.SavedCount = Clamped<std::int32_t>(model_.Saved);
    est_.MemoryFullPrimary = Clamped<std::int32_t>(model_.PrimaryCount);
    est_.MemoryFullSecondary = Clamped<std::int32_t>(model_.SecondaryCount);
    est_.Recordings = Clamped<std::int32_t>(model_.Recordings);
    est_.Analyses = Clamped<std::int32_t>(analyses_);
    return true;
}

void TNmsSimulation::CheckPeriod()
{
    // Whole days since the start, compared without truncating: the same for
    // a span that is never negative.
    if (out_.PeriodReached || model_.T - set_.StartTime.value < seq_.Nms.Options.EstimatedPeriodDays)
        return;
    out_.PeriodReached = true;
    out_.PeriodTime = TDateTime(model_.T);
    // A zero capacity gives 0 rather than a division by zero.
    out_.PeriodBatteryPercent = capacity_ > 0 ? 100 * model_.En / capacity_ : 0;
    out_.PeriodTotal = Clamped<std::int32_t>(model_.Total);
}

// Used after the memory fills on RF recorders: measurements continue with no memory added,
// counting measurements and transmissions until the used energy reaches the battery energy. That
// point is stored as BatteryEmptyTime.
void TNmsSimulation::ExtraTransmissions(const TIntervalSummary &row, const TRowConstants &k)
{
    while (true) {
        ++out_.ExtraMeasurements;
        ++model_.Secondary;
        // Time is kept at double precision, with each sum rounded back to double, the same way
        // FastRounds keeps its time.
        model_.T = static_cast<double>(model_.T + k.Step);
        ++model_.PrimaryCount;
        model_.En += k.S + constants_.E[0];
        // A row with no primaries transmits on every step. Otherwise NthSecondary decides when,
        // and the secondary counter restarts at each transmission.
        if (row.Primary == 0 || pelagon::NthSecondary(row, model_.Secondary)) {
            model_.Secondary = 0;
            model_.En += type_ == TesselHeartRFnr ? constants_.E[1] + constants_.E[2] + constants_.E[7] : constants_.E[2];
            ++out_.ExtraTransmissions;
            if (row.Dbl)
                model_.En += BlinkEnergy;
        }
        if (model_.En >= batteryEnergy_) {
            out_.BatteryEmptyTime = TDateTime(model_.T);
            return;
        }
    }
}

void TNmsSimulation::Finish()
{
    const bool fromBatteryOut = est_.BatteryOut == 1;
    // Uses the battery-out figures if the battery ran out, otherwise the memory-full ones. For
    // example, 14 days and 0 hours is 336 hours, and 7000 used gives 7000/336*168 = 3500 per week.
    // With zero hours the energy itself is used; when neither event happened, both fields are
    // still 0, which gives 0.
    const std::int64_t hours = fromBatteryOut ? std::int64_t(est_.BatteryOutDays) * 24 + est_.BatteryOutHours
                                              : std::int64_t(est_.MemoryFullDays) * 24 + est_.MemoryFullHours;
    const long double energy = fromBatteryOut ? est_.BatteryOutEnergy : est_.MemoryFullEnergy;
    out_.WeeklyBatteryUsage = hours > 0 ? energy / hours * 24 * 7 : energy;
}

std::uint64_t TNmsSimulation::FastRounds(const TIntervalSummary &row, const TRowConstants &k)
{
    const TRoundKind kind = model_.Kind();
    // Returning 0 makes Run fall back to model_.Round. Any other kind always makes at least one
    // round, so 0 is unambiguous.
    if (kind != Vostrel && kind != Logic)
        return 0;
    const auto &e = constants_.E;
    const auto &b = constants_.B;
    // Copies the model's state into locals; everything is written back after the loop. The
    // additions below must keep the model's order, because the period jump relies on the results
    // being bitwise identical.
    const std::int64_t inWaterRounds = model_.InWater;
    const std::int64_t onDeckRounds = model_.OnDeck;
    long double en = model_.En;
    long double m = model_.M;
    double t = model_.T;
    std::int64_t interval = model_.Interval;
    std::int64_t total = model_.Total;
    std::uint64_t block = model_.Block;
    std::int64_t phaseCounter = model_.PhaseCounter;
    bool inWater = model_.PhaseInWater;
    std::int64_t saved = model_.Saved;
    const long double energyOfStep = k.S + e[0];
    // PR logic recorders add e1+e3+e4+e6 for each in-water round; the other logic recorders add
    // e3+e6.
    const long double inWaterEnergy = type_ == TesselLogicPRNr ? e[1] + e[3] + e[4] + e[6] : e[3] + e[6];
    const long double phaseStartEnergy = e[4] + e[7];
    const long double e3 = e[3];
    const long double e7 = e[7];
    const long double b0 = b[0];
    const long double b1 = b[1];
    const long double step = k.Step;
    const std::int64_t count = row.Count;
    // Once the battery-out or period event has been recorded, that threshold no longer stops the
    // fast rounds.
    const bool watchBattery = !est_.BatteryOut;
    const bool watchPeriod = !out_.PeriodReached;
    const double start = set_.StartTime.value;
    const double periodDays = seq_.Nms.Options.EstimatedPeriodDays;
    std::uint64_t rounds = 0;
    // The last two period starts of the logic recorders, and the phase
    // their periods start in.
    TPeriodMark before;
    TPeriodMark last;
    int marks = 0;
    const bool periodStartInWater = inWater;

    while (true) {
        ++interval;
        ++total;
        ++block;
        t = static_cast<double>(t + step);
        if (kind == Vostrel) {
            en += energyOfStep;
            m += b0;
            // Vostrel adds e3 on every 42nd round and then restarts the block count.
            if (block == 42) {
                en += e3;
                block = 0;
            }
        } else {
            en += energyOfStep;
            // A logic phase starts when the phase counter is 0; that round adds b1 memory and the
            // phase-start energy.
            if (phaseCounter == 0) {
                m += b1;
                en += phaseStartEnergy;
            }
            ++phaseCounter;
            if (inWater) {
                m += b0;
                en += inWaterEnergy;
                ++saved;
                // After inWaterRounds rounds the phase ends. The recorder switches to on deck only
                // if on-deck rounds exist, otherwise it stays in water. The on-deck branch mirrors
                // this.
                if (phaseCounter == inWaterRounds) {
                    phaseCounter = 0;
                    if (onDeckRounds > 0)
                        inWater = false;
                }
            } else {
                en += e7;
                if (phaseCounter == onDeckRounds) {
                    phaseCounter = 0;
                    if (inWaterRounds > 0)
                        inWater = true;
                }
            }
        }
        ++rounds;
        // Stops on the very round that ends the interval or crosses a watched threshold, so Run's
        // checks see the exact values of that round.
        if (interval >= count || (watchBattery && en >= batteryEnergy_) || m >= memoryBytes_
            || (watchPeriod && t - start >= periodDays))
            break;
        // Marks are taken only at the start of a phase matching the one the call began in, so that
        // consecutive marks are one full period apart.
        if (kind != Logic || phaseCounter != 0 || inWater != periodStartInWater)
            continue;
        TPeriodMark now{en, m, t, rounds, saved};
        // Needs two earlier marks: the last period must add exactly what the one before it added,
        // in energy, memory, time, rounds and saved count.
        if (marks >= 2) {
            const long double dEn = now.En - last.En;
            const long double dM = now.M - last.M;
            const double dT = now.T - last.T;
            const std::uint64_t dRounds = now.Rounds - last.Rounds;
            const std::int64_t dSaved = now.Saved - last.Saved;
            if (dEn == last.En - before.En && dM == last.M - before.M && dT == last.T - before.T
                && dRounds == last.Rounds - before.Rounds && dSaved == last.Saved - before.Saved) {
                // The jump is limited to periods that keep energy, memory and time in their
                // binades and leave at least one round before the interval ends.
                std::int64_t k = std::min({PeriodsInBinade(before.En, en, dEn), PeriodsInBinade(before.M, m, dM),
                                           PeriodsInBinade(before.T, t, dT),
                                           PeriodsBelow(interval, dRounds, count)});
                if (watchBattery)
                    k = std::min(k, PeriodsBelow(en, dEn, batteryEnergy_));
                k = std::min(k, PeriodsBelow(m, dM, memoryBytes_));
                if (watchPeriod)
                    k = std::min(k, PeriodsBelow(t, dT, start + periodDays));
                // Checked as the rounds check them: no limit within a period
                // of the end.
                const long double k1 = static_cast<long double>(k + 1);
                // Rechecks one period past the jump, using the same expressions as the round
                // checks, so that no stop is skipped by the jump.
                if (k > 0
                    && ((watchBattery && en + k1 * dEn >= batteryEnergy_) || m + k1 * dM >= memoryBytes_
                        || (watchPeriod && (t + static_cast<double>(k + 1) * dT) - start >= periodDays)))
                    k = 0;
                if (k > 0) {
                    const auto periods = static_cast<std::uint64_t>(k);
                    en += static_cast<long double>(k) * dEn;
                    m += static_cast<long double>(k) * dM;
                    t += static_cast<double>(k) * dT;
                    interval += static_cast<std::int64_t>(periods * dRounds);
                    total += static_cast<std::int64_t>(periods * dRounds);
                    block += periods * dRounds;
                    rounds += periods * dRounds;
                    saved += k * dSaved;
                    // After a jump the mark list restarts with this point, so two fresh matching
                    // periods are needed before the next jump.
                    now = TPeriodMark{en, m, t, rounds, saved};
                    marks = 0;
                }
            }
        }
        before = last;
        last = now;
        ++marks;
    }
    model_.En = en;
    model_.M = m;
    model_.T = t;
    model_.Interval = interval;
    model_.Total = total;
    model_.Block = block;
    model_.PhaseCounter = phaseCounter;
    model_.PhaseInWater = inWater;
    model_.Saved = saved;
    return rounds;
}

TNmsPrediction TNmsSimulation::Run()
{
    // An unmodelled recorder gets an error box and a prediction marked unsupported that still
    // holds the default estimate.
    if (model_.Kind() == NotModelled) {
        ShowKelvaraMessage(QStringLiteral("This is not supported in battery calculation\rTerminating battery calculation"),
                           QStringLiteral("Batt. calc. Error"), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        out_.Supported = false;
        return out_;
    }

    // A sequence whose cycle stores nothing never fills the memory: stop
    // after a cycle that added nothing instead of walking on for ever.
    long double memoryAtCycleStart = model_.M;
    std::int64_t cycleSeen = cycle_;
    std::uint64_t rounds = 0;
    while (true) {
        const std::size_t r = r_ - 1;
        const TIntervalSummary &row = seq_.Nms.NmsReportRows[r];
        // A nonzero return means the fast path made its rounds and the model's Round must not run
        // as well.
        if (const std::uint64_t fast = FastRounds(row, rows_[r])) {
            rounds += fast;
        } else {
            model_.Round(row, rows_[r].S, rows_[r].Step);
            ++rounds;
        }
        // The model's first-round flag is cleared once any round has been made.
        model_.FirstRound = false;
        // EndOfInterval runs before the checks, so a round that ends an interval records the
        // position and row that come next.
        EndOfInterval(row);
        CheckBatteryOut();
        // Memory full ends the run. The period is still checked on that round, and on RF recorders
        // with battery left, extra transmissions continue on the current row.
        if (CheckMemoryFull()) {
            CheckPeriod();
            if (core_.CurrentLogger.IsRFType() && !est_.BatteryOut) {
                const std::size_t last = r_ - 1;
                ExtraTransmissions(seq_.Nms.NmsReportRows[last], rows_[last]);
            }
            break;
        }
        CheckPeriod();
        if (cycle_ != cycleSeen) {
            // At each new cycle, memory that did not grow since the previous cycle start means it
            // never fills, so the run stops with NeverFull set.
            if (model_.M <= memoryAtCycleStart) {
                out_.NeverFull = true;
                break;
            }
            memoryAtCycleStart = model_.M;
            cycleSeen = cycle_;
        }
    }
    out_.Rounds = rounds;
    Finish();
    return out_;
}

} // namespace

long double NmsReportCapacity()
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    // Hulma recorders with firmware below 9 use a fixed capacity; every other recorder takes its
    // capacity from the type table.
    if (logger.Model == TesselHulmaNr && logger.FirmwareVersion < 9)
        return 14080;
    return RecorderTypes[logger.Model].BatteryCapacity;
}

TNmsPrediction PredictNmsSequence()
{
    // Each call builds a new simulation from the current core and sequence state.
    return TNmsSimulation().Run();
}

} // namespace pelagon
