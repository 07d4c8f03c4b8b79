#include "sequences/report/nms_battery_report.h"

#include "core/images/image_errors.h"
#include "core/model/battery_memory.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/results/measurement_settings_report.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/util/application_title.h"
#include "core/util/base_name.h"
#include "core/util/text_format.h"
#include "platform/app_paths.h"
#include "platform/file_writer.h"
#include "platform/utf8_text.h"
#include "sequences/battery_estimate.h"
#include "sequences/image/new_settings_image.h"
#include "sequences/sequence_state.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelagon {

namespace {

// Energy of a blink with each measurement or transmission.
constexpr long double BlinkEnergy = 0.152L;
const QString DashedLine = QStringLiteral("\t----------------------------------------------------");

enum class TNmsRound {
    TwoInterval,    // 0, 1, 8, 30, 35
    Ctd,            // 6
    Gps,            // 7
    Logic,          // 9, 10, 14
    Secondary,      // 11, 12, 17..20
    Sonic,          // 13, 21
    HeartRate,      // 23, 26, 29
    RfTransmitter,  // 24, 27
    VostrelCtd,     // 25
    Vostrel,        // 31, 32
    Acoustic,       // 33
    TwoSensor,      // 2..5, 15, 16, 22, 34
    NotSupported,   // 28
};

using enum TNmsRound;

// clang-format off
constexpr TypeTable<TNmsRound> NmsRounds = PerType<TNmsRound>({
    /*  0 */ TwoInterval,   /*  1 */ TwoInterval,   /*  2 */ TwoSensor,     /*  3 */ TwoSensor,
    /*  4 */ TwoSensor,     /*  5 */ TwoSensor,     /*  6 */ Ctd,           /*  7 */ Gps,
    /*  8 */ TwoInterval,   /*  9 */ Logic,         /* 10 */ Logic,         /* 11 */ Secondary,
    /* 12 */ Secondary,     /* 13 */ Sonic,         /* 14 */ Logic,         /* 15 */ TwoSensor,
    /* 16 */ TwoSensor,     /* 17 */ Secondary,     /* 18 */ Secondary,     /* 19 */ Secondary,
    /* 20 */ Secondary,     /* 21 */ Sonic,         /* 22 */ TwoSensor,     /* 23 */ HeartRate,
    /* 24 */ RfTransmitter, /* 25 */ VostrelCtd,    /* 26 */ HeartRate,     /* 27 */ RfTransmitter,
    /* 28 */ NotSupported,  /* 29 */ HeartRate,     /* 30 */ TwoInterval,   /* 31 */ Vostrel,
    /* 32 */ Vostrel,       /* 33 */ Acoustic,      /* 34 */ TwoSensor,     /* 35 */ TwoInterval,
});
// clang-format on

// Recorders whose sequence starts again after every interval.
constexpr TypeTable<bool> WrapEveryInterval = UsbTypes;
// Recorders whose cycle tables get a header before each cycle of 14 intervals.
constexpr TypeTable<bool> FourteenLineCycleTypes = TypeUnion(TesselLineTypes, TypeSet("25, 31"));
constexpr TypeTable<bool> TemperaturePrimaryTypes = TypeSet("2-5, 15, 16, 23, 26, 29");
constexpr TypeTable<bool> DepthSecondaryTypes = TypeSet("2-5, 15, 16");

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
    long double En = 0;
    long double M = 0;
    double T = 0;
    std::uint64_t Rounds = 0;
    std::int64_t Saved = 0;
};

constexpr std::int64_t NoPeriodLimit = std::int64_t{1} << 50;

// Periods of d that x can take with room for one more below limit.
std::int64_t PeriodsBelow(long double x, long double d, long double limit)
{
    if (!(d > 0))
        return NoPeriodLimit;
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
    if (!(before > 0) || std::ilogb(before) != std::ilogb(x))
        return 0;
    return PeriodsBelow(x, d, std::ldexp(1.0L, std::ilogb(x) + 1));
}

template <class Int>
Int Clamped(std::int64_t value)
{
    return static_cast<Int>(std::clamp<std::int64_t>(value, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max()));
}

class TNmsSimulation {
public:
    TNmsSimulation();
    TNmsPrediction Run();

private:
    struct TRowConstants {
        long double S = 0;
        long double Step = 0; // days
    };

    void Round(const TIntervalSummary &row, const TRowConstants &k);
    void Step(const TRowConstants &k, bool withSecondary);
    // A primary measurement of the heart-rate and transmitter rounds; every
    // second one adds E3 as well.
    void PulsedPrimary(const TRowConstants &k);
    bool NthSecondary(const TIntervalSummary &row);
    bool SecondaryDue(const TIntervalSummary &row);
    void BlockCheck(std::uint64_t size, long double energy);
    void Both(const TRowConstants &k);
    void AddNmsGpsFix();
    void AddNmsSonicRecording();
    void AddNmsSonicRecordings();
    void EndOfInterval(const TIntervalSummary &row);
    void CheckBatteryOut();
    bool CheckMemoryFull();
    void CheckPeriod();
    // Rounds of the long-running kinds with the running values held in
    // locals; stops after the first round that ends an interval or may
    // trigger a record. Returns the rounds made (0: the kind has no fast form).
    std::uint64_t FastRounds(const TIntervalSummary &row, const TRowConstants &k);
    void ExtraTransmissions(const TIntervalSummary &row, const TRowConstants &k);
    void Finish();

