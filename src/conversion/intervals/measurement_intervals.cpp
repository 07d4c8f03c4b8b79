/*
 * Builds the seven-row interval plan that the time stepping walks and stores it in the conversion
 * state, with the stepping reset to the first order entry. DecodeFromImage reads each row's length
 * and count and the 14-entry order from fixed registers of MidImage. DecodeFromDefinition instead
 * copies them from the sequence timing settings and sets the interval flags from the row modes.
 * RestoreSequenceStart chooses the start time the stepping begins from.
 */
#include "conversion/intervals/measurement_intervals.h"

#include "conversion/state/conversion_state.h"
#include "core/images/image_errors.h"
#include "core/images/image_timing.h"
#include "core/images/interval_flags.h"
#include "core/model/type_tables.h"
#include "core/services/sequence_services.h"
#include "core/state/core_state.h"
#include "platform/date_time.h"

namespace pelagon {

namespace {

// Seven registers per row from 66, so the seven rows end at 114 and the 14 order entries fill
// 115..128.
constexpr RegisterImage::Register FirstRowRegister = 66;
constexpr RegisterImage::Register RowLength = 7;
constexpr RegisterImage::Register OrderRegister = 115;
constexpr std::uint8_t LengthInMinutesFlag = 2;

// From IntervalFlagsVersion on, the word at base+1 (low) and base+2 is the length, in minutes when
// bit 1 of the first register is set. From NewFirmwareVersion, the word counts minutes and base+4
// adds seconds: 90 and 15 give 5415. Older images hold hours, minutes and seconds at base+1, +3
// and +4: 1, 30, 0 gives 5400.
std::uint32_t RowSeconds(const RegisterImage &image, RegisterImage::Register base, std::uint8_t firmware,
                         TLoggerType type)
{
    const std::uint32_t word = 256U * image[base + 2] + image[base + 1];
    if (firmware >= IntervalFlagsVersion[type])
        return image[base] & LengthInMinutesFlag ? word * 60 : word;
    const std::uint32_t seconds = image[base + 4];
    if (firmware >= NewFirmwareVersion[type]) {
        if (word > 59)
            return (word / 60) * 3600 + (word % 60) * 60 + seconds;
        return word * 60 + seconds;
    }
    return image[base + 1] * 3600U + image[base + 3] * 60U + seconds;
}

void DecodeFromImage(TIntervalPlan &plan)
{
    CoreState &core = Core();
    const RegisterImage &image = core.MidImage;
    DecodeImage(QStringLiteral("Measurement intervals of the MID image"), [&] {
        // Spans registers 66..128, the first row through the last order entry, before anything is
        // read.
        image.Range(FirstRowRegister, OrderRegister + 14 - FirstRowRegister);
        SequenceServices().LoadQuorvanLimitsFromImage(image);
        const TCurrentLogger &logger = core.CurrentLogger;
        for (std::size_t r = 0; r < plan.Rows.size(); ++r) {
            const RegisterImage::Register base = FirstRowRegister + RowLength * static_cast<RegisterImage::Register>(r);
            plan.Rows[r].Seconds = RowSeconds(image, base, logger.FirmwareVersion, logger.Model);
            plan.Rows[r].Count = image.Word(base + 5);
        }
        // Entries are kept raw; ValidIntervalRow maps bad ones to row 1 when they are used.
        for (std::size_t k = 0; k < plan.Order.size(); ++k)
            plan.Order[k] = image[OrderRegister + static_cast<RegisterImage::Register>(k)];
        if (HasSecondaryInterval())
            DecodeIntervalFlags(image);
    });
}

std::uint32_t Seconds(const TIntervalValues &values)
{
    return static_cast<std::uint32_t>(values.Hours) * 3600U + static_cast<std::uint32_t>(values.Minutes) * 60U
           + static_cast<std::uint32_t>(values.Seconds);
}

// Mode 1 marks a row active and primary, mode 2 active and secondary; any
// other mode leaves it clear.
void SetRowFlags(TIntervalFlagRow &row, std::uint8_t mode, std::int64_t perIntervalByte)
{
    if (mode != 1 && mode != 2)
        return;
    row.Active = true;
    row.Primary = mode == 1;
    row.Secondary = mode == 2;
    row.PerIntervalByte = static_cast<std::uint8_t>(perIntervalByte);
}

void DecodeFromDefinition(TIntervalPlan &plan)
{
    const TSequenceTimingSettings settings = SequenceServices().SequenceTimingSettings();
    TIntervalFlags &flags = Core().IntervalFlags;
    // Flags are set here only with a secondary interval; without one they stay as
    // ClearIntervalFlags left them.
    if (settings.MultiIntervalMode) {
        const bool secondary = HasSecondaryInterval();
        for (std::size_t r = 0; r < plan.Rows.size(); ++r) {
            const TIntervalValues &row = settings.IntervalRows[r];
            plan.Rows[r] = {Seconds(row), static_cast<std::uint32_t>(row.Count)};
            if (secondary)
                SetRowFlags(flags[r], settings.IntervalModes[r], row.SecondaryCount);
        }
        plan.Order = settings.IntervalSequence;
    } else {
        // Every row gets the same interval and mode, and an order of all 1s keeps the stepping on
        // row 1.
        const TIntervalValues &single = settings.SingleInterval;
        for (std::size_t r = 0; r < plan.Rows.size(); ++r) {
            plan.Rows[r] = {Seconds(single), static_cast<std::uint32_t>(single.Count)};
            SetRowFlags(flags[r], settings.SingleMode, single.SecondaryCount);
        }
        plan.Order.fill(1);
    }
}

} // namespace

// Entry 0, or 8 and above, runs row 1: 9 gives 1, 4 gives 4.
int ValidIntervalRow(std::uint8_t entry)
{
    return entry == 0 || entry > 7 ? 1 : entry;
}

int DecodeMeasurementIntervals(bool newDefinition)
{
    ConversionState &conversion = Conversion();
    // Cleared first, because both decoders set flags only on rows they mark, so flags from an
    // earlier pass would otherwise survive.
    ClearIntervalFlags();
    TIntervalPlan plan;
    if (!newDefinition || conversion.ReconIntervalsFromMid)
        DecodeFromImage(plan);
    else
        DecodeFromDefinition(plan);
    // Assigning the whole plan also clears RowChanged; stepping starts at order entry 1 with
    // nothing counted in the row.
    plan.Pointer = 1;
    plan.CurrentRow = ValidIntervalRow(plan.Order[0]);
    plan.CountInRow = 0;
    conversion.IntervalPlan = plan;
    return plan.CurrentRow;
}

void RestoreSequenceStart(bool newDefinition)
{
    // A new definition whose intervals come from MidImage keeps whatever start is already set.
    if (newDefinition) {
        if (!Conversion().ReconIntervalsFromMid)
            SetStartFromSequenceSettings();
        return;
    }
    // A recorder that keeps its start date starts there, with no delay after
    // the initiation: the clock must not run from the initiation.
    CoreState &core = Core();
    if (!core.CurrentLogger.HasStartDate())
        return;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(GetImageStartDateTime(2, false), year, month, day, hour, minute, second, msec);
    // The clock keeps two-digit years; milliseconds are dropped.
    core.Timing.InitiationDate = TDateRecord{static_cast<std::uint16_t>(year % 100), static_cast<std::uint16_t>(month),
                                             static_cast<std::uint16_t>(day),        static_cast<std::uint16_t>(hour),
                                             static_cast<std::uint16_t>(minute),     static_cast<std::uint16_t>(second)};
    core.Timing.StartDelay = 0;
}

} // namespace pelagon
