/*
 * Keeps the working sequence settings inside the one program-wide SequenceState and turns them
 * into the forms that other parts read. These forms are the defaults of a fresh start, the
 * definition record and report tables stored by the single- and multi-interval dialogs, and the
 * timing and GPS settings the sequence services hand to the core. Every function reaches the data
 * through SequenceSettings() or Sequences().Nms, so all of them share that one state and a later
 * call overwrites what an earlier one wrote. Order matters in InitSequenceDefinition, because each
 * default setter replaces interval rows that the one before it set.
 */
#include "sequences/sequence_definition.h"

#include "core/state/core_state.h"
#include "core/model/memory_capacity.h"
#include "sequences/sequence_state.h"

#include <cmath>

namespace pelagon {

namespace {

// Zero-pads to a minimum width of 2 in base 10, so 5 gives "05"; 100 or more keeps all its digits.
QString TwoDigits(std::uint16_t value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QChar(u'0'));
}

// Only the four timing fields are set; Dg and every option flag keep their defaults of 0 and
// false.
TIntervalRow Interval(std::uint16_t hours, std::uint16_t minutes, std::uint16_t seconds, std::uint16_t count)
{
    return TIntervalRow{.Dh = hours, .Dm = minutes, .Ds = seconds, .Dn = count};
}

// The fifth member, the secondary count, starts at 0; callers that have one set it afterwards.
TIntervalValues Values(std::uint16_t hours, std::uint16_t minutes, std::uint16_t seconds, std::uint16_t count)
{
    return TIntervalValues{hours, minutes, seconds, count, 0};
}

} // namespace

TDateTime TodayDate()
{
    // The whole part of the day value is the date, so a value of 45000.75 gives 45000.
    return TDateTime(std::floor(Now().value));
}

TDateTime TimeOfDayNow()
{
    // Now() is read once so that the floor and the subtraction see the same instant; 45000.75
    // gives 0.75, six in the evening.
    const double now = Now().value;
    return TDateTime(now - std::floor(now));
}

TSequenceSettings &SequenceSettings()
{
    return Sequences().Nms.Settings;
}

void ResetSequenceSettings()
{
    // Assigning a fresh record reruns the member initializers, so the start date and time become
    // today and now again.
    SequenceSettings() = TSequenceSettings{};
}

void MakeSingleIntervalText()
{
    TSequenceSettings &settings = SequenceSettings();
    // For example, {1, 5, 30} becomes "01:05:30". Nothing else here refreshes the text, so call
    // this after SingleInterval changes.
    settings.SingleIntervalHms = TwoDigits(settings.SingleInterval[0]) + u':' + TwoDigits(settings.SingleInterval[1])
                                 + u':' + TwoDigits(settings.SingleInterval[2]);
}

void SetDefaultMultiIntervals()
{
    TSequenceSettings &settings = SequenceSettings();
    // Replaces all seven rows whole, so secondary counters and option flags are dropped too.
    settings.IntervalRows = StartUpIntervalRows();
    settings.IntervalSequence = StartUpIntervalSequence;
    // Hours, minutes, seconds, count, secondary counter: 0:00:01 taken 60 times with no secondary.
    settings.GpsSpecialInterval = {0, 0, 1, 60, 0};
}

void SetDefaultGpsMultiIntervals()
{
    TSequenceSettings &settings = SequenceSettings();
    const TIntervalRows defaults = StartUpIntervalRows();
    // Only the five counter fields of each row are rewritten, so the row option flags set earlier
    // survive, unlike in SetDefaultMultiIntervals.
    for (std::size_t k = 0; k < defaults.size(); ++k) {
        TIntervalRow &row = settings.IntervalRows[k];
        row.Dh = defaults[k].Dh;
        row.Dm = defaults[k].Dm;
        row.Ds = defaults[k].Ds;
        row.Dn = defaults[k].Dn;
        row.Dg = 0;
    }
    settings.IntervalSequence = StartUpIntervalSequence;
    settings.GpsDigitalFilter = 10;
    // Clearing these turns off the per-row GPS, special-interval and after-good choices for all
    // seven rows.
    settings.MgpsPrimary = {};
    settings.MgpsSpecial = {};
    settings.MgpsAfterGood = {};
}

