/*
 * Codes the start of a sequence into NewSettingsImage: the span from the predicted initiation to
 * the chosen start, split into hours, minutes and seconds, plus the reference moment it counts
 * from and, for types that keep one, the start date. Self-timing types go through
 * ValidateSnmsStartTime, which shows refusals and may wait once to move the seconds off a minute
 * edge. Synchronised types use ComputeSyncStartDelay, which codes whole hours and minutes and sets
 * SynchronizationTarget for the caller to wait on. Both estimate initiation as now plus
 * SnmsDuration seconds and write inside DecodeImage after Range(18, 48) checks registers 18..65
 * exist.
 */
#include "sequences/start/start_time_coding.h"

#include "core/images/bcd_codec.h"
#include "core/images/image_errors.h"
#include "core/model/type_tables.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "link/device/link_object.h"
#include "sequences/sequence_state.h"

#include <cmath>

namespace pelagon {

namespace {

constexpr std::int64_t MsPerDay = 86'400'000;
// 0.001388889 × 86,400 ≈ 120 seconds.
constexpr long double TwoMinutes = 0.001388889L; // of a day
constexpr long double NewFirmwareMaxDelayDays = 45;
// The start-time failure of the sequence log.
constexpr int StartTimeFailureCode = 13;

const QString TooCloseText =
    QStringLiteral("Start time is invalid!\rPlease set the start time again, to at least 3min future time");
const QString TooCloseCaption = QStringLiteral("Start time error");
const QString TooLongCaption = QStringLiteral("Invalid Start Date");
const QString FortyFiveDaysText = QStringLiteral("The maximum start delay for this recorder is 45 days");
// The hours of the delay are a 16-bit count: 65535 hours are 2730 whole days.
const QString HourCountLimitText = QStringLiteral("The maximum start delay for this recorder is 2730 days");
constexpr std::int64_t MaxDelayHours = 65535;

// A span of time cut into whole days, hours, minutes, seconds and milliseconds.
struct TDelayParts {
    // Whole days are folded in: 1 day and 2 hours gives 26.
    std::int64_t Hours = 0; // days included
    int Minutes = 0;
    int Seconds = 0;
    int Milliseconds = 0;
};

TDelayParts SplitDelay(long double days)
{
    // Rounded to whole ms first. For example, 0.0425 days gives 3,672,000 ms, which is Hours 1,
    // Minutes 1, Seconds 12, Milliseconds 0.
    const auto total = static_cast<std::int64_t>(std::llround(days * MsPerDay));
    TDelayParts parts;
    parts.Hours = total / 3'600'000;
    parts.Minutes = static_cast<int>(total / 60'000 % 60);
    parts.Seconds = static_cast<int>(total / 1000 % 60);
    parts.Milliseconds = static_cast<int>(total % 1000);
    return parts;
}

TDateTime StartMoment()
{
    const TSequenceSettings &settings = SequenceSettings();
    return TDateTime(settings.NmsStartDate.value + settings.NmsStartTime.value);
}

bool NewFirmwareWithoutStartDate(const TCurrentLogger &logger)
{
    return logger.IsNewFirmware() && !logger.HasStartDate();
}

// These firmwares take 2 for a start this year and 3 for one next year in
// place of the year.
bool YearCodedAsTurn(const TCurrentLogger &logger)
{
    return (logger.Model == TesselHulmaRFNr && logger.FirmwareVersion < 7)
           || (logger.Model == TesselHulmaNr && logger.FirmwareVersion == 17);
}

// Writes registers 18..23 as day, month, year − 2000, second (or 0), minute and hour; a year of
// 2000 or earlier leaves register 20 unchanged.
void PutReference(RegisterImage &image, TDateTime reference, bool withSecond)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(reference, year, month, day, hour, minute, second, msec);
    image[18] = static_cast<std::uint8_t>(day);
    image[19] = static_cast<std::uint8_t>(month);
    if (year > 2000)
        image[20] = static_cast<std::uint8_t>(year - 2000);
    image[21] = withSecond ? static_cast<std::uint8_t>(second) : 0;
    image[22] = static_cast<std::uint8_t>(minute);
    image[23] = static_cast<std::uint8_t>(hour);
}

// The start date and time as BCD in 61..65 and as plain numbers in 24..28.
void PutStartDate(RegisterImage &image, TDateTime start, std::uint8_t yearCode)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(start, year, month, day, hour, minute, second, msec);
    image[61] = yearCode;
    image[62] = IntToBCD(static_cast<std::uint16_t>(month));
    image[63] = IntToBCD(static_cast<std::uint16_t>(day));
    image[64] = IntToBCD(static_cast<std::uint16_t>(hour));
    image[65] = IntToBCD(static_cast<std::uint16_t>(minute));
    // The plain registers keep the year as its last two digits, whatever year code went into
    // register 61.
    image[24] = static_cast<std::uint8_t>(year % 100);
    image[25] = static_cast<std::uint8_t>(month);
    image[26] = static_cast<std::uint8_t>(day);
    image[27] = static_cast<std::uint8_t>(hour);
    image[28] = static_cast<std::uint8_t>(minute);
}

int YearOf(TDateTime time)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(time, year, month, day);
    return year;
}

