/*
 * TDRFormState mirrors the reconversion definition dialog as plain fields. Load reads the
 * conversion and core settings into those fields and corrects values it cannot show. Store writes
 * the fields back after clamping them and fixing the measurement range and the start time. Refused
 * checks the time linear fields and stops at the first one outside its margins. Load records the
 * start date and time that Cancel puts back, and Cancel restores nothing else.
 */
#include "conversion/reconversion/data_definition_state.h"

#include "conversion/state/conversion_state.h"
#include "core/model/model_table.h"
#include "core/model/type_tables.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/services/start_time_boxes.h"
#include "core/state/core_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace pelagon {

namespace {

// Used below to express two minutes as a fraction of a day: 2 / 1440 ≈ 0.00139.
constexpr long double MinutesPerDayL = 1440.0L;

// The integer part of a TDateTime value is the day and the fraction is the time of day, so
// truncating gives midnight, e.g. 45000.75 becomes 45000.0.
TDateTime WholeDays(TDateTime value)
{
    return TDateTime(std::trunc(value.value));
}

// The margins are narrower than the fields allow: Minutes may hold up to MaxMinutes (9999), but
// only 1..1440 is accepted.
bool MinutesInMargins(int minutes)
{
    return minutes >= 1 && minutes <= 1440;
}

bool DaysInMargins(int days)
{
    return days >= 1 && days <= 3650;
}

void ShowMinutesFault()
{
    ShowKelvaraMessage(QStringLiteral("User Time Linear def. outside margins"), QStringLiteral("Time Linear Input Fault"),
                       MB_OK | MB_ICONERROR);
}

void ShowDaysFault()
{
    ShowKelvaraMessage(QStringLiteral("User Linear Pressure TimeSpan outside margins"),
                       QStringLiteral("Linear TimeSpan Input Fault"), MB_OK | MB_ICONERROR);
}

} // namespace

// The logger type indexes all three tables. A LargeMemoryMinVersion entry of 255 skips the
// large-memory branch for that type. The unsigned maximum is capped at INT32_MAX so the cast
// cannot wrap negative.
std::int32_t TDRFormState::RecorderCapacity()
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    const TLoggerType type = logger.GetLoggerType();
    const std::uint8_t largeFrom = LargeMemoryMinVersion[type];
    if (largeFrom != 255 && logger.FirmwareVersion >= largeFrom)
        return LargeMemoryMeasurements[type];
    return std::int32_t(std::min<std::uint32_t>(RecorderTypes[type].MaxMeasurements,
                                                 std::numeric_limits<std::int32_t>::max()));
}

// Seconds and milliseconds are dropped: only the hour and the minute reach the fields.
void TDRFormState::ShowStart(TDateTime date, TDateTime time)
{
    StartDate = WholeDays(date);
    int hour = 0, minute = 0, second = 0, msec = 0;
    DecodeTime(time, hour, minute, second, msec);
    StartHour = hour;
    StartMinute = minute;
}

void TDRFormState::Load()
{
    ConversionState &conversion = Conversion();
    TReconversionSettings &recon = conversion.Recon;
    CoreState &core = Core();

    conversion.ReconAllData = recon.ReconAllDataSaved;
    // A saved first number of 0 becomes 1. If the first number is then not below the last (first 1
    // and last 1, or last 0), the last becomes the recorder's capacity.
    if (recon.ReconFirstNrSaved == 0)
        recon.ReconFirstNrSaved = 1;
    if (recon.ReconFirstNrSaved >= recon.ReconLastNrSaved)
        recon.ReconLastNrSaved = RecorderCapacity();
    conversion.ReconLastNr = recon.ReconLastNrSaved;
    conversion.ReconFirstNr = recon.ReconFirstNrSaved;

    // Kept for Cancel, since MidDefinition works through the main window and then reads the start
    // back from the settings.
    openedStartDate_ = recon.ReconStartDate;
    openedStartTime_ = recon.ReconStartTime;
    ShowStart(recon.ReconStartDate, recon.ReconStartTime);

    IntervalsFromMid = conversion.ReconIntervalsFromMid;
    AllData = conversion.ReconAllData;
    ToNr = conversion.ReconLastNr;
    FromNr = conversion.ReconFirstNr;
    // Any calibration source other than 1 or 2 is shown as 0.
    CalibrationSource = core.CalibrationSource == 1 || core.CalibrationSource == 2 ? core.CalibrationSource : 0;

    // This is a reference into the conversion settings, so the resets below change the stored
    // method at once, not only on Store. Method 2 needs ranges from the RID, method 1 needs ranges
    // from the backup, and anything above 3 becomes 0.
    std::uint8_t &method = conversion.OutOfRange.DvOorMethod;
    RidValuesShown = core.CalibrationRangesFoundInRid;
    if (!RidValuesShown && method == 2)
        method = 0;
    RbdValuesShown = core.CalibrationRangesFoundInBackup;
    if (!RbdValuesShown && method == 1)
        method = 0;
    if (method > 3)
        method = 0;
    OorMethod = method;

    Comment = recon.ReconComment;
    const std::int32_t days = core.ConvertedMeasurementTime.Days;
    // A day count below 2, including 0 or a negative count, is shown as "1".
    LastTimeText = QStringLiteral("Last calc. meas. time (days):  ") +
                   (days < 2 ? QStringLiteral("1") : QString::number(days));

    const TTimeLinearCorrection &linear = core.TimeLinearCorrection;
    TimeLinearOn = linear.On;
    // The sign is split off: a stored -30 gives Minutes 30 with SubtractMinutes true.
    Minutes = std::min(std::abs(linear.Minutes), MaxMinutes);
    Days = std::min<int>(linear.SpanDays, MaxDays);
    SubtractMinutes = linear.Minutes < 0;

    // If both flags are set, the limit setting wins.
    TemperatureCorrection = core.LimitTempCorrOTCR ? 1 : core.NoTempCorrOTCR ? 2 : 0;
    const TLoggerType type = core.CurrentLogger.GetLoggerType();
    TemperatureCorrectionShown = (type == TesselBirdNr || PressureTypes[type]) && core.Edition != 3;
    RemoveFutureTimestamps = core.RemoveFutureTimestamps;
}