    CoreState &core_;
    SequenceState &seq_;
    const TCD_SET &set_;
    const TLoggerType type_;
    const TNmsRound kind_;
    TNmsPrediction out_;
    TNmsEstimate &est_;

    std::array<long double, 8> e_{};
    std::array<long double, 3> b_{};
    std::array<TRowConstants, 7> rows_{};
    long double capacity_ = 0;
    long double memoryBytes_ = 0;
    long double batteryEnergy_ = 0;
    std::uint64_t blockSize_ = 0;
    std::uint8_t suffix_ = 0;
    bool highRes_ = false;
    bool depthBurst_ = false;

    double t_ = 0;
    long double en_ = 0;
    long double m_ = 0;
    std::int64_t cycle_ = 1;
    std::size_t p_ = 1;
    std::size_t r_ = 1;
    std::int64_t interval_ = 0;
    std::int64_t total_ = 0;
    std::uint64_t block_ = 0;
    std::uint64_t secondary_ = 0;
    std::int64_t primaryCount_ = 0;
    std::int64_t secondaryCount_ = 0;
    std::int64_t saved_ = 0;
    std::int64_t recordings_ = 0;
    std::int64_t analyses_ = 0;
    bool firstRound_ = true;
    // Logic recorders: share of the time on deck and in water, in rounds.
    std::int64_t onDeck_ = 0;
    std::int64_t inWater_ = 0;
    bool phaseInWater_ = true;
    std::int64_t phaseCounter_ = 0;
    // GPS recorder.
    bool fixesScheduled_ = false;
    bool burstsScheduled_ = false;
    std::int64_t fixes_ = 0;
    std::int64_t bursts_ = 0;
    std::int64_t lineCount_ = 0;
};

TNmsSimulation::TNmsSimulation()
    : core_(Core()),
      seq_(Sequences()),
      set_(core_.CDSet),
      type_(core_.CurrentLogger.Model),
      kind_(NmsRounds[type_]),
      est_(out_.Estimate)
{
    const TBatteryConstants constants =
        MakeBatteryConstants(type_, core_.OldImageMagnetic, seq_.Nms.Options.HeartFilter);
    e_ = constants.E;
    b_ = constants.B;
    for (std::size_t k = 0; k < 7; ++k) {
        const TIntervalSummary &r = seq_.Nms.NmsReportRows[k];
        rows_[k].S = StepEnergy(constants, r);
        rows_[k].Step = StepDays(r);
    }

    capacity_ = NmsReportCapacity();
    memoryBytes_ = set_.MemoryBytes;
    batteryEnergy_ = set_.BatteryEnergy;
    blockSize_ = set_.StartValue;
    suffix_ = set_.VariantMode;
    highRes_ = seq_.HighResType;
    depthBurst_ = type_ == TesselZervaNr && core_.CurrentLogger.FirmwareVersion >= 14;

    t_ = set_.StartTime.value;
    const std::uint8_t first = seq_.Nms.NmsReportSequence[0];
    r_ = first >= 1 && first <= 7 ? first : 1;

    onDeck_ = set_.TimeOnDeckPercent;
    if (onDeck_ < 100) {
        inWater_ = 100 - onDeck_;
        phaseInWater_ = true;
    } else {
        inWater_ = 0;
        phaseInWater_ = false;
    }
    fixesScheduled_ = set_.GpsScheduled > 0;
    burstsScheduled_ = fixesScheduled_ && set_.SiScheduled > 0;

    est_.BatteryOutTime = set_.StartTime;
    est_.MemoryFullTime = set_.StartTime;
    est_.MemoryFullEnergyLeft = batteryEnergy_;
    est_.BatteryOutMemoryLeft = set_.MemoryBytes;
    est_.BatteryOutSequencePos = est_.MemoryFullSequencePos = 1;
    est_.BatteryOutRow = est_.MemoryFullRow = static_cast<std::uint8_t>(r_);
    est_.BatteryOutCycle = est_.MemoryFullCycle = 1;
}

void TNmsSimulation::Step(const TRowConstants &k, bool withSecondary)
{
    ++interval_;
    ++total_;
    ++block_;
    if (withSecondary)
        ++secondary_;
    t_ = static_cast<double>(t_ + k.Step);
}

void TNmsSimulation::PulsedPrimary(const TRowConstants &k)
{
    Step(k, true);
    ++primaryCount_;
    m_ += b_[0];
    en_ += k.S + e_[0];
    if (primaryCount_ % 2 == 0)
        en_ += e_[3];
}

bool TNmsSimulation::NthSecondary(const TIntervalSummary &row)
{
    return pelagon::NthSecondary(row, secondary_);
}

bool TNmsSimulation::SecondaryDue(const TIntervalSummary &row)
{
    return pelagon::SecondaryDue(row, secondary_);
}

void TNmsSimulation::BlockCheck(std::uint64_t size, long double energy)
{
    if (block_ == size) {
        en_ += energy;
        block_ = 0;
    }
}

void TNmsSimulation::Both(const TRowConstants &k)
{
    ++primaryCount_;
    ++secondaryCount_;
    en_ += k.S + e_[0] + e_[3];
    m_ += b_[0] + b_[1];
    secondary_ = 0;
}

void TNmsSimulation::AddNmsGpsFix()
{
    if (!fixesScheduled_)
        return;
    block_ = 0;
    if (++fixes_ >= set_.GpsScheduled)
        fixesScheduled_ = false;
    m_ += b_[2];
    total_ += 19;
    en_ += e_[2] + e_[5] + e_[6];
    if (!burstsScheduled_)
        return;
    if (++bursts_ >= set_.SiScheduled)
        burstsScheduled_ = false;
    en_ += set_.SiCount * (e_[0] + e_[6]);
    t_ = static_cast<double>(t_ + set_.SiSeconds / 86400.0L);
    m_ += set_.SiCount * b_[0];
    total_ += set_.SiCount;
    primaryCount_ += set_.SiCount;
}

