/*
 * Replays a recorder's measurement sequence through TBatteryModel to estimate the energy, memory
 * and running time it spends, and decodes the interval rows and sequence that the replay walks.
 * DecodeCalcIntervals reads the interval rows and the sequence of row numbers from a register
 * image into the sequence state. RunBatteryCalculation then builds a TBatteryReplay over those
 * rows and BatteryCalcSetup. The replay steps the model one round at a time and moves through the
 * sequence as each interval's count is reached. It stops on full memory, the logic limit, the
 * round limit or the recorder's present position, then writes the totals into the core's
 * BatteryCalcResult. Both entry points run inside DecodeImage under a title.
 */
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

namespace {

using enum TRoundKind;

// Recorders whose position registers do not end a replay.
constexpr TypeTable<bool> NoPositionStop = TypeSet("23, 25, 26, 29, 31");

// Two label texts for the display of both kinds; the padding spaces are part of the text.
struct TLabels {
    const char *First;
    const char *Second;
};

// Chooses the labels by type number. Types not listed get two empty strings, so no labels are
// shown for them.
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

// std::nearbyint rounds in the current floating-point rounding mode. In the default mode a half
// goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
long double RoundHalfEven(long double value)
{
    return std::nearbyint(value);
}

// Clamps into Int's range and then truncates toward zero in the cast; NaN and infinities give 0.
// For std::uint16_t, -3.7 gives 0 and 70000 gives 65535.
template <class Int>
Int ClampToInt(long double value)
{
    if (!std::isfinite(value))
        return 0;
    const long double low = std::numeric_limits<Int>::min();
    const long double high = std::numeric_limits<Int>::max();
    return static_cast<Int>(std::clamp(value, low, high));
}

// Rounded percentage of part in whole, held at cap. A whole that is zero, negative or NaN gives 0.
// Example: part 512 of 2048 gives 25; with cap 100, an over-full 130 is held at 100.
std::uint16_t Percent(long double part, long double whole, long double cap = 65535)
{
    if (!(whole > 0))
        return 0;
    return ClampToInt<std::uint16_t>(std::min(cap, RoundHalfEven(100 * part / whole)));
}

// One replay of the prepared sequence. p_ is the 1-based place in the sequence, r_ the 1-based row
// that place names, and cycle_ counts passes through the sequence. Run steps rounds until StopNow,
// moves the place on with EndOfInterval, and ends with Finish.
class TBatteryReplay {
public:
    TBatteryReplay(std::uint8_t source, TDateTime now);
    void Run();

private:
    TBatteryModelSetup ModelSetup() const;
    // Rounds of the kinds that run longest, with the running values held in
    // locals: the same steps as the model's Round, in the same order, so the
    // same numbers. Stops after the first round that ends the replay or its
    // interval; returns the rounds made (0: the kind has no fast form).
    std::uint64_t FastRounds(const TIntervalSummary &row, long double s);
    // True when memory is full, or the logic or round limit is reached. With position checking it
    // is also true once the replay has reached the recorder's present count at its present cycle
    // and place.
    bool StopNow() const;
    // Moves to the next place and row only once the model has closed the interval.
    void EndOfInterval(const TIntervalSummary &row);
    void Finish();

    const std::uint8_t source_;
    const TDateTime now_;
    CoreState &core_;
    SequenceState &seq_;
    const TBatteryCalcSetup &setup_;
    const TLoggerType type_;
    const TBatteryConstants constants_;
    TBatteryModel model_;

    // Per row: the energy of a step and its length in days, worked out once.
    std::array<long double, 7> stepEnergy_{};
    std::array<long double, 7> stepDays_{};
    // Energy spent between initiation and the first measurement. It is kept out of the model and
    // added to EnergyUsed only in Finish.
    long double startDelayEnergy_ = 0;
    // Off for source 1 and for classic Vostrel types. Then only memory, the logic limit and the
    // round limit end the replay.
    bool positionChecking_ = false;

