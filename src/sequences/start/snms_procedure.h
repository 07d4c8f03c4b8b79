#pragma once

#include "platform/date_time.h"
#include "sequences/start/snms_view.h"
#include "sequences/start/start_time_coding.h"

#include <cstdint>

namespace pelagon {

// Start of a new measurement sequence: the connected recorder is checked,
// erased where its memory needs it, programmed with the sequence definition
// and started, and the sequence's images, reports and log line are written.
// Runs on a worker while the start window shows the lines.

// Failure codes of a start, as the error report and the start log name them.
enum TSnmsFailure : int {
    SnmsSettingsWriteFailed = 7,
    SnmsClockWriteFailed = 8,
    SnmsReadBackFailed = 9,
    SnmsComparisonFailed = 10,
    SnmsClearMemoryFailed = 11,
    SnmsInitiationFailed = 12,
    SnmsStartTimeInvalid = 13,
    SnmsStartDelayStopped = 14,
    SnmsIdReadFailed = 15,
    SnmsIdMismatch = 16,
    SnmsClockTestLinkFailed = 17,
    SnmsClockTestMismatch = 18,
};

// The whole start: 1 when the recorder was started, else 0. now is the PC
// clock (the synchronised wait, the start-time checks and the duration
// measurement read it).
std::uint8_t RunSnmsProcedure(ISnmsView &view);
std::uint8_t RunSnmsProcedure(ISnmsView &view, const TClockNow &now);

// The worker's body: Close disabled, the start run, anything it throws
// logged as "EXCEPTION NMS thread"; then the window closes itself after a
// start, or Close is enabled so the user can read why it failed.
std::uint8_t SnmsThreadProc(ISnmsView &view);
std::uint8_t SnmsThreadProc(ISnmsView &view, const TClockNow &now);

// The measured time from the settings write to the initiation, in ms, into
// SnmsMeasuredDuration and SnmsDuration: kept when 0 < ms < 50,000 (at
// least 1000 ms), else the type's default allowance.
void UpdateSnmsDuration(long double measuredMs);

// The settings write of step "New settings to recorder" alone, for the
// benchmark: the image of NewSettingsImage sent as the type wants it.
bool SendNewSettings();

} // namespace pelagon