void TNmsSimulation::AddNmsSonicRecording()
{
    if (m_ >= memoryBytes_)
        return;
    en_ += e_[1] + e_[4] + e_[7];
    m_ += b_[1] + 1;
    ++recordings_;
}

void TNmsSimulation::AddNmsSonicRecordings()
{
    const int count = type_ == TesselSonicNr ? 4 : 1;
    for (int i = 0; i < count; ++i)
        AddNmsSonicRecording();
}

void TNmsSimulation::Round(const TIntervalSummary &row, const TRowConstants &k)
{
    const auto &e = e_;
    const auto &b = b_;
    const long double s = k.S;
    switch (kind_) {
    case TwoInterval:
        Step(k, false);
        en_ += s + e[0];
        if (type_ == VostrelOrviNr && !highRes_) {
            Step(k, false);
            en_ += s + e[0];
        }
        if (type_ == VostrelOrviNr && highRes_) {
            m_ += 2;
            en_ += 7 * e[0];
        } else {
            m_ += b[0];
        }
        en_ += e[3];
        BlockCheck(blockSize_, e[6]);
        break;

    case Ctd:
        Step(k, false);
        en_ += s + e[0] + e[3];
        m_ += suffix_ == 3 ? b[1] : b[0];
        BlockCheck(blockSize_, e[6]);
        break;

    case Gps:
        Step(k, true);
        if (row.Primary == 0) {
            en_ += s + e[0] + e[3] + e[6];
            m_ += b[0];
            ++primaryCount_;
            if (secondary_ == row.SecondaryCount) {
                secondary_ = 0;
                en_ += e[1] + e[4] + e[7];
                m_ += b[1];
                ++total_;
                ++secondaryCount_;
                AddNmsGpsFix();
            }
        } else if (row.Primary == 1) {
            en_ += s + e[1] + e[4] + e[7];
            m_ += b[1];
            ++secondaryCount_;
            AddNmsGpsFix();
            if (secondary_ == row.SecondaryCount) {
                secondary_ = 0;
                en_ += e[0] + e[3] + e[6];
                m_ += b[0];
                ++total_;
                ++primaryCount_;
            }
        }
        break;

    case Logic:
        Step(k, false);
        en_ += s + e[0];
        if (phaseCounter_ == 0) {
            m_ += b[1];
            en_ += e[4] + e[7];
        }
        ++phaseCounter_;
        if (phaseInWater_) {
            m_ += b[0];
            en_ += type_ == TesselLogicPRNr ? e[1] + e[3] + e[4] + e[6] : e[3] + e[6];
            ++saved_;
            if (phaseCounter_ == inWater_) {
                phaseCounter_ = 0;
                if (onDeck_ > 0)
                    phaseInWater_ = false;
            }
        } else {
            en_ += e[7];
            if (phaseCounter_ == onDeck_) {
                phaseCounter_ = 0;
                if (inWater_ > 0)
                    phaseInWater_ = true;
            }
        }
        break;

    case Secondary:
        Step(k, true);
        if (SecondaryDue(row)) {
            secondary_ = 0;
            en_ += s + e[0] + e[1] + e[3] + e[4];
            m_ += b[0] + b[1];
            ++primaryCount_;
            ++secondaryCount_;
        } else if (row.Primary == 1) {
            ++primaryCount_;
            en_ += s + e[0] + e[3];
            m_ += b[0];
        } else if (row.Primary == 2) {
            ++secondaryCount_;
            en_ += s + e[1] + e[4];
            m_ += b[1];
        }
        BlockCheck(blockSize_, e[6]);
        break;

    case Sonic:
        Step(k, true);
        if (SecondaryDue(row)) {
            Both(k);
            AddNmsSonicRecordings();
        } else if (row.Primary == 1) {
            ++primaryCount_;
            en_ += s + e[0] + e[3];
            m_ += b[0];
        } else if (row.Primary == 2) {
            ++secondaryCount_;
            AddNmsSonicRecordings();
        }
        BlockCheck(blockSize_, e[6]);
        break;

    case HeartRate:
        PulsedPrimary(k);
        if (SecondaryDue(row)) {
            ++secondaryCount_;
            secondary_ = 0;
            en_ += e[1] + e[7] + e[4];
            if (row.Dsb) {
                en_ += e[5];
                m_ += b[2];
            }
            if (row.Drf || type_ == TesselHeartRFnr)
                en_ += e[2];
            if (row.Dbl)
                en_ += BlinkEnergy;
        }
        break;

    case RfTransmitter:
        PulsedPrimary(k);
        if (SecondaryDue(row)) {
            secondary_ = 0;
            en_ += e[2];
            if (row.Dbl)
                en_ += BlinkEnergy;
        }
        break;

    case VostrelCtd:
        Step(k, false);
        en_ += s + e[0];
        m_ += suffix_ == 4 ? b[1] : b[0];
        BlockCheck(core_.CurrentLogger.IsTVariant() ? 32 : 25, e[3]);
        break;

    case Vostrel:
        Step(k, false);
        en_ += s + e[0];
        m_ += b[0];
        BlockCheck(42, e[3]);
        break;

    case Acoustic:
        Step(k, false);
        secondary_ = 0;
        ++primaryCount_;
        m_ += b[0];
        en_ += s + e[0] + e[1] + e[3] + e[4] + e[5];
        BlockCheck(blockSize_, e[6]);
        if (row.Dbl)
            en_ += BlinkEnergy;
        break;

    case TwoSensor:
        Step(k, true);
        if (suffix_ > 0) {
            if (suffix_ == 1)
                primaryCount_ += 2;
            else
                secondaryCount_ += 2;
            Step(k, false);
            en_ += 2 * s + e[0] + e[1] + e[3];
            m_ += b[0] + b[1];
        } else if (firstRound_) {
            Both(k);
        } else if (row.Primary == 0) {
            if (depthBurst_ && row.DB10) {
                primaryCount_ += 10;
                secondaryCount_ += 10;
                en_ += 10 * (s + e[0] + e[3]);
                m_ += 10 * (b[0] + b[1]);
                secondary_ = 0;
            } else {
                Both(k);
            }
        } else if ((row.Primary == 1 || row.Primary == 2) && NthSecondary(row)) {
            Both(k);
        } else {
            Step(k, true);
            if (row.Primary == 1) {
                primaryCount_ += 2;
                en_ += 2 * s + 2 * e[0] + e[3];
                m_ += 2 * b[0];
            } else if (row.Primary == 2) {
                secondaryCount_ += 2;
                en_ += 2 * s + 2 * e[1] + e[4];
                m_ += 2 * b[1];
            }
        }
        BlockCheck(blockSize_, e[6]);
        break;

    case NotSupported:
        break;
    }
}