void ShowStartBox(const QString &text, const QString &caption)
{
    ShowKelvaraMessage(text, caption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// The refusal flags of a start-time failure, with the sequence log's start-time code 13.
void RefuseStart()
{
    SequenceState &seq = Sequences();
    seq.Nms.Settings.NmsMultiMode = false;
    seq.SnmsStartTimeError = true;
    seq.SnmsFailureCode = StartTimeFailureCode;
}

// Refused for length: the 45-day rule of the newer firmware, else the hour
// count that would wrap.
const QString &TooLongText(const TCurrentLogger &logger)
{
    return NewFirmwareWithoutStartDate(logger) ? FortyFiveDaysText : HourCountLimitText;
}

} // namespace

bool UsesStartSynchronization()
{
    // Every type not in SelfTimingTypes is started by the synchronised wait.
    return !SelfTimingTypes[Core().CurrentLogger.Model];
}

int ComputeStartRegisters()
{
    return ComputeStartRegisters(Now());
}

// Returns 0 when coded, 1 when the start is too close (under two minutes or under one whole second
// of delay), and 2 when it is too far.
int ComputeStartRegisters(TDateTime now)
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    const TDateTime start = StartMoment();
    const long double n = now.value;
    const long double s = start.value;

    if (NewFirmwareWithoutStartDate(logger) && s - n >= NewFirmwareMaxDelayDays)
        return 2;
    if (n + TwoMinutes > s)
        return 1;

    // The predicted initiation moment: now plus the measured or default start duration in seconds.
    const long double initiation = n + Sequences().Nms.Settings.SnmsDuration / 86400.0L;
    const TDelayParts d = SplitDelay(s - initiation);
    const bool newFirmware = logger.IsNewFirmware();
    // Old firmware counts hours in 16 bits, so more than 65,535 hours is refused.
    if (!newFirmware && d.Hours > MaxDelayHours)
        return 2;

    std::uint8_t flags = 0;
    if (!newFirmware) {
        // Old firmware gets one bit for each non-zero part; new firmware gets 2 for any minutes or
        // hours, else 1 for seconds alone. For example, 0 h 5 min 3 s gives 3 on old firmware and
        // 2 on new.
        flags = (d.Seconds > 0 ? 1 : 0) | (d.Minutes > 0 ? 2 : 0) | (d.Hours > 0 ? 4 : 0);
    } else if (d.Minutes > 0 || d.Hours > 0) {
        flags = 2;
    } else if (d.Seconds > 0) {
        flags = 1;
    }
    if (flags == 0)
        return 1;

    RegisterImage &image = Core().NewSettingsImage;
    DecodeImage(QStringLiteral("Start registers of the new settings"), [&] {
        image.Range(18, 48); // registers 18..65, checked before any is written
        image[61] = flags;
        if (!newFirmware) {
            image[62] = static_cast<std::uint8_t>(d.Hours % 256);
            image[63] = static_cast<std::uint8_t>(d.Hours / 256);
            image[64] = static_cast<std::uint8_t>(d.Minutes);
        } else {
            // New firmware takes total minutes plus one; for example, 1 h 1 min gives 62, stored
            // low byte first.
            const auto minutes = static_cast<std::uint16_t>(d.Hours * 60 + d.Minutes + 1);
            image[62] = static_cast<std::uint8_t>(minutes % 256);
            image[63] = static_cast<std::uint8_t>(minutes / 256);
            image[64] = 0;
        }
        image[65] = static_cast<std::uint8_t>(d.Seconds);

        // The initiation plus the delay's milliseconds, so the reference plus the coded whole
        // seconds lands exactly on the start.
        const TDateTime reference(static_cast<double>(initiation + d.Milliseconds / static_cast<long double>(MsPerDay)));
        PutReference(image, reference, true);

        if (logger.HasStartDate()) {
            const int startYear = YearOf(start);
            std::uint8_t yearCode = IntToBCD(static_cast<std::uint16_t>(startYear % 100));
            if (YearCodedAsTurn(logger))
                yearCode = IntToBCD(startYear > YearOf(reference) ? 3 : 2);
            PutStartDate(image, start, yearCode);
        }
    });
    return 0;
}

