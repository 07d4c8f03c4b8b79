#pragma once

#include "sequences/battery_estimate.h"
#include "sequences/files/nms_definition_file.h"
#include "sequences/image/image_inputs.h"
#include "sequences/image/quorvan_settings.h"
#include "sequences/report/nms_estimate.h"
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

    // ---- What the new-settings image is built from besides the definition ----
    std::uint16_t NewSequenceNumber = 0;
    TQuorvanSettings QuorvanSettings;
    TTarnelTxSequenceSettings TarnelTx;
    // Copied in by whoever loads the recorder's settings file and calibration.
    TLogicLevelSetting LogicLevel;
    // The radio slot the last group start gave this recorder (types 24, 26, 27).
    std::uint8_t LastGroupRadioSlot = 0;
    // The file of the 82 bytes of Argos orbit data the Quorvan image carries;
    // empty: "ArgosOrbital.bin" in the program folder.
    QString ArgosOrbitalFile;

    // ---- Start-time coding ----
    // Set when the start time was refused; the start ends with SnmsFailureCode.
    bool SnmsStartTimeError = false;
    int SnmsFailureCode = 0;
    // When the synchronised types must be sent their settings.
    TDateTime SynchronizationTarget;

    // ---- Start of a new measurement sequence ----
    // Data path + NewSequenceNumber + recorder ID: where the new sequence's
    // files go (.MDD, .MDT); empty until a start has got that far.
    QString SequenceFileBase;
    // The minute offset of the last radio-group member started.
    std::uint16_t GroupMemberStartOffset = 0;

    // ---- The duration and battery report ----
    TNmsEstimate NmsEstimate;
    long double WeeklyBatteryUsage = 0;
    // Where the .NMS reports go; empty: the folder NMS of the data folder.
    QString NmsDirectory;

    // ---- Templates ----
    TTemplateList Templates;
    // Empty: "Templets.INI" in the data folder.
    QString TemplateListFile;
};

// The one sequence state of the program.
SequenceState &Sequences();
// Back to the state of a fresh start (tests).
void ResetSequenceState();

} // namespace pelagon