void TNmsSimulation::EndOfInterval(const TIntervalSummary &row)
{
    if (interval_ < std::int64_t(row.Count))
        return;
    en_ += e_[6];
    if (cycle_ < 5) {
        ++lineCount_;
        if (lineCount_ <= std::int64_t(NmsCycleLineCount)) {
            TNmsCycleLine &line = est_.Lines[std::size_t(lineCount_ - 1)];
            line.Time = TDateTime(t_);
            line.BatteryPercent = Truncated<std::uint16_t>(100 * en_ / capacity_);
            line.MemoryPercent = Truncated<std::uint16_t>(100 * m_ / memoryBytes_);
            line.Total = Clamped<std::int32_t>(total_);
            line.Primary = Clamped<std::int32_t>(primaryCount_);
            line.Secondary = Clamped<std::int32_t>(secondaryCount_);
            est_.LineCount = static_cast<std::uint8_t>(lineCount_);
        }
    }
    interval_ = 0;
    secondary_ = 0;
    ++p_;
    const bool wrap = WrapEveryInterval[type_] || (ClassicVostrelTypes[type_] && p_ == 3) || p_ == 15;
    if (wrap) {
        p_ = 1;
        ++cycle_;
    }
    const std::uint8_t next = seq_.Nms.NmsReportSequence[p_ - 1];
    r_ = next >= 1 && next <= 7 ? next : 1;
}

void TNmsSimulation::CheckBatteryOut()
{
    if (est_.BatteryOut || en_ < batteryEnergy_)
        return;
    const long double span = t_ - set_.StartTime.value;
    est_.BatteryOut = 1;
    est_.BatteryOutTime = TDateTime(t_);
    est_.BatteryOutDays = Truncated<std::int32_t>(span);
    est_.BatteryOutHours = Truncated<std::uint16_t>((span - std::trunc(span)) * 24);
    est_.BatteryOutEnergy = en_;
    est_.BatteryOutMemory = Truncated<std::int32_t>(m_);
    est_.BatteryOutMemoryLeft = Truncated<std::int32_t>(memoryBytes_ - m_);
    est_.BatteryOutSequencePos = static_cast<std::uint8_t>(p_);
    est_.BatteryOutRow = static_cast<std::uint8_t>(r_);
    est_.BatteryOutCycle = Clamped<std::int32_t>(cycle_);
    est_.BatteryOutInInterval = Clamped<std::int32_t>(interval_);
    est_.BatteryOutTotal = Clamped<std::int32_t>(total_);
    est_.BatteryOutPrimary = Clamped<std::int32_t>(primaryCount_);
    est_.BatteryOutSecondary = Clamped<std::int32_t>(secondaryCount_);
    est_.BatteryOutRecordings = Clamped<std::int32_t>(recordings_);
    est_.BatteryOutAnalyses = Clamped<std::int32_t>(analyses_);
}

bool TNmsSimulation::CheckMemoryFull()
{
    if (m_ < memoryBytes_)
        return false;
    const long double span = t_ - set_.StartTime.value;
    est_.MemoryFull = 1;
    est_.MemoryFullTime = TDateTime(t_);
    est_.MemoryFullDays = Truncated<std::int32_t>(span);
    est_.MemoryFullHours = Truncated<std::uint16_t>((span - std::trunc(span)) * 24);
    est_.MemoryFullEnergy = en_;
    est_.MemoryFullEnergyLeft = batteryEnergy_ - en_;
    est_.MemoryFullSequencePos = static_cast<std::uint8_t>(p_);
    est_.MemoryFullRow = static_cast<std::uint8_t>(r_);
    est_.MemoryFullCycle = Clamped<std::int32_t>(cycle_);
    est_.MemoryFullInInterval = Clamped<std::int32_t>(interval_);
    est_.MemoryFullTotal = Clamped<std::int32_t>(total_);
    est_.SavedCount = Clamped<std::int32_t>(saved_);
    est_.MemoryFullPrimary = Clamped<std::int32_t>(primaryCount_);
    est_.MemoryFullSecondary = Clamped<std::int32_t>(secondaryCount_);
    est_.Recordings = Clamped<std::int32_t>(recordings_);
    est_.Analyses = Clamped<std::int32_t>(analyses_);
    return true;
}

