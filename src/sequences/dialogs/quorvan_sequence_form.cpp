/*
 * Adds the release settings of the Quorvan pop-up recorder to the single-interval dialog's state.
 * LoadFromGlobals runs the single-interval load first. It then takes the blink and the release
 * limits from the stored Quorvan settings and proposes the current day, hour and minute as the
 * release time. StoreToGlobals runs the single-interval store first. It then writes the limits and
 * the run mode, and the other release fields only when the run mode is not simulation.
 */
#include "sequences/dialogs/quorvan_sequence_form.h"

#include "core/state/core_state.h"
#include "sequences/sequence_state.h"

#include <algorithm>
#include <cmath>

namespace pelagon {

std::uint8_t QuorvanTimeSlotCode(int index)
{
    // The index is clamped to 0..3 before shifting, so the codes are 1, 2, 4 and 8. An index of -1
    // gives 1, and 7 gives 8.
    return static_cast<std::uint8_t>(1 << std::clamp(index, 0, 3));
}

void TDefNMSQuorvanForm::LoadFromGlobals()
{
    TDefNMSForm::LoadFromGlobals();
    const TQuorvanSettings &q = Sequences().QuorvanSettings;
    Blink = q.Blink;
    const TDateTime now = Clock();
    // Flooring the day value drops the time of day, so the proposed date is the start of today.
    ReleaseDate = TDateTime(std::floor(now.value));
    // Only the hour and minute are kept; the seconds and milliseconds that are decoded are
    // ignored.
    int hour = 0, minute = 0, second = 0, msec = 0;
    DecodeTime(now, hour, minute, second, msec);
    ReleaseHour = hour;
    ReleaseMin = minute;
    for (std::size_t i = 0; i < Limits.size(); ++i)
        Limits[i] = q.ReleaseLimits[i];
    ProductionControls = Core().ProductionMode;
    // This replaces the interval that the base load just read from the settings.
    if (!ProductionControls)
        Interval = {0, 0, 20};
}

void TDefNMSQuorvanForm::StoreToGlobals(TDateTime &start)
{
    TDefNMSForm::StoreToGlobals(start);
    TQuorvanSettings &q = Sequences().QuorvanSettings;
    for (std::size_t i = 0; i < Limits.size(); ++i)
        q.ReleaseLimits[i] = static_cast<std::uint16_t>(std::clamp(Limits[i], 0, 65535));
    q.RunMode = static_cast<std::uint8_t>(std::clamp(RunMode, 0, 2));
    // A simulation run leaves the release settings of the real one alone.
    if (q.RunMode == 2)
        return;
    int year = 0, month = 0, day = 0;
    DecodeDate(ReleaseDate, year, month, day);
    q.ReleaseYear = static_cast<std::uint16_t>(year);
    q.ReleaseMonth = static_cast<std::uint16_t>(month);
    q.ReleaseDay = static_cast<std::uint16_t>(day);
    q.ReleaseHour = static_cast<std::uint8_t>(ReleaseHour);
    q.ReleaseMinute = static_cast<std::uint8_t>(ReleaseMin);
    q.TransmitMode = static_cast<std::uint8_t>(TransmitMode);
    q.TimeSlot = QuorvanTimeSlotCode(TimeSlot);
    const int seconds = Interval[0] * 3600 + Interval[1] * 60 + Interval[2];
    // The number of samples in one bulk period. For example, 2 minutes at a 0:00:20 interval gives
    // 120 / 20 = 6. A zero interval, or a bulk period shorter than one interval, gives 0, and the
    // clamp raises it to 1.
    const int bulk = seconds > 0 ? BulkMinutes * 60 / seconds : 0;
    q.BulkStorageCount = static_cast<std::uint16_t>(std::clamp(bulk, 1, 65535));
    // Both values are plain degrees from the degree, minute and second spins; no hemisphere sign
    // is applied.
    q.ReleaseLatitude = static_cast<float>(Location.GetLatitude());
    q.ReleaseLongitude = static_cast<float>(Location.GetLongitude());
    q.Blink = Blink;
}

} // namespace pelagon