void SetDefaultSequenceSettings()
{
    TSequenceSettings &settings = SequenceSettings();
    settings.SingleInterval = {0, 0, 10};
    settings.SingleSecondaryCount = 0;
    // 65535 is SingleIntervalCount: run until the memory or the battery ends.
    settings.SingleCount = 65535;
    settings.TwoIntervals = {0, 0, 10, 1000, 0, 0, 10, 1000};
    settings.SingleIntervalHms = QStringLiteral("00:00:10");
    settings.MmsGpsCount = 0;
    // These rows differ from StartUpIntervalRows; under InitSequenceDefinition their timing is
    // overwritten by the GPS defaults right after.
    settings.IntervalRows = {Interval(1, 0, 0, 5400),   Interval(0, 10, 0, 5328),  Interval(24, 0, 0, 102),
                             Interval(24, 0, 0, 10500), Interval(24, 0, 0, 10500), Interval(24, 0, 0, 10500),
                             Interval(24, 0, 0, 10500)};
    // Entries are row numbers: rows 1, 2 and 3 run four times in turn, then row 7 twice.
    settings.IntervalSequence = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 7, 7};
    settings.GpsDigitalFilter = 10;
    settings.GpsCorrection = {};
    settings.MgpsCorrection = {};
}

void InitSequenceDefinition()
{
    // SetDefaultSequenceSettings overwrites the rows set by the first call, and the GPS defaults
    // then restore the start-up timing while keeping the row flags.
    SetDefaultMultiIntervals();
    SetDefaultSequenceSettings();
    SetDefaultGpsMultiIntervals();
}

TIntervalSummary SummarizeInterval(const TIntervalRow &row, std::uint16_t primary, std::uint16_t secondary)
{
    TIntervalSummary summary;
    // Both are narrowed to 8 bits; a secondary count of 300 keeps only its low byte and becomes
    // 44.
    summary.Primary = static_cast<std::uint8_t>(primary);
    summary.Count = row.Dn;
    summary.SecondaryCount = static_cast<std::uint8_t>(secondary & 0xFF);
    // A plain sum of the fields, not a duration: 1:10:05 gives 16, while IntervalSeconds below
    // gives 3600 + 600 + 5 = 4205.
    summary.IntervalSum = static_cast<std::uint16_t>(row.Dh + row.Dm + row.Ds);
    // Widened before multiplying, so that 24 hours gives 86400 instead of wrapping in 16 bits.
    summary.IntervalSeconds = std::uint32_t(row.Dh) * 3600 + std::uint32_t(row.Dm) * 60 + row.Ds;
    summary.Dsb = row.Dsb;
    summary.Drf = row.Drf;
    summary.Dbl = row.Dbl;
    summary.Dacc = row.Dacc;
    summary.DB10 = row.DB10;
    summary.DB15 = row.DB15;
    summary.DB5 = row.DB5;
    return summary;
}

void StoreSingleIntervalDefinition(std::uint16_t primary, std::uint16_t secondary, std::uint16_t count,
                                   const TIntervalRow &options)
{
    TNmsDefinition &nms = Sequences().Nms;
    const auto &single = nms.Settings.SingleInterval;
    TNmsFileRecord &file = nms.File;

    // The one single interval is written in every form the record keeps: with primary and
    // secondary, and twice with its count.
    file.NmsFileInterval = {single[0], single[1], single[2], primary, secondary};
    file.NmsFileInterval1 = {single[0], single[1], single[2], count};
    file.NmsFileInterval2 = file.NmsFileInterval1;

    // Only the flag fields of options are used; the timing and secondary fields are overwritten
    // below.
    TIntervalRow row = options;
    row.Dh = single[0];
    row.Dm = single[1];
    row.Ds = single[2];
    row.Dn = count;
    row.Dg = secondary;
    // All seven rows are the same and the sequence is all 1s, so whatever position runs, the
    // recorder and the reports see one interval repeated.
    file.NmsFileRows.fill(row);
    file.NmsFilePrimary.fill(primary);
    file.NmsFileSequence.fill(1);
    nms.NmsReportSequence.fill(1);
    nms.NmsReportRows.fill(SummarizeInterval(row, primary, secondary));
}