void TNmsSimulation::CheckPeriod()
{
    // Whole days since the start, compared without truncating: the same for
    // a span that is never negative.
    if (out_.PeriodReached || t_ - set_.StartTime.value < seq_.Nms.Options.EstimatedPeriodDays)
        return;
    out_.PeriodReached = true;
    out_.PeriodTime = TDateTime(t_);
    out_.PeriodBatteryPercent = capacity_ > 0 ? 100 * en_ / capacity_ : 0;
    out_.PeriodTotal = Clamped<std::int32_t>(total_);
}

void TNmsSimulation::ExtraTransmissions(const TIntervalSummary &row, const TRowConstants &k)
{
    while (true) {
        ++out_.ExtraMeasurements;
        ++secondary_;
        t_ = static_cast<double>(t_ + k.Step);
        ++primaryCount_;
        en_ += k.S + e_[0];
        if (row.Primary == 0 || NthSecondary(row)) {
            secondary_ = 0;
            en_ += type_ == TesselHeartRFnr ? e_[1] + e_[2] + e_[7] : e_[2];
            ++out_.ExtraTransmissions;
            if (row.Dbl)
                en_ += BlinkEnergy;
        }
        if (en_ >= batteryEnergy_) {
            out_.BatteryEmptyTime = TDateTime(t_);
            return;
        }
    }
}

void TNmsSimulation::Finish()
{
    const bool fromBatteryOut = est_.BatteryOut == 1;
    const std::int64_t hours = fromBatteryOut ? std::int64_t(est_.BatteryOutDays) * 24 + est_.BatteryOutHours
                                              : std::int64_t(est_.MemoryFullDays) * 24 + est_.MemoryFullHours;
    const long double energy = fromBatteryOut ? est_.BatteryOutEnergy : est_.MemoryFullEnergy;
    out_.WeeklyBatteryUsage = hours > 0 ? energy / hours * 24 * 7 : energy;
}

std::uint64_t TNmsSimulation::FastRounds(const TIntervalSummary &row, const TRowConstants &k)
{
    if (kind_ != Vostrel && kind_ != Logic)
        return 0;
    long double en = en_;
    long double m = m_;
    double t = t_;
    std::int64_t interval = interval_;
    std::int64_t total = total_;
    std::uint64_t block = block_;
    std::int64_t phaseCounter = phaseCounter_;
    bool inWater = phaseInWater_;
    std::int64_t saved = saved_;
    const long double energyOfStep = k.S + e_[0];
    const long double inWaterEnergy = type_ == TesselLogicPRNr ? e_[1] + e_[3] + e_[4] + e_[6] : e_[3] + e_[6];
    const long double phaseStartEnergy = e_[4] + e_[7];
    const long double e3 = e_[3];
    const long double e7 = e_[7];
    const long double b0 = b_[0];
    const long double b1 = b_[1];
    const long double step = k.Step;
    const std::int64_t count = row.Count;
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
        if (kind_ == Vostrel) {
            en += energyOfStep;
            m += b0;
            if (block == 42) {
                en += e3;
                block = 0;
            }
        } else {
            en += energyOfStep;
            if (phaseCounter == 0) {
                m += b1;
                en += phaseStartEnergy;
            }
            ++phaseCounter;
            if (inWater) {
                m += b0;
                en += inWaterEnergy;
                ++saved;
                if (phaseCounter == inWater_) {
                    phaseCounter = 0;
                    if (onDeck_ > 0)
                        inWater = false;
                }
            } else {
                en += e7;
                if (phaseCounter == onDeck_) {
                    phaseCounter = 0;
                    if (inWater_ > 0)
                        inWater = true;
                }
            }
        }
        ++rounds;
        if (interval >= count || (watchBattery && en >= batteryEnergy_) || m >= memoryBytes_
            || (watchPeriod && t - start >= periodDays))
            break;
        if (kind_ != Logic || phaseCounter != 0 || inWater != periodStartInWater)
            continue;
        TPeriodMark now{en, m, t, rounds, saved};
        if (marks >= 2) {
            const long double dEn = now.En - last.En;
            const long double dM = now.M - last.M;
            const double dT = now.T - last.T;
            const std::uint64_t dRounds = now.Rounds - last.Rounds;
            const std::int64_t dSaved = now.Saved - last.Saved;
            if (dEn == last.En - before.En && dM == last.M - before.M && dT == last.T - before.T
                && dRounds == last.Rounds - before.Rounds && dSaved == last.Saved - before.Saved) {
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
                    now = TPeriodMark{en, m, t, rounds, saved};
                    marks = 0;
                }
            }
        }
        before = last;
        last = now;
        ++marks;
    }
    en_ = en;
    m_ = m;
    t_ = t;
    interval_ = interval;
    total_ = total;
    block_ = block;
    phaseCounter_ = phaseCounter;
    phaseInWater_ = inWater;
    saved_ = saved;
    return rounds;
}

