#pragma once

#include "core/model/logger_type.h"
#include "platform/date_time.h"
#include "platform/register_image.h"
#include "sequences/battery_model.h"
#include "sequences/sequence_definition.h"

#include <array>
#include <cstdint>

namespace pelagon {

// The inputs of one battery and memory estimate.
struct TBatteryCalcSetup {
    std::int32_t MemoryBytes = 0; // memory size of the recorder
    std::int32_t MemoryUsed = 0;  // memory the recorder reports as used
    long double EnergyAtInitiation = 0;
    long double Capacity = 0;
    TDateTime InitiationTime;
    TDateTime StartTime; // first measurement: initiation plus start delay
    std::uint16_t BlockSize = 0; // measurements per memory block
    std::uint8_t SuffixIndex = 0; // model-name suffix of a -T variant, 0 none
    std::int32_t LogicCodes = 80; // logic recorders: logged codes; GPS recorder: a 24-bit counter
    std::int32_t LogicBytes = 10; // logic recorders: memory left for level samples
    std::int32_t GpsFixes = 10;   // GPS recorder: fixes stored
    std::int32_t GpsExtra = 1;    // GPS recorder: second stored counter
    std::uint8_t HasSecondary = 0;
    std::uint8_t CalcMode = 0; // 1 one kind, 2 primary and secondary, 3 GPS recorder, 4 sonic recorder
    std::uint8_t CycleNow = 0;  // the recorder's position now: cycle,
    std::uint8_t SeqPosNow = 0; // place in the interval sequence
    std::int32_t CountNow = 0;  // and measurements in the current interval

    bool operator==(const TBatteryCalcSetup &) const = default;
};

// The energy, memory and duration the current recorder has spent on its
// measurement sequence, replayed measurement by measurement from the register
// image of source (0: the registers just read over the link with RidImage, 1
// RidImage, 2 MidImage) into the core's BatteryCalcResult. Types 28, 34 and
// 35 are not modelled: a message box says so and the result keeps its
// initial values. An image too short for the registers the estimate reads
// is reported in a message box the same way. Never throws.
void CalcBatteryAndMemoryUsage(std::uint8_t source);
// The same with the moment taken as now.
void CalcBatteryAndMemoryUsage(std::uint8_t source, TDateTime now);

// The steps of the estimate, for callers that fill the setup themselves.
// PrepareBatteryCalcSetup fills BatteryCalcSetup from the images and calls
// DecodeCalcIntervals; both throw EImageTooShort.
void PrepareBatteryCalcSetup(std::uint8_t source);
// The interval rows and sequence of a settings image into CalcIntervals,
// CalcSequence and the HasSecondary field of the setup.
void DecodeCalcIntervals(const RegisterImage &image);
// The replay on the prepared setup, intervals and sequence; source 1 never
// stops on the recorder's position.
void RunBatteryCalculation(std::uint8_t source, TDateTime now);

} // namespace pelagon