void StoreMultiIntervalDefinition(bool withSecondary)
{
    TNmsDefinition &nms = Sequences().Nms;
    const TSequenceSettings &settings = nms.Settings;
    TNmsFileRecord &file = nms.File;
    // Only this model carries the blink and burst flags into the file rows.
    const bool vostrelTD = Core().CurrentLogger.Model == VostrelTDNr;

    for (std::size_t k = 0; k < settings.IntervalRows.size(); ++k) {
        const TIntervalRow &source = settings.IntervalRows[k];
        // Interval() starts from cleared flags, so Dsb, Drf and Dacc never reach the file rows
        // here.
        TIntervalRow row = Interval(source.Dh, source.Dm, source.Ds, source.Dn);
        // Without a secondary, primary and Dg are stored as 0 whatever the settings hold.
        const std::uint16_t primary = withSecondary ? settings.IntervalPrimary[k] : 0;
        row.Dg = withSecondary ? source.Dg : 0;
        if (vostrelTD) {
            row.Dbl = source.Dbl;
            row.DB10 = source.DB10;
            row.DB15 = source.DB15;
            row.DB5 = source.DB5;
        }
        file.NmsFileRows[k] = row;
        file.NmsFilePrimary[k] = primary;

        // The report row keeps all of the source's flags, including those the file row dropped,
        // but takes the Dg the file row got.
        TIntervalRow reported = source;
        reported.Dg = row.Dg;
        nms.NmsReportRows[k] = SummarizeInterval(reported, primary, row.Dg);
    }
    file.NmsFileSequence = settings.IntervalSequence;
    nms.NmsReportSequence = settings.IntervalSequence;
}

void StoreSequenceStart()
{
    TSequenceSettings &settings = SequenceSettings();
    // Remembers the chosen start so that the next dialog opens with it.
    settings.NmsLastStartDate = settings.NmsStartDate;
    settings.NmsLastStartTime = settings.NmsStartTime;
    // Date and time of day add to one moment; for example, 45000 + 0.5 is noon of that day.
    FillCDSetFromRecorder(TDateTime(settings.NmsStartDate.value + settings.NmsStartTime.value));
}

TSequenceTimingSettings CurrentSequenceTimingSettings()
{
    const TSequenceSettings &settings = SequenceSettings();
    TSequenceTimingSettings timing;
    timing.StartDate = settings.NmsStartDate;
    timing.StartTime = settings.NmsStartTime;
    timing.MultiIntervalMode = settings.MultiIntervalMode;
    timing.SingleInterval = Values(settings.SingleInterval[0], settings.SingleInterval[1], settings.SingleInterval[2],
                                   settings.SingleCount);
    // Values left the secondary count at 0, so the single interval's count is set here.
    timing.SingleInterval.SecondaryCount = settings.SingleSecondaryCount;
    timing.SingleMode = static_cast<std::uint8_t>(settings.SinglePrimary);
    const auto &two = settings.TwoIntervals;
    // Entries 0 to 3 are the first interval and 4 to 7 the second; neither gets a secondary count.
    timing.TwoIntervals = {Values(two[0], two[1], two[2], two[3]), Values(two[4], two[5], two[6], two[7])};
    for (std::size_t k = 0; k < timing.IntervalRows.size(); ++k) {
        const TIntervalRow &row = settings.IntervalRows[k];
        timing.IntervalRows[k] = Values(row.Dh, row.Dm, row.Ds, row.Dn);
        // Each row's Dg becomes its secondary count, and its primary choice is narrowed to 8 bits.
        timing.IntervalRows[k].SecondaryCount = row.Dg;
        timing.IntervalModes[k] = static_cast<std::uint8_t>(settings.IntervalPrimary[k]);
    }
    timing.IntervalSequence = settings.IntervalSequence;
    return timing;
}

TGpsSequenceSettings CurrentGpsSequenceSettings()
{
    const TSequenceSettings &settings = SequenceSettings();
    TGpsSequenceSettings gps;
    for (std::size_t k = 0; k < gps.Rows.size(); ++k) {
        const TIntervalRow &row = settings.IntervalRows[k];
        TGpsIntervalRow &out = gps.Rows[k];
        out.Hours = row.Dh;
        out.Minutes = row.Dm;
        out.Seconds = row.Ds;
        out.Count = row.Dn;
        out.GpsPeriod = row.Dg;
        // Any nonzero value turns GPS on for the row; the special and after-good choices are
        // copied as raw values.
        out.GpsOn = settings.MgpsPrimary[k] != 0;
        out.SiDefinition = settings.MgpsSpecial[k];
        out.AfterGood = settings.MgpsAfterGood[k];
    }
    gps.Sequence = settings.IntervalSequence;
    return gps;
}

} // namespace pelagon