TNmsPrediction TNmsSimulation::Run()
{
    if (kind_ == NotSupported) {
        ShowKelvaraMessage(QStringLiteral("This is not supported in battery calculation\rTerminating battery calculation"),
                           QStringLiteral("Batt. calc. Error"), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        out_.Supported = false;
        return out_;
    }

    // A sequence whose cycle stores nothing never fills the memory: stop
    // after a cycle that added nothing instead of walking on for ever.
    long double memoryAtCycleStart = m_;
    std::int64_t cycleSeen = cycle_;
    std::uint64_t rounds = 0;
    while (true) {
        const std::size_t r = r_ - 1;
        const TIntervalSummary &row = seq_.Nms.NmsReportRows[r];
        if (const std::uint64_t fast = FastRounds(row, rows_[r])) {
            rounds += fast;
        } else {
            Round(row, rows_[r]);
            ++rounds;
        }
        firstRound_ = false;
        EndOfInterval(row);
        CheckBatteryOut();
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
            if (m_ <= memoryAtCycleStart) {
                out_.NeverFull = true;
                break;
            }
            memoryAtCycleStart = m_;
            cycleSeen = cycle_;
        }
    }
    out_.Rounds = rounds;
    Finish();
    return out_;
}

QString WidthText(long double value)
{
    return QStringLiteral("%1").arg(static_cast<double>(value), 5, 'f', 1);
}

QString Width(std::int64_t value, int width)
{
    return QStringLiteral("%1").arg(value, width);
}

QString DateText(TDateTime time)
{
    return FormatDateTime(u"ddddd tt", time);
}

QString PrimaryText(TLoggerType type, std::uint8_t primary)
{
    if (primary == 0)
        return QStringLiteral(" Normal");
    if (primary == 1)
        return TemperaturePrimaryTypes[type] ? QStringLiteral(" Temp. ") : QStringLiteral("  TD   ");
    if (DepthSecondaryTypes[type])
        return QStringLiteral(" Depth ");
    switch (TypeNumber(type)) {
    case 11: return QStringLiteral("  P&R  ");
    case 12: return QStringLiteral("Compass");
    case 13: return QStringLiteral(" Sonic ");
    case 21: return QStringLiteral(" Kovra ");
    default: return QStringLiteral("       ");
    }
}

QString CycleHeader(int cycle, bool withRowColumns)
{
    return QStringLiteral("\tCycle %1                                                    Meas.taken").arg(cycle)
           + (withRowColumns ? QStringLiteral("   Interval Def.") : QString());
}

QString ColumnHeader(bool withRowColumns)
{
    return QStringLiteral("\tSeq/Inr      Date&Time      Batt.used(%)  Mem.used(%)   ") + Core().CDSet.ColumnHeadings
           + (withRowColumns ? QStringLiteral("   Primary   Sec-CNT") : QString());
}

void TotalsLines(QStringList &lines, std::int32_t total, std::int32_t primary, std::int32_t secondary,
                 std::int32_t recordings, std::int32_t analyses)
{
    const CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.Model;
    if (SecondarySensorTotalsTypes[type] && !core.CurrentLogger.IsTVariant()) {
        lines << QStringLiteral("\t    Total ") + core.CDSet.SensorLabels[0] + QStringLiteral(" taken    : ")
                     + QString::number(primary);
        lines << QStringLiteral("\t    Total ") + core.CDSet.SensorLabels[1] + QStringLiteral(" taken    : ")
                     + QString::number(secondary);
        if (type == TesselSonicNr || type == TesselKovraNr)
            lines << QStringLiteral("\t    Total recordings taken    : ") + QString::number(recordings);
        if (type == TesselSonicNr)
            lines << QStringLiteral("\t    Total analysis meas. taken: ") + QString::number(analyses);
    } else {
        lines << QStringLiteral("\t    Total meas. taken      : ") + QString::number(total);
    }
}

void PlaceLines(QStringList &lines, std::int32_t days, std::uint16_t hours, std::int32_t cycle, std::uint8_t pos,
                std::uint8_t row, std::int32_t inInterval)
{
    lines << QStringLiteral("\t    After (days:hours)     : ") + QString::number(days) + u':' + QString::number(hours);
    lines << QStringLiteral("\t    In Cycle               : ") + QString::number(cycle);
    lines << QStringLiteral("\t    In sequence            : ") + QString::number(pos);
    lines << QStringLiteral("\t    In Interval            : ") + QString::number(row);
    lines << QStringLiteral("\t    In measurement         : ") + QString::number(inInterval);
}

bool TVariantReport()
{
    return Core().CurrentLogger.IsTVariant();
}

} // namespace

long double NmsReportCapacity()
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    if (logger.Model == TesselHulmaNr && logger.FirmwareVersion < 9)
        return 14080;
    return RecorderTypes[logger.Model].BatteryCapacity;
}

TNmsPrediction PredictNmsSequence()
{
    return TNmsSimulation().Run();
}

