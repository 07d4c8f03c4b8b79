/*
 * Holds the arithmetic of one replayed measurement round for each recorder kind, for both the
 * estimate and the report readings of TBatteryModel. MakeBatteryConstants turns per-type tables
 * into energy (E) and byte (B) constants. StepEnergy and StepDays give one step's idle energy and
 * length from an interval row. Round chooses the work by the kind looked up from the type and
 * advances time T, energy En, memory M and the counters through Step, BlockCheck and the per-kind
 * helpers. The Secondary counter rises in Step and is reset whenever the second kind is taken; it
 * decides through SecondaryDue when that kind falls due.
 */
#include "sequences/battery_model.h"

#include "core/model/battery_memory.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"

#include <algorithm>

namespace pelagon {

// Multipliers on E1 for the heart filter settings 1 to 10, each 8 divided by a step value: setting
// 4 gives 8/2 = 4. Index 0 is never read, because the setting is clamped to at least 1.
const std::array<long double, 11> HeartFilterFactors{
    0.0L,        8.0L / 1.0L, 8.0L / 1.25L, 8.0L / 1.5L, 8.0L / 2.0L, 8.0L / 3.0L,
    8.0L / 4.0L, 8.0L / 5.0L, 8.0L / 6.0L,  8.0L / 7.0L, 8.0L / 8.0L,
};

// E constants are the profile values divided by 1000, and B is taken as it is. Heart rate types
// scale E1 by the filter factor, with the setting clamped to 1..10: 0 is read as 1, giving 8
// times.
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

// Idle energy of one step: the hourly draw over the interval's seconds, plus PerIntervalSum per
// unit of IntervalSum. Example: 1800 seconds at PerHour 0.2 gives 0.1 before the second term.
long double StepEnergy(const TBatteryConstants &c, const TIntervalSummary &row)
{
    return c.PerHour * row.IntervalSeconds / 3600 + c.PerIntervalSum * row.IntervalSum;
}

// 3600 seconds give 1/24 of a day.
long double StepDays(const TIntervalSummary &row)
{
    return row.IntervalSeconds / 86400.0L;
}

// True only when a nonzero SecondaryCount is met exactly, and then the counter goes back to 0. A
// count of 0 never matches.
bool NthSecondary(const TIntervalSummary &row, std::uint64_t &counter)
{
    if (row.SecondaryCount == 0 || counter != row.SecondaryCount)
        return false;
    counter = 0;
    return true;
}

// Primary 0 makes every round due without touching the counter, so callers reset it. Primary 1 or
// 2 is due when the count is met, and any other value never is.
bool SecondaryDue(const TIntervalSummary &row, std::uint64_t &counter)
{
    return row.Primary == 0 || ((row.Primary == 1 || row.Primary == 2) && NthSecondary(row, counter));
}

namespace {

using enum TRoundKind;

// clang-format off
constexpr TypeTable<TRoundKind> RoundKinds = PerType<TRoundKind>({
    /*  0 */ TwoInterval,     /*  1 */ TwoInterval,     /*  2 */ TwoSensor,       /*  3 */ TwoSensor,
    /*  4 */ TwoSensor,       /*  5 */ TwoSensor,       /*  6 */ Ctd,             /*  7 */ Gps,
    /*  8 */ TwoInterval,     /*  9 */ Logic,           /* 10 */ Logic,           /* 11 */ SecondarySensor,
    /* 12 */ SecondarySensor, /* 13 */ Sonic,           /* 14 */ Logic,           /* 15 */ TwoSensor,
    /* 16 */ TwoSensor,       /* 17 */ SecondarySensor, /* 18 */ SecondarySensor, /* 19 */ SecondarySensor,
    /* 20 */ SecondarySensor, /* 21 */ Sonic,           /* 22 */ TwoSensor,       /* 23 */ HeartRate,
    /* 24 */ RfTransmitter,   /* 25 */ VostrelCtd,      /* 26 */ HeartRate,       /* 27 */ RfTransmitter,
    /* 28 */ NotModelled,     /* 29 */ HeartRate,       /* 30 */ TwoInterval,     /* 31 */ Vostrel,
    /* 32 */ Vostrel,         /* 33 */ AcousticTransmitter, /* 34 */ TwoSensor,   /* 35 */ TwoInterval,
});
// clang-format on

// Recorders whose sequence starts again after every interval.
constexpr TypeTable<bool> WrapEveryInterval = UsbTypes;

} // namespace

// Called with the 1-based place just moved to. USB types wrap after every interval and classic
// Vostrel types after two places; the rest wrap after 14.
bool CycleStartsAt(TLoggerType type, std::size_t position)
{
    // The acoustic transmitter has no rule of its own; it runs its sequence
    // like the Tessel line so the position stays within the 14 entries.
    return WrapEveryInterval[type] || (ClassicVostrelTypes[type] && position == 3) || position == 15;
}

// An OnDeckPercent below 100 gives phases of InWater then OnDeck report logic steps, starting in
// water: 30 gives 70 then 30. At 100 or more the recorder stays on deck. Bursts are scheduled only
// together with fixes.
TBatteryModel::TBatteryModel(const TBatteryModelSetup &setup)
    : setup_(setup), kind_(RoundKinds[setup.Type]), estimate_(setup.Reading == TBatteryReading::Estimate)
{
    OnDeck = setup.OnDeckPercent;
    if (OnDeck < 100) {
        InWater = 100 - OnDeck;
        PhaseInWater = true;
    } else {
        InWater = 0;
        PhaseInWater = false;
    }
    FixesScheduled = setup.GpsScheduled > 0;
    BurstsScheduled = FixesScheduled && setup.SiScheduled > 0;
}

// Secondary is advanced only for rounds that may bring the second kind. T takes the sum and is
// rounded to double.
void TBatteryModel::Step(long double stepDays, bool withSecondary)
{
    ++Interval;
    ++Total;
    ++Block;
    if (withSecondary)
        ++Secondary;
    T = static_cast<double>(T + stepDays);
}

bool TBatteryModel::SecondaryDue(const TIntervalSummary &row)
{
    return pelagon::SecondaryDue(row, Secondary);
}

// Adds the closing energy and restarts the count only when Block equals size exactly.
void TBatteryModel::BlockCheck(std::uint64_t size, long double energy)
{
    if (Block == size) {
        En += energy;
        Block = 0;
    }
}

// One measurement of each kind, charged with E0 and E3 only. Secondary is reset because the second
// kind has just been taken.
void TBatteryModel::Both(long double s)
{
    const auto &e = setup_.Constants.E;
    const auto &b = setup_.Constants.B;
    ++PrimaryCount;
    ++SecondaryCount;
    PrimaryBytes += b[0];
    SecondaryBytes += b[1];
    En += s + e[0] + e[3];
    M += b[0] + b[1];
    Secondary = 0;
}

void TBatteryModel::FirstKindAlone(long double s)
{
    ++PrimaryCount;
    PrimaryBytes += setup_.Constants.B[0];
    En += s + setup_.Constants.E[0] + setup_.Constants.E[3];
    M += setup_.Constants.B[0];
}

// E3 is charged on every second primary measurement, when PrimaryCount is even.
void TBatteryModel::PulsedPrimary(long double s, long double stepDays)
{
    Step(stepDays, true);
    ++PrimaryCount;
    M += setup_.Constants.B[0];
    En += s + setup_.Constants.E[0];
    if (PrimaryCount % 2 == 0)
        En += setup_.Constants.E[3];
}

// Closes the interval once Interval reaches the row's Count, so Count 0 closes after any round. It
// adds E6 and resets both interval counters.
bool TBatteryModel::EndInterval(const TIntervalSummary &row)
{
    if (Interval < std::int64_t(row.Count))
        return false;
    En += setup_.Constants.E[6];
    Interval = 0;
    Secondary = 0;
    return true;
}

// The first kind carries the block energy E6 as well; the second kind uses E1, E4 and E7 and B1.
void TBatteryModel::GpsKind(bool first, long double s)
{
    const auto &e = setup_.Constants.E;
    const auto &b = setup_.Constants.B;
    if (first) {
        En += s + e[0] + e[3] + e[6];
        M += b[0];
        ++PrimaryCount;
        PrimaryBytes += b[0];
    } else {
        En += s + e[1] + e[4] + e[7];
        M += b[1];
        ++SecondaryCount;
        SecondaryBytes += b[1];
    }
}

// TesselSonicNr makes four recordings and other types one, each stopping once M has reached
// MemoryBytes. A recording stores the second kind's bytes plus one.
void TBatteryModel::SonicRecordings()
{
    const auto &e = setup_.Constants.E;
    const auto &b = setup_.Constants.B;
    const int count = setup_.Type == TesselSonicNr ? 4 : 1;
    for (int i = 0; i < count; ++i) {
        if (M >= setup_.MemoryBytes)
            return;
        En += e[1] + e[4] + e[7];
        M += b[1] + 1;
        ++Recordings;
        SecondaryBytes += b[1];
    }
}

// Runs only while fixes are scheduled, and none follow after GpsScheduled fixes. Each fix restarts
// the block, stores B2 bytes and adds 19 to Total. While bursts are scheduled, each fix also
// brings SiCount first-kind measurements and SiSeconds of time.
void TBatteryModel::ReportGpsFix()
{
    if (!FixesScheduled)
        return;
    const auto &e = setup_.Constants.E;
    const auto &b = setup_.Constants.B;
    Block = 0;
    if (++Fixes >= setup_.GpsScheduled)
        FixesScheduled = false;
    M += b[2];
    Total += 19;
    En += e[2] + e[5] + e[6];
    if (!BurstsScheduled)
        return;
    if (++Bursts >= setup_.SiScheduled)
        BurstsScheduled = false;
    En += setup_.SiCount * (e[0] + e[6]);
    T = static_cast<double>(T + setup_.SiSeconds / 86400.0L);
    M += setup_.SiCount * b[0];
    Total += setup_.SiCount;
    PrimaryCount += setup_.SiCount;
}

void TBatteryModel::GpsRound(const TIntervalSummary &row, long double s, long double stepDays)
{
    const auto &e = setup_.Constants.E;
    const auto &b = setup_.Constants.B;
    if (estimate_) {
        // The estimate counts the fixes stored before from the start, and
        // reads Primary as 0 both kinds, 1 the first, 2 the second.
        if (FirstRound) {
            GpsCount = setup_.GpsFixes;
            // Example: 10 fixes and 1 extra give 363 bytes.
            GpsBytes = 36.0L * setup_.GpsFixes + 3.0L * setup_.GpsExtra;
            M += GpsBytes;
            En += setup_.GpsFixes * (s + e[2] + e[5] + e[6]);
        }
        // Both kinds on every step. The step leaves Secondary alone, since no count is waited on.
        if (row.Primary == 0) {
            Step(stepDays, false);
            Secondary = 0;
            En += s + e[0] + e[1] + e[3] + e[4] + e[6];
            M += b[0] + b[1];
            ++PrimaryCount;
            ++SecondaryCount;
            PrimaryBytes += b[0];
            SecondaryBytes += b[1];
        } else if (row.Primary == 1 || row.Primary == 2) {
            // The leading kind, and the other one when its count is reached
            // (0 + E is E to the bit: the same sums as written out).
            const bool first = row.Primary == 1;
            Step(stepDays, true);
            GpsKind(first, s);
            // Step has just advanced Secondary, so a SecondaryCount of 3 brings the other kind
            // every third round. Passing 0 keeps its step energy from being charged twice.
            if (Secondary == row.SecondaryCount) {
                Secondary = 0;
                GpsKind(!first, 0);
                ++Total;
            }
        }
        return;
    }
    // The report reads Primary as 0 the first kind, 1 the second, and takes
    // the scheduled fixes with the second kind.
    Step(stepDays, true);
    if (row.Primary == 0 || row.Primary == 1) {
        const bool first = row.Primary == 0;
        GpsKind(first, s);
        if (!first)
            ReportGpsFix();
        if (Secondary == row.SecondaryCount) {
            Secondary = 0;
            GpsKind(!first, 0);
            ++Total;
            if (first)
                ReportGpsFix();
        }
    }
}

void TBatteryModel::LogicRound(long double s, long double stepDays)
{
    const auto &e = setup_.Constants.E;
    const auto &b = setup_.Constants.B;
    Step(stepDays, false);
    if (estimate_) {
        // The estimate counts the sampling steps up to the level samples
        // left; their codes and samples are added once, at the end.
        En += s;
        if (Total >= setup_.LogicLimit)
            LogicLimitReached = true;
        return;
    }
    // The report walks the phases in water and on deck: a level sample at
    // the start of each phase, a code with each step in water.
    En += s + e[0];
    // A counter of 0 marks the start of a phase, which stores a level sample.
    if (PhaseCounter == 0) {
        M += b[1];
        En += e[4] + e[7];
    }
    ++PhaseCounter;
    if (PhaseInWater) {
        M += b[0];
        En += setup_.Type == TesselLogicPRNr ? e[1] + e[3] + e[4] + e[6] : e[3] + e[6];
        ++Saved;
        // OnDeck 0 keeps the recorder in water, restarting the phase and its level sample every
        // InWater steps.
        if (PhaseCounter == InWater) {
            PhaseCounter = 0;
            if (OnDeck > 0)
                PhaseInWater = false;
        }
    } else {
        En += e[7];
        // Likewise, InWater 0 keeps the recorder on deck, with a level sample every OnDeck steps.
        if (PhaseCounter == OnDeck) {
            PhaseCounter = 0;
            if (InWater > 0)
                PhaseInWater = true;
        }
    }
}

// One round for the row: one or two steps of time and counters, plus each kind's energy and
// memory. The replay calls EndInterval after it.
void TBatteryModel::Round(const TIntervalSummary &row, long double s, long double stepDays)
{
    const auto &e = setup_.Constants.E;
    const auto &b = setup_.Constants.B;
    const std::uint64_t blockSize = setup_.BlockSize;
    switch (kind_) {
    case TwoInterval: {
        const bool orvi = setup_.Type == VostrelOrviNr;
        Step(stepDays, false);
        En += s + e[0];
        // Orvi without high resolution takes two steps per round. With high resolution it stores 2
        // bytes and adds seven E0.
        if (orvi && !setup_.HighRes) {
            Step(stepDays, false);
            En += s + e[0];
        }
        if (orvi && setup_.HighRes) {
            M += 2;
            En += 7 * e[0];
        } else {
            M += b[0];
        }
        En += e[3];
        BlockCheck(blockSize, e[6]);
        break;
    }

    case TwoSensor:
        Step(stepDays, true);
        // Suffix variants take two steps and count both measurements toward one kind (suffix 1 the
        // first, otherwise the second), storing B0 + B1.
        if (setup_.Suffix > 0) {
            if (setup_.Suffix == 1) {
                PrimaryCount += 2;
                PrimaryBytes += 2 * b[0];
            } else {
                SecondaryCount += 2;
                SecondaryBytes += 2 * b[1];
            }
            Step(stepDays, false);
            En += 2 * s + e[0] + e[1] + e[3];
            M += b[0] + b[1];
        } else if (FirstRound) {
            Both(s);
        } else if (row.Primary == 0 && setup_.DepthBurst && row.DB10) {
            PrimaryCount += 10;
            SecondaryCount += 10;
            PrimaryBytes += 10 * b[0];
            SecondaryBytes += 10 * b[1];
            En += 10 * (s + e[0] + e[3]);
            M += 10 * (b[0] + b[1]);
            Secondary = 0;
        } else if (SecondaryDue(row)) {
            Both(s);
        } else {
            // Nothing due: a second step and two measurements of the leading kind. Primary 0 never
            // reaches this branch, because SecondaryDue is then always true.
            Step(stepDays, true);
            if (row.Primary == 1) {
                PrimaryCount += 2;
                PrimaryBytes += 2 * b[0];
                En += 2 * s + 2 * e[0] + e[3];
                M += 2 * b[0];
            } else if (row.Primary == 2) {
                SecondaryCount += 2;
                SecondaryBytes += 2 * b[1];
                En += 2 * s + 2 * e[1] + e[4];
                M += 2 * b[1];
            }
        }
        BlockCheck(blockSize, e[6]);
        break;

    case VostrelCtd:
        if (!estimate_) {
            // The report closes a block of 25 (32 for the -T variant) with E3.
            Step(stepDays, false);
            En += s + e[0];
            M += setup_.Suffix == 4 ? b[1] : b[0];
            BlockCheck(setup_.TVariant ? 32 : 25, e[3]);
            break;
        }
        [[fallthrough]];
    case Ctd:
        Step(stepDays, false);
        En += s + e[0] + e[3];
        // The salinity variants store the second kind's bytes; the estimate
        // takes both suffixes 3 and 4 for one, the report only 3.
        M += (estimate_ ? setup_.Suffix >= 3 : setup_.Suffix == 3) ? b[1] : b[0];
        BlockCheck(blockSize, e[6]);
        break;

    case Vostrel:
        Step(stepDays, false);
        M += b[0];
        if (estimate_) {
            En += s + e[0] + e[3];
            BlockCheck(blockSize, e[6]);
        } else {
            // The report closes a block of 42 with E3.
            En += s + e[0];
            BlockCheck(42, e[3]);
        }
        break;

    case Gps:
        GpsRound(row, s, stepDays);
        break;

    case Logic:
        LogicRound(s, stepDays);
        break;

    case SecondarySensor:
        Step(stepDays, true);
        if (SecondaryDue(row)) {
            Secondary = 0;
            En += s + e[0] + e[1] + e[3] + e[4];
            M += b[0] + b[1];
            ++PrimaryCount;
            ++SecondaryCount;
            PrimaryBytes += b[0];
            SecondaryBytes += b[1];
        } else if (row.Primary == 1) {
            FirstKindAlone(s);
        } else if (row.Primary == 2) {
            ++SecondaryCount;
            SecondaryBytes += b[1];
            En += s + e[1] + e[4];
            M += b[1];
        }
        BlockCheck(blockSize, e[6]);
        break;

    case Sonic:
        Step(stepDays, true);
        if (SecondaryDue(row)) {
            ++PrimaryCount;
            PrimaryBytes += b[0];
            ++SecondaryCount;
            Secondary = 0;
            En += s + e[0] + e[3];
            // The report stores the second kind's bytes with the pair too.
            M += estimate_ ? b[0] : b[0] + b[1];
            SonicRecordings();
        } else if (row.Primary == 1) {
            FirstKindAlone(s);
        } else if (row.Primary == 2) {
            ++SecondaryCount;
            SonicRecordings();
        }
        BlockCheck(blockSize, e[6]);
        break;

    case HeartRate:
        PulsedPrimary(s, stepDays);
        if (SecondaryDue(row)) {
            // Both count the heartbeat measurement. The estimate blinks
            // before it saves the buffer and sends only from a radio
            // recorder; the report blinks last and sends on the radio flag or
            // from the radio type.
            ++SecondaryCount;
            Secondary = 0;
            En += e[1] + e[7] + e[4];
            if (estimate_ && row.Dbl)
                En += BlinkEnergy;
            if (row.Dsb) {
                En += e[5];
                M += b[2];
            }
            if (estimate_ ? row.Drf && setup_.RadioRecorder : row.Drf || setup_.Type == TesselHeartRFnr)
                En += e[2];
            if (!estimate_ && row.Dbl)
                En += BlinkEnergy;
        }
        break;

    case RfTransmitter:
        PulsedPrimary(s, stepDays);
        // PrimaryBytes follows all memory used.
        PrimaryBytes = M;
        if (SecondaryDue(row)) {
            Secondary = 0;
            En += e[2];
            if (row.Dbl)
                En += BlinkEnergy;
        }
        break;

    case AcousticTransmitter:
        Step(stepDays, false);
        // Secondary is reset each round, since this kind never waits on a count.
        Secondary = 0;
        ++PrimaryCount;
        M += b[0];
        En += s + e[0] + e[1] + e[3] + e[4] + e[5];
        // The estimate blinks before the block is closed, the report after.
        if (estimate_ && row.Dbl)
            En += BlinkEnergy;
        BlockCheck(blockSize, e[6]);
        if (!estimate_ && row.Dbl)
            En += BlinkEnergy;
        break;

    case NotModelled:
        break;
    }
}

} // namespace pelagon
