#pragma once

#include "sequences/maintenance/step_log.h"

#include <cstdint>

namespace pelagon {

// Puts the connected recorder into its power-saving sleep: checks its ID,
// optionally tests its clock, writes its own information image back with the
// state register (45) set to stateValue, clearing the sequence number and
// writing a new battery fraction with the PC time when asked, and ends the
// connection. True when the recorder sleeps; Link().TestFailedFlag tells a
// failed clock test. Runs on a worker; the view is the "Sleep Mode" log.
bool ActivateSleepMode(bool clockTest, bool clearSequenceNumber, std::uint8_t stateValue,
                       std::uint16_t batteryFraction, bool writeBatteryFraction, IStepLogView &view);

} // namespace pelagon