QStringList NmsEstimateLines(const TNmsPrediction &prediction)
{
    const CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.Model;
    const TNmsEstimate &est = prediction.Estimate;
    const SequenceState &seq = Sequences();
    const long double capacity = NmsReportCapacity();
    const long double memoryBytes = core.CDSet.MemoryBytes;
    const bool tVariant = TVariantReport();
    QStringList lines;

    if (est.LineCount > 0) {
        const bool rowColumns = !ClassicVostrelTypes[type] && !tVariant;
        const bool tessel = TesselLineTypes[type];
        lines << CycleHeader(1, rowColumns) << ColumnHeader(rowColumns);
        for (int i = 1; i <= est.LineCount; ++i) {
            const bool cycleStart = FourteenLineCycleTypes[type] ? (i == 15 || i == 29 || i == 43)
                                                                 : ClassicVostrelTypes[type] && (i == 3 || i == 5 || i == 7);
            if (cycleStart) {
                const int cycle = FourteenLineCycleTypes[type] ? (i - 1) / 14 + 1 : (i - 1) / 2 + 1;
                lines << QString() << CycleHeader(cycle, rowColumns) << ColumnHeader(rowColumns);
            }
            const TNmsCycleLine &line = est.Lines[std::size_t(i - 1)];
            QString seqText, rowText, primaryText, countText;
            if (tessel) {
                const int position = (i - 1) % 14 + 1;
                const std::uint8_t rowNumber = seq.Nms.NmsReportSequence[std::size_t(position - 1)];
                const TIntervalSummary &row = seq.Nms.NmsReportRows[std::clamp<std::size_t>(rowNumber, 1, 7) - 1];
                seqText = Width(position, 2);
                rowText = Width(rowNumber, 1);
                primaryText = PrimaryText(type, row.Primary);
                countText = row.Primary == 0 ? QStringLiteral("0") : QString::number(row.SecondaryCount);
            } else {
                seqText = rowText = i % 2 == 1 ? QStringLiteral("1") : QStringLiteral("2");
            }
            QString text = QStringLiteral("\t ") + seqText + u'/' + rowText + QStringLiteral("   ")
                           + PadLeftSpaces(19, DateText(line.Time)) + QStringLiteral("     ")
                           + Width(line.BatteryPercent, 3) + QStringLiteral("         ") + Width(line.MemoryPercent, 3);
            if (!SecondarySensorTotalsTypes[type] || tVariant)
                text += QStringLiteral("         ") + Width(line.Total, 7);
            else
                text += QStringLiteral("      ") + Width(line.Primary, 7) + QStringLiteral("  ") + Width(line.Secondary, 7);
            if (!tVariant)
                text += QStringLiteral("   ") + primaryText + QStringLiteral("    ") + countText;
            lines << text;
        }
        lines << QString();
    }

    if (est.BatteryOut == 1) {
        lines << QStringLiteral("\tBattery ran out            : ") + DateText(est.BatteryOutTime);
        PlaceLines(lines, est.BatteryOutDays, est.BatteryOutHours, est.BatteryOutCycle, est.BatteryOutSequencePos,
                   est.BatteryOutRow, est.BatteryOutInInterval);
        TotalsLines(lines, est.BatteryOutTotal, est.BatteryOutPrimary, est.BatteryOutSecondary,
                    est.BatteryOutRecordings, est.BatteryOutAnalyses);
        lines << QStringLiteral("\t    Memory left (%)        : ") + WidthText(100 * est.BatteryOutMemoryLeft / memoryBytes);
        lines << QStringLiteral("\t    Battery used (%)       : ") + WidthText(100 * est.BatteryOutEnergy / capacity);
        lines << QString();
    }

    lines << QStringLiteral("\tMemory full                : ") + DateText(est.MemoryFullTime);
    PlaceLines(lines, est.MemoryFullDays, est.MemoryFullHours, est.MemoryFullCycle, est.MemoryFullSequencePos,
               est.MemoryFullRow, est.MemoryFullInInterval);
    TotalsLines(lines, est.MemoryFullTotal, est.MemoryFullPrimary, est.MemoryFullSecondary, est.Recordings,
                est.Analyses);
    if (LogicTypes[type])
        lines << QStringLiteral("\t    Total meas. saved      : ") + QString::number(est.SavedCount);
    lines << QStringLiteral("\t    Battery used (%)       : ") + WidthText(100 * est.MemoryFullEnergy / capacity);
    lines << QStringLiteral("\t    Battery left (%)       : ") + WidthText(100 * est.MemoryFullEnergyLeft / capacity);

    if (RFTypes[type] && prediction.ExtraTransmissions > 0) {
        lines << QString();
        lines << QStringLiteral("\tBattery empty              : ") + DateText(prediction.BatteryEmptyTime);
        lines << QStringLiteral("\t  Extra measurements taken : ") + QString::number(prediction.ExtraMeasurements);
        lines << QStringLiteral("\t  Extra RF transmissions   : ") + QString::number(prediction.ExtraTransmissions);
        lines << QString();
    }
    if (prediction.PeriodReached) {
        lines << QString();
        lines << QStringLiteral("\tExperiment period (") + QString::number(seq.Nms.Options.EstimatedPeriodDays)
                     + QStringLiteral(" days) ended : ") + DateText(prediction.PeriodTime);
        lines << QStringLiteral("\t    Meas. taken      : ") + Width(prediction.PeriodTotal, 6);
        lines << QStringLiteral("\t    Battery used (%) :  ") + WidthText(prediction.PeriodBatteryPercent);
    }
    return lines;
}

QStringList NmsEstimateLines(const TNmsEstimate &estimate)
{
    TNmsPrediction prediction;
    prediction.Estimate = estimate;
    return NmsEstimateLines(prediction);
}

