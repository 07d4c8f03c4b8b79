#pragma once

#include "sequences/battery_estimate.h"
#include "sequences/sequence_definition.h"

#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

// Everything program-wide that the measurement-sequence programming keeps
// for the whole run. A default-constructed state is the state of a fresh start.
struct SequenceState {
    TNmsDefinition Nms;

    // The "High Res type" option of type 0.
    bool HighResType = false;

    // The battery estimate's own decoded copy of the sequence it replays.
    TBatteryCalcSetup BatteryCalcSetup;
    std::array<TIntervalSummary, 7> CalcIntervals{};
    TIntervalSequence CalcSequence{};
    // A replay stops after this many measurements whatever the registers
    // claim, so corrupt memory registers cannot hold the caller for minutes.
    std::uint64_t BatteryCalcRoundLimit = 50'000'000;

    // The first register the last comparison of NewSettingsImage and
    // ReadBackImage found different; 0 when they matched.
    std::uint16_t CompareMismatchRegister = 0;
    // The last recorder clock drift, in seconds and parts per million.
    bool ClockDriftValid = false;
    QString ClockDriftSecText = QStringLiteral("0");
    QString ClockDriftPpmText = QStringLiteral("0");
};

// The one sequence state of the program.
SequenceState &Sequences();
// Back to the state of a fresh start (tests).
void ResetSequenceState();

} // namespace pelagon