void TDRFormState::MidDefinition()
{
    MainWindow().CalcMidStartDateTime();
    const TReconversionSettings &recon = Conversion().Recon;
    ShowStart(recon.ReconStartDate, recon.ReconStartTime);
}

// This start is the one the last Store copied into the Previous fields.
void TDRFormState::Previous()
{
    const TReconversionSettings &recon = Conversion().Recon;
    ShowStart(recon.PreviousReconStartDate, recon.PreviousReconStartTime);
}

void TDRFormState::Store(TDateTime now)
{
    ConversionState &conversion = Conversion();
    TReconversionSettings &recon = conversion.Recon;
    CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.GetLoggerType();

    conversion.ReconAllData = AllData;
    recon.ReconAllDataSaved = AllData;
    // With all data, only the first number is reset; the last number and the saved range stay as
    // they were.
    if (AllData) {
        conversion.ReconFirstNr = 1;
    } else {
        std::int32_t to = ToNr;
        std::int32_t from = FromNr;
        // A CTD recorder's measurements come in pairs: the range keeps whole pairs.
        if (type == TesselCTDNr || type == TesselLogicCTDNr) {
            // Example: to 7 becomes 6 and from 4 becomes 3, so 3..6 holds the pairs (3,4) and
            // (5,6). A from of 1 stays 1.
            if (to % 2 != 0)
                --to;
            if (from >= 2 && from % 2 == 0)
                --from;
        }
        // A to of 0 becomes 1, and a last number of 1 forces from to 1. Otherwise from is kept
        // below the last: to 10 with from 12 gives from 9.
        conversion.ReconLastNr = to == 0 ? 1 : to;
        if (conversion.ReconLastNr == 1)
            from = 1;
        else if (from >= conversion.ReconLastNr)
            from = conversion.ReconLastNr - 1;
        conversion.ReconFirstNr = from;
        recon.ReconLastNrSaved = conversion.ReconLastNr;
        recon.ReconFirstNrSaved = from;
    }

    TDateTime time = EncodeTime(std::clamp(StartHour, 0, 23), std::clamp(StartMinute, 0, 59), 0, 0);
    recon.ReconStartDate = WholeDays(StartDate);
    const TDateTime today = WholeDays(now);
    const TDateTime timeOfDay(now.value - today.value);
    // Only a start on today's date is compared with now. A later date passes unchanged. Example:
    // now 10:00 and start 10:30 give 09:58.
    if (recon.ReconStartDate == today && time.value > timeOfDay.value) {
        // Just after midnight the correction stays on this day.
        time = TDateTime(std::max(0.0, timeOfDay.value - 2.0 / double(MinutesPerDayL)));
        ShowStartTimeMessage(QStringLiteral("Start time correction"), QStringLiteral("The Start time was in the future"),
                             QStringLiteral("The start time was changed to currenttime - 2min"),
                             TDateTime(recon.ReconStartDate.value + time.value));
    }
    recon.ReconStartTime = time;
    // These become the values Previous shows the next time.
    recon.PreviousReconStartDate = recon.ReconStartDate;
    recon.PreviousReconStartTime = recon.ReconStartTime;

    conversion.ReconIntervalsFromMid = IntervalsFromMid;
    core.CalibrationSource = CalibrationSource == 1 || CalibrationSource == 2 ? CalibrationSource : 0;
    conversion.OutOfRange.DvOorMethod = OorMethod <= 3 ? OorMethod : 0;
    recon.ReconComment = Comment;

    core.LimitTempCorrOTCR = TemperatureCorrection == 1;
    core.NoTempCorrOTCR = TemperatureCorrection == 2;

    TTimeLinearCorrection &linear = core.TimeLinearCorrection;
    if (TimeLinearOn) {
        linear.On = true;
        // Out-of-margin minutes keep the old stored value, and the days check below then uses that
        // old value.
        if (MinutesInMargins(Minutes))
            linear.Minutes = SubtractMinutes ? -Minutes : Minutes;
        else
            ShowMinutesFault();
        // A nonzero minutes value is required so the division below cannot divide by zero.
        if (DaysInMargins(Days) && linear.Minutes != 0) {
            linear.SpanDays = std::uint16_t(Days);
            // Offset is the number of seconds per minute of correction: 30 days with 60 minutes
            // gives 30 × 86400 / 60 = 43200.
            linear.Offset = std::abs(std::int32_t(std::nearbyint(double(Days) * 86400.0 / double(linear.Minutes))));
        } else {
            ShowDaysFault();
        }
    } else {
        linear.On = false;
    }
    core.RemoveFutureTimestamps = RemoveFutureTimestamps;
}

// Minutes are checked before days, so only the first fault's box appears even when both are out of
// margins.
TDRFormState::TField TDRFormState::Refused() const
{
    if (!TimeLinearOn)
        return TField::None;
    if (!MinutesInMargins(Minutes)) {
        ShowMinutesFault();
        return TField::Minutes;
    }
    if (!DaysInMargins(Days)) {
        ShowDaysFault();
        return TField::Days;
    }
    return TField::None;
}

void TDRFormState::Cancel()
{
    TReconversionSettings &recon = Conversion().Recon;
    recon.ReconStartDate = openedStartDate_;
    recon.ReconStartTime = openedStartTime_;
}

} // namespace pelagon