    std::int64_t cycle_ = 1;
    std::size_t p_ = 1;
    std::size_t r_ = 1;
    std::uint64_t rounds_ = 0;
};

TBatteryReplay::TBatteryReplay(std::uint8_t source, TDateTime now)
    : source_(source),
      now_(now),
      core_(Core()),
      seq_(Sequences()),
      setup_(seq_.BatteryCalcSetup),
      type_(core_.CurrentLogger.Model),
      constants_(MakeBatteryConstants(type_, core_.OldImageMagnetic, seq_.Nms.Options.HeartFilter)),
      model_(ModelSetup())
{
    const auto &e = constants_.E;
    // TDateTime values count days, so the energy is the delay in days times 24 times the hourly
    // draw. Example: a delay of 0.5 days at PerHour 2 gives 24.
    startDelayEnergy_ =
        constants_.PerHour * 24 * (static_cast<long double>(setup_.StartTime.value) - setup_.InitiationTime.value);
    // Heart rate recorders with extra measurements start with that many second-kind measurements'
    // energy (E1, E4 and E7). The count is word 14 of RidImage.
    if (HeartRateTypes[type_] && seq_.Nms.Options.HeartExtraMeasurements)
        model_.En = (e[1] + e[4] + e[7]) * core_.RidImage.Word(14);

    for (std::size_t k = 0; k < 7; ++k) {
        const TIntervalSummary &row = seq_.CalcIntervals[k];
        stepEnergy_[k] = StepEnergy(constants_, row);
        stepDays_[k] = StepDays(row);
    }

    model_.T = setup_.StartTime.value;
    // TarnelTxNr starts with one byte of memory already counted.
    model_.M = type_ == TarnelTxNr ? 1 : 0;
    // A sequence entry of 0 is read as row 1, here and in EndOfInterval.
    r_ = seq_.CalcSequence[0] == 0 ? 1 : seq_.CalcSequence[0];
    positionChecking_ = source_ != 1 && !ClassicVostrelTypes[type_];
}

// Called from the initializer list. This works because constants_ is declared, and so initialised,
// before model_. LogicLimit counts 8 samples per byte: 10 LogicBytes give 80.
TBatteryModelSetup TBatteryReplay::ModelSetup() const
{
    TBatteryModelSetup m;
    m.Type = type_;
    m.Reading = TBatteryReading::Estimate;
    m.Constants = constants_;
    m.BlockSize = setup_.BlockSize;
    m.Suffix = setup_.SuffixIndex;
    m.HighRes = seq_.HighResType;
    m.MemoryBytes = core_.CDSet.MemoryBytes;
    m.RadioRecorder = core_.CurrentLogger.IsRFType();
    if (LogicTypes[type_])
        m.LogicLimit = std::trunc(8.0L * setup_.LogicBytes);
    m.GpsFixes = setup_.GpsFixes;
    m.GpsExtra = setup_.GpsExtra;
    return m;
}

std::uint64_t TBatteryReplay::FastRounds(const TIntervalSummary &row, long double s)
{
    // Only Vostrel, Ctd, VostrelCtd and Logic have a fast form. VostrelCtd is among them because
    // the estimate reading sends it through the Ctd steps.
    const TRoundKind kind = model_.Kind();
    const bool ctd = kind == Ctd || kind == VostrelCtd;
    if (kind != Vostrel && !ctd && kind != Logic)
        return 0;
    const bool logic = kind == Logic;
    const auto &e = constants_.E;
    const auto &b = constants_.B;
    TBatteryModel &model = model_;
    long double en = model.En;
    long double m = model.M;
    double t = model.T;
    std::int64_t interval = model.Interval;
    std::int64_t total = model.Total;
    std::uint64_t block = model.Block;
    std::uint64_t rounds = rounds_;
    bool logicLimitReached = model.LogicLimitReached;
    // r_, p_ and cycle_ stay fixed within one call, so the step length and positionHere are worked
    // out once.
    const long double step = stepDays_[r_ - 1];
    // Logic rounds charge only the step energy, as LogicRound does for the estimate. The other
    // kinds charge s + E0 + E3, as their estimate rounds do.
    const long double energy = logic ? s : s + e[0] + e[3];
    const long double bytes = ctd && setup_.SuffixIndex >= 3 ? b[1] : b[0];
    const long double blockEnergy = e[6];
    const long double logicLimit = model.Setup().LogicLimit;
    const std::uint64_t blockSize = setup_.BlockSize;
    const long double memoryUsed = setup_.MemoryUsed;
    const std::uint64_t roundLimit = seq_.BatteryCalcRoundLimit;
    const std::int64_t count = row.Count;
    // The position the recorder is at now can only be reached within this
    // interval when the cycle and the place in the sequence are its own.
    const bool positionHere = positionChecking_ && !NoPositionStop[type_] && setup_.CycleNow == cycle_
                              && setup_.SeqPosNow == p_ && setup_.CountNow >= 0;
    const std::int64_t countNow = positionHere ? setup_.CountNow : 0;
    std::uint64_t made = 0;
    // Always makes at least one round. The break joins StopNow's tests with EndInterval's: count
    // <= interval is Interval >= Count, so a row with Count 0 ends after one round.
    while (true) {
        ++interval;
        ++total;
        ++block;
        // Rounded to double after each addition, as Step does, so T matches the model to the bit.
        t = static_cast<double>(t + step);
        en += energy;
        if (logic) {
            if (total >= logicLimit)
                logicLimitReached = true;
        } else {
            m += bytes;
            // Block energy is added only when the counter lands exactly on blockSize, as in
            // BlockCheck.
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
    // These kinds step without the secondary counter and touch no per-kind counts, so only these
    // fields need writing back.
    model.En = en;
    model.M = m;
    model.T = t;
    model.Interval = interval;
    model.Total = total;
    model.Block = block;
    rounds_ = rounds;
    model.LogicLimitReached = logicLimitReached;
    return made;
}

bool TBatteryReplay::StopNow() const
{
    if (model_.M >= setup_.MemoryUsed || model_.LogicLimitReached || rounds_ >= seq_.BatteryCalcRoundLimit)
        return true;
    return positionChecking_ && !NoPositionStop[type_] && setup_.CycleNow == cycle_ && setup_.SeqPosNow == p_
           && setup_.CountNow >= 0 && setup_.CountNow <= model_.Interval;
}

// Returns without change while the row's count is unmet. Otherwise EndInterval has added the
// closing energy and the place moves on. CycleStartsAt sees the new place: for a type that wraps
// at 15, place 14 becomes 15, then place 1 of the next cycle.
void TBatteryReplay::EndOfInterval(const TIntervalSummary &row)
{
    if (!model_.EndInterval(row))
        return;
    if (CycleStartsAt(type_, ++p_)) {
        p_ = 1;
        ++cycle_;
    }
    const std::uint8_t next = seq_.CalcSequence[p_ - 1];
    r_ = next == 0 ? 1 : next;
}

// Runs once, after the loop.
void TBatteryReplay::Finish()
{
    TMBC_RES &result = core_.BatteryCalcResult;
    const TBatteryCalcSetup &setup = setup_;
    const auto &e = constants_.E;
    const TBatteryModel &model = model_;
    const long double logicLimit = model.Setup().LogicLimit;

    // Logic rounds in the estimate count only sampling steps, so the stored data is charged here.
    // That is LogicLimit samples at E0, the level-sample bytes and the logged codes, with
    // TesselLogicPRNr's own constants.
    if (type_ == TesselLogicPRNr)
        model_.En += logicLimit * e[0] + setup.LogicBytes * (e[5] + e[7]) + setup.LogicCodes * (e[1] + e[3] + e[4] + e[6]);
    else if (LogicTypes[type_])
        model_.En += logicLimit * e[0] + setup.LogicBytes * (e[4] + e[7]) + setup.LogicCodes * (e[3] + e[6]);

    // Memory fields are filled only when the recorder reports memory used; otherwise they keep the
    // values Run reset them to.
    if (setup.MemoryUsed > 0) {
        const long double memoryBytes = setup.MemoryBytes;
        result.MeasurementsTaken = ClampToInt<std::int32_t>(model.Total);
        result.MemoryUsedBytes = setup.MemoryUsed;
        result.MemoryUsedPercent = Percent(setup.MemoryUsed, memoryBytes);
        result.PrimaryCount = ClampToInt<std::int32_t>(model.PrimaryCount);
        result.SecondaryCount = ClampToInt<std::int32_t>(model.SecondaryCount);
        result.GpsCount = ClampToInt<std::int32_t>(model.GpsCount);
        result.ExtraCount = ClampToInt<std::int32_t>(model.Recordings);
        // Heart memory types report no primary bytes, so their primary percentage is 0 too.
        const bool keepsPrimaryBytes = !HeartMemoryTypes[type_];
        result.PrimaryBytes = keepsPrimaryBytes ? ClampToInt<std::int32_t>(std::trunc(model.PrimaryBytes)) : 0;
        result.SecondaryBytes = ClampToInt<std::int32_t>(std::trunc(model.SecondaryBytes));
        result.GpsBytes = ClampToInt<std::int32_t>(std::trunc(model.GpsBytes));
        result.PrimaryMemPercent = Percent(result.PrimaryBytes, memoryBytes);
        result.SecondaryMemPercent = Percent(result.SecondaryBytes, memoryBytes);
        result.GpsMemPercent = Percent(result.GpsBytes, memoryBytes);
        result.Reserved1 = 0;
        result.Reserved2 = 0;
    }

    const long double span = static_cast<long double>(model.T) - setup.StartTime.value;
    result.EndTime = TDateTime(model.T);
    // Example: a span of 3.75 days gives Days 3 and Hours 18.
    result.Days = ClampToInt<std::int32_t>(std::trunc(span));
    result.Hours = ClampToInt<std::uint16_t>(std::trunc((span - std::trunc(span)) * 24));
    result.EnergyUsed = model.En + startDelayEnergy_;
    result.EnergyLeft = setup.EnergyAtInitiation - result.EnergyUsed;
    // Carries the hourly draw on from the end time to now. Each day after EndTime takes 24 times
    // PerHour more.
    result.EnergyLeftNow =
        result.EnergyLeft - constants_.PerHour * 24 * (static_cast<long double>(now_.value) - result.EndTime.value);

    const long double capacity = setup.Capacity;
    result.BatteryAtInitiationPercent = Percent(setup.EnergyAtInitiation, capacity, 100);
    // A negative energy shows as 0% rather than going through Percent's rounding.
    result.BatteryAtEndPercent = result.EnergyLeft < 0 ? 0 : Percent(result.EnergyLeft, capacity, 100);
    result.BatteryNowPercent = result.EnergyLeftNow < 0 ? 0 : Percent(result.EnergyLeftNow, capacity, 100);
    if (result.EnergyLeftNow > 0 && capacity > 0) {
        // The energy left now as a 16-bit fraction of capacity, split into two bytes. Half the
        // capacity gives 32767.5, rounded to even 32768, so high 128 and low 0.
        const long double v = std::clamp(RoundHalfEven(65535 * result.EnergyLeftNow / capacity), 0.0L, 65535.0L);
        const auto fraction = static_cast<std::uint16_t>(v);
        result.BatteryFractionHigh = static_cast<std::uint8_t>(fraction / 256);
        result.BatteryFractionLow = static_cast<std::uint8_t>(fraction % 256);
    } else {
        result.BatteryFractionHigh = 0;
        result.BatteryFractionLow = 0;
    }

    // Measurements taken by default. Logic types use their logged codes, the GPS type adds its
    // fixes, and sound types add recordings.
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
    // The suffix chooses the first label. Without a suffix, CalcMode chooses both labels, and
    // other modes leave them empty.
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

// Keeps the previous labels and saved text and resets the rest to a full battery that has not run.
// Those values stay if the type is not modelled.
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

    if (BatteryUnmodelledTypes[type_]) {
        ShowKelvaraMessage(QStringLiteral("This is not supported in battery calculation\rTerminating battery calculation"),
                           QStringLiteral("Batt. calc. Error"), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        return;
    }

    while (true) {
        const TIntervalSummary &row = seq_.CalcIntervals[r_ - 1];
        // A kind without a fast form makes one model round per pass. rounds_ is counted here for
        // it, and inside FastRounds otherwise.
        if (FastRounds(row, stepEnergy_[r_ - 1]) == 0) {
            model_.Round(row, stepEnergy_[r_ - 1], stepDays_[r_ - 1]);
            ++rounds_;
        }
        // Cleared after the first pass, so kinds that treat the first round apart do so once.
        model_.FirstRound = false;
        // Tested before the interval end, so a replay stopped mid-interval adds no closing energy
        // for it.
        if (StopNow())
            break;
        EndOfInterval(row);
    }
    Finish();
}

// Builds the rows and sequence in locals and stores them only at the end. If a register read
// throws, the sequence state keeps its previous contents.
void DecodeCalcIntervalsOf(const RegisterImage &image)
{
    SequenceState &seq = Sequences();
    const TCurrentLogger &logger = Core().CurrentLogger;
    const TLoggerType type = logger.Model;
    const std::uint8_t fw = logger.FirmwareVersion;

    std::array<TIntervalSummary, 7> rows{};
    TIntervalSequence sequence{};
    std::uint8_t hasSecondary = 0;
    // IntervalSum is the plain sum of the three parts: 1 h 2 min 3 s gives IntervalSum 6 and
    // IntervalSeconds 3723.
    auto finishTimes = [](TIntervalSummary &row, std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds) {
        row.IntervalSum = static_cast<std::uint16_t>(hours + minutes + seconds);
        row.IntervalSeconds = hours * 3600 + minutes * 60 + seconds;
    };

    // Classic Vostrel types use only rows 1 and 2. These hold an hours word, minute and second
    // bytes and a count word, with hours and count capped at 60000. The sequence alternates
    // between the two rows.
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
            // New firmware keeps the whole time as minutes in one word: 135 becomes 2 h 15 min.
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
            // The GPS type's second-kind count is at base + 2. Primary is 0 when that count is 0,
            // otherwise 2 if flag bit 0x08 is set, else 1.
            if (type == TesselGPSNr) {
                row.SecondaryCount = image[base + 2];
                row.Primary = row.SecondaryCount == 0 ? 0 : (flags & 0x08) ? 2 : 1;
                if (row.SecondaryCount != 0)
                    hasSecondary = 1;
            }
            // Flag bits 0x10, 0x20 and 0x80 apply only to heart rate types, the heart RF type, and
            // firmware at or above the type's bit-7 version.
            row.Dsb = HeartRateTypes[type] && (flags & 0x10);
            row.Drf = type == TesselHeartRFnr && (flags & 0x20);
            row.Dbl = (flags & 0x80) && fw >= IntervalBit7Version[type];
        }
        // Other types with a secondary interval take each row's count and leading kind from the
        // core's IntervalFlags: inactive 0, primary 1, otherwise 2.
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

// The replay is a temporary that lives only for this call.
void RunBatteryCalculation(std::uint8_t source, TDateTime now)
{
    DecodeImage(QStringLiteral("Battery estimate"), [&] { TBatteryReplay(source, now).Run(); });
}

} // namespace pelagon
