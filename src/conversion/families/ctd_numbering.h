#pragma once

#include "core/model/logger_type.h"

#include <cstdint>

namespace pelagon {

// Numbers the two samples of a CTD record by its phase: the logic CTD's
// phase 3 record gives its first sample the number of phase 1 again and
// then carries on from where it was.
struct TCTDNumbering {
    std::int32_t MeasNr = 0;
    std::int32_t RecordCount = 0;
    int Cycle = 0;                 // 0..8
    std::int32_t PhaseOneNr = 0;   // taken in phase 1
    std::int32_t ReachedNr = 0;    // before phase 3 went back
    bool ReusesPhaseOneTime = false; // the first sample reuses phase 1's date and time
};
// Before the first sample; stepsTime: the clock moves on for it.
bool BeginCTDRecord(TCTDNumbering &n, TLoggerType type, std::uint8_t phase);
// Before the second sample (the clock always moves on).
void BeginSecondCTDSample(TCTDNumbering &n, TLoggerType type);

} // namespace pelagon