QStringList NmsReportLines(const QString &path, const TNmsPrediction &prediction, const RegisterImage &image,
                           TDateTime now)
{
    CoreState &core = Core();
    const TCurrentLogger &logger = core.CurrentLogger;
    const TLoggerType type = logger.Model;
    const std::uint8_t fw = logger.FirmwareVersion;
    const bool tVariant = logger.IsTVariant();
    const TCD_SET &set = core.CDSet;
    const long double capacity = NmsReportCapacity();

    QString measures = Utf8ToQString(MeasuredQuantities[type]);
    long double bytesPerMeasurement = BytesPerMeasurement[type];
    if (type == VostrelOrviNr && Sequences().HighResType)
        bytesPerMeasurement = 2.0L;
    if (tVariant) {
        switch (core.ModelNameSuffixIndex) {
        case 3: measures = QStringLiteral("Temperature and Conductivity"); break;
        case 2: measures = QStringLiteral("Pressure only"); break;
        default: measures = QStringLiteral("Temperature only"); break;
        }
        bytesPerMeasurement = core.ModelNameSuffixIndex == 3 ? 3.0L : 1.5L;
    }

    QString version = QString::number(fw);
    if (fw >= NewFirmwareVersion[type])
        version += QStringLiteral("/MSO");
    if (fw >= StartDateVersion[type])
        version += QStringLiteral("/RST");
    if (type == VostrelOrviNr && Sequences().HighResType)
        version += QStringLiteral(" /HighRes");

    QStringList lines;
    lines << QStringLiteral("\tFilename: ") + path;
    lines << u'\t' + ApplicationTitle();
    lines << QStringLiteral("\tFile creation Date & Time  : ") + DateText(now);
    lines << DashedLine;
    lines << QStringLiteral("\tRecorder type              : ") + logger.GetDisplayName();
    lines << QStringLiteral("\tRecorder version           : ") + version;
    lines << QStringLiteral("\tRecorder number            : ") + logger.RecorderID;
    lines << QStringLiteral("\tRecorder measures          : ") + measures;
    const long double perMeasurement = bytesPerMeasurement > 0 ? set.MemoryBytes / bytesPerMeasurement : 0;
    lines << QStringLiteral("\tRecorder memory(byte/meas.): ") + QString::number(set.MemoryBytes) + QStringLiteral(" / ")
                 + QString::number(static_cast<qint64>(std::nearbyint(perMeasurement)));
    lines << MeasurementSettingsLines(image, set.StartTime, now);
    if (type == TesselGPSNr) {
        lines << QStringLiteral("\tGPS mesurements scheduled  : ") + QString::number(set.GpsScheduled);
        lines << QStringLiteral("\tSI Scheduled               : ") + QString::number(set.SiScheduled);
    }
    if (LogicTypes[type])
        lines << QStringLiteral("\tScheduled time (%) in water: ") + QString::number(100 - set.TimeOnDeckPercent);
    lines << DashedLine << QString() << QStringLiteral("\tEstimated time duration and battery usage for NMS") << DashedLine;
    lines << QStringLiteral("\tMeasurement starts         : ") + DateText(set.StartTime);
    lines << QStringLiteral("\tBattery energy at start (%): ") + WidthText(100 * set.BatteryEnergy / capacity);
    lines << DashedLine << QString();
    lines << NmsEstimateLines(prediction);
    return lines;
}

QString NmsReportPath()
{
    const CoreState &core = Core();
    const TCurrentLogger &logger = core.CurrentLogger;
    QString folder = Sequences().NmsDirectory;
    if (folder.isEmpty())
        folder = DataFolder() + QStringLiteral("/NMS");
    const QString name = logger.NotConnected ? Utf8ToQString(ModelFileNames[logger.Model]) : logger.RecorderID;
    // The recorder ID comes from the recorder: it must not lead out of the folder.
    if (!name.isEmpty() && !IsPlainBaseName(name))
        return QString();
    return folder + u'/' + name + QStringLiteral(".NMS");
}

QString WriteNmsBatteryReport()
{
    return WriteNmsBatteryReport(Now());
}

QString WriteNmsBatteryReport(TDateTime now)
{
    CoreState &core = Core();
    SequenceState &seq = Sequences();
    const TCurrentLogger &logger = core.CurrentLogger;
    const QString path = NmsReportPath();
    if (path.isEmpty()) {
        ShowKelvaraMessage(QStringLiteral("The recorder ID \"") + logger.RecorderID
                               + QStringLiteral("\" cannot be used as a file name\rNo report was written"),
                           QStringLiteral("File name error"), MB_OK | MB_ICONERROR);
        return QString();
    }
    auto fail = [&] {
        ShowKelvaraMessage(path + QStringLiteral(" is beeing used (by another program)\rTerminating Calculation"),
                           QStringLiteral("File handle error"), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        return QString();
    };

    if (logger.NotConnected && core.CalcMemorySize > 0)
        core.CDSet.MemoryBytes = core.CalcMemorySize;
    if (logger.IsTVariant() && core.ModelNameSuffixIndex == 3)
        core.CDSet.ColumnHeadings = QStringLiteral("    CT    ");

    // The sequence description comes from an image built apart: the
    // settings a start has just written stay as they are for its reports.
    RegisterImage image = core.NewSettingsImage;
    const std::size_t length = RecorderTypes[logger.Model].RIDLength;
    if (image.size() < length)
        image = core.RidImage;
    if (image.size() < length)
        image.resize(length);

    const TNmsPrediction prediction = PredictNmsSequence();
    FileWriter file;
    QString folderError;
    if (!EnsureFolder(QFileInfo(path).absolutePath(), &folderError) || !file.open(path))
        return fail();
    if (prediction.Supported) {
        try {
            BuildNewSettingsImage(image);
            for (const QString &line : NmsReportLines(path, prediction, image, now))
                file.appendLine(line);
        } catch (const EKelvaraError &e) {
            file.discard();
            ShowKelvaraMessage(e.Message(), QStringLiteral("Batt. calc. Error"), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
            return QString();
        }
    }
    if (!file.commit())
        return fail();
    seq.NmsEstimate = prediction.Estimate;
    seq.WeeklyBatteryUsage = prediction.WeeklyBatteryUsage;
    return path;
}

} // namespace pelagon
