#pragma once

#include "core/model/logger_type.h"
#include "link/sleep/sleep_mode.h"

#include <QString>

#include <cstdint>

namespace pelagon {

// The log forms of the sleep and restore procedures show the same thing as
// the old recorders' "Sleep Mode" window: numbered lines, overwritten in place.
using IStepLogView = ISleepModeView;

// Panel 2 of the main window's status bar shows the link.
inline constexpr std::int32_t LinkStatusPanel = 2;

// How a recorder operation leaves the link: cable types close the port,
// box types keep it open and powered ("PowOn").
void EndMaintenanceLink(IStepLogView &view);

// Opens the log for a new operation: no failed test yet, the delay armed.
void BeginMaintenanceLog(IStepLogView &view);

// The "Retrieving recorder ID" step: the ID bytes into the receive buffer.
// False after FailMaintenanceStep.
bool RetrieveRecorderId(IStepLogView &view, TLoggerType type);

// A step that failed on the link: ends the link, shows the link error and
// closes the log. Always false, for the caller to return.
bool FailMaintenanceStep(IStepLogView &view);

// A write of the settings that failed: line shows the fault. When the
// recorder sent back other bytes than it was sent, it still listens, and a
// box asks to try the named operation again; any other failure is a
// FailMaintenanceStep. Always false.
bool FailSettingsWrite(IStepLogView &view, TStepLine &line, const QString &operation);

// Type 28 has no recorder behind it: sleep and restore refuse it with a box.
bool RefuseUnknownRecorder(const QString &caption);

} // namespace pelagon
