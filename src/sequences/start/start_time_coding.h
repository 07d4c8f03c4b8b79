#pragma once

#include "platform/date_time.h"

#include <cstdint>
#include <functional>

namespace pelagon {

// The start of the sequence (the definition's start date and time) coded into
// the start registers of NewSettingsImage for the current recorder: older
// firmware counts down hours, minutes and seconds from its initiation, newer
// firmware whole minutes, and the newest takes the start date itself.

using TClockNow = std::function<TDateTime()>;

// Recorders whose start the program times itself: their delay runs from a
// whole minute.
bool UsesStartSynchronization();

// The start-time check of the recorders that time their own start: codes the
// registers or shows why the start time is refused, and then, on newer
// firmware without a start date, waits until the delay's seconds lie in
// 10..40 and (with recheck) codes once more. 2 go on, 0 refused
// (SnmsStartTimeError and failure code 13 set, NmsMultiMode cleared). The
// waits run on the link's wait object.
int ValidateSnmsStartTime(bool recheck);
int ValidateSnmsStartTime(bool recheck, const TClockNow &now);

// 0 registers set, 1 start time too close (or no delay left), 2 delay too long.
int ComputeStartRegisters();
int ComputeStartRegisters(TDateTime now);

// The synchronised types: hours and minutes of the delay into the registers
// and SynchronizationTarget, the moment to send them. False when no whole
// minute of delay is left or the delay is too long (then with its box).
bool ComputeSyncStartDelay();
bool ComputeSyncStartDelay(TDateTime now);

// A radio group member starts offsetMinutes after the group; its start date
// goes into the start registers. Returns the member's start.
TDateTime SetGroupMemberStart(std::uint16_t offsetMinutes, TDateTime groupStart);

} // namespace pelagon