int ValidateSnmsStartTime(bool recheck)
{
    return ValidateSnmsStartTime(recheck, [] { return Now(); });
}

// Returns 0 after showing the refusal, or 2 once the registers are coded.
int ValidateSnmsStartTime(bool recheck, const TClockNow &now)
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    const int r = ComputeStartRegisters(now());
    if (r == 1 || r == 2) {
        if (r == 1)
            ShowStartBox(TooCloseText, TooCloseCaption);
        else
            ShowStartBox(TooLongText(logger), TooLongCaption);
        RefuseStart();
        return 0;
    }

    // Moves the delay's seconds away from a minute boundary. Only when the
    // registers are coded again afterwards: a wait after the last coding
    // would start the recorder that much late.
    if (recheck && NewFirmwareWithoutStartDate(logger)) {
        const std::uint8_t s = Core().NewSettingsImage[65];
        int waitSeconds = 0;
        // Examples: 45 s waits 25 s and 4 s waits 6 s, while 10–40 s needs no wait.
        if (s < 10)
            waitSeconds = 10 - s;
        else if (s > 40)
            waitSeconds = 70 - s;
        if (waitSeconds > 0) {
            ComForm().Delay().Wait(waitSeconds * 1000);
            // The recheck runs with false, so at most one wait happens before the final coding.
            return ValidateSnmsStartTime(false, now);
        }
    }
    return 2;
}

bool ComputeSyncStartDelay()
{
    return ComputeSyncStartDelay(Now());
}

bool ComputeSyncStartDelay(TDateTime now)
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    const long double n = now.value;
    const long double s = StartMoment().value;

    // Only the length refusals show a box here; the too-close case returns false and
    // SynchronisedWait shows its own box.
    if (NewFirmwareWithoutStartDate(logger) && s - n >= NewFirmwareMaxDelayDays) {
        ShowStartBox(FortyFiveDaysText, TooLongCaption);
        return false;
    }
    if (n + TwoMinutes > s)
        return false;

    const long double initiation = n + Sequences().Nms.Settings.SnmsDuration / 86400.0L;
    const TDelayParts d = SplitDelay(s - initiation);
    // The hour limit applies here to every firmware.
    if (d.Hours > MaxDelayHours) {
        ShowStartBox(HourCountLimitText, TooLongCaption);
        return false;
    }
    const std::uint8_t flags = (d.Minutes > 0 ? 2 : 0) | (d.Hours > 0 ? 4 : 0);
    // A delay under one whole minute cannot be coded here and is refused.
    if (flags == 0)
        return false;

    // The delay's seconds and ms as days: the part waited out before the write.
    const long double part = (d.Seconds * 1000 + d.Milliseconds) / static_cast<long double>(MsPerDay);
    RegisterImage &image = Core().NewSettingsImage;
    DecodeImage(QStringLiteral("Start registers of the new settings"), [&] {
        image.Range(18, 48);
        image[61] = flags;
        image[62] = static_cast<std::uint8_t>(d.Hours % 256);
        image[63] = static_cast<std::uint8_t>(d.Hours / 256);
        image[64] = static_cast<std::uint8_t>(d.Minutes);
        image[65] = 0;
        PutReference(image, TDateTime(static_cast<double>(initiation + part)), false);
    });
    // Example: a delay of 2 h 3 min 17.5 s puts the target 17.5 s from now, leaving 2 h 3 min plus
    // the expected initiation time to the start.
    Sequences().SynchronizationTarget = TDateTime(static_cast<double>(n + part));
    return true;
}

TDateTime SetGroupMemberStart(std::uint16_t offsetMinutes, TDateTime groupStart)
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    RegisterImage &image = Core().NewSettingsImage;
    // The offset in days is offsetMinutes / 1440; for example, 7 minutes adds 0.00486 days.
    const TDateTime start(static_cast<double>(groupStart.value + offsetMinutes / 1440.0L));
    DecodeImage(QStringLiteral("Group member start of the new settings"), [&] {
        image.Range(18, 48);
        const int startYear = YearOf(start);
        std::uint8_t yearCode = IntToBCD(static_cast<std::uint16_t>(startYear % 100));
        if (YearCodedAsTurn(logger))
            yearCode = IntToBCD(startYear > image[20] + 2000 ? 3 : 2);
        PutStartDate(image, start, yearCode);
    });
    return start;
}

} // namespace pelagon
