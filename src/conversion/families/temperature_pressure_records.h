#pragma once

#include "conversion/formulas/util_conv.h"
#include "conversion/output/conversion_window.h"
#include "conversion/output/record_rows.h"
#include "conversion/values/data_tables.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace pelagon {

class FileWriter;

// The open outputs of a pass that these record routines write to; a null
// writer or table is simply not written.
struct TRecordOutputs {
    FileWriter *Dab = nullptr;
    FileWriter *Dat = nullptr;
    FileWriter *Oor = nullptr;
    TDataTables *Tables = nullptr;
    TRowFormat Format;
    TConversionWindow Window;
};

// The converted samples of the record in hand; index 0 the first sample,
// 1 the second.
struct TRecordSamples {
    std::array<std::uint16_t, 2> RawTemperature{};
    std::array<std::uint16_t, 2> RawPressure{};
    std::array<TTemperatureSample, 2> Temperature{};
    std::array<TPressureSample, 2> Pressure{};
    // The DV-out-of-range flags of the two temperature words; the pressure
    // and light of the record take the first one as their out-of-range case.
    bool TemperatureDvOut = false;
    bool TemperatureDvOut2 = false;
    // The pasteurisation columns of the row, empty for other recorders.
    QString PuText;
};

// The counters and switches of a running pass that the routines advance.
struct TRecordPass {
    bool FirstPass = true;
    bool Reconversion = false;
    bool LinearEstimation = false;
    bool TemperatureReference = false;
    bool PressureReference = false;
    bool Gravity = false;
    // The dive response shift's raw counts, when the pass collects them.
    std::vector<std::uint16_t> *RawList = nullptr;
    // The pasteurisation temperature in whole degrees Celsius.
    int PasteurisationLimit = 0;

    std::int32_t MeasNr = 0;
    std::int32_t RecordCount = 0;
    std::int32_t LastMeasNr = 0;
    std::int32_t LastRecordCount = 0;
    std::uint16_t IntervalRecordCount = 0;
    std::int32_t IntervalStep = 1;
    // Each record holds two samples of one interval.
    bool TwoSampleSwitch = false;
    // This family's interval output switches: temperature pairs, pressure pairs.
    TIntervalSwitchPair Switches;
    // Sub-samples written so far in the running burst.
    int SubSecondCounter = 0;

    TOOR TemperatureOOR;
    TOOR PressureOOR;
    TOOR LightOOR;

    TRecordSamples Samples;
};

// Converts the temperature word of sample index (0 or 1) into the pass's samples.
void ConvertRecordTemperature(TRecordPass &pass, int index, std::uint16_t raw);

// Two temperature samples, one row each; the first arrives converted.
void WriteTemperaturePair(TRecordPass &pass, const TRecordOutputs &out, std::uint16_t secondRaw);
// The same for a family whose second channel the record does not carry:
// its column is written as missing in both rows.
void WriteTemperaturePairWithGap(TRecordPass &pass, const TRecordOutputs &out, std::uint16_t secondRaw);
// Two pressure samples, one row each, the temperature column missing.
void WritePressurePair(TRecordPass &pass, const TRecordOutputs &out, std::uint16_t firstRaw,
                       std::uint16_t secondRaw);
// One temperature and one pressure sample in one row, or a pair routine when
// the interval switches ask for it (then rawT and rawP are the two samples
// of that pair). The temperature arrives converted when no pair is asked for.
void WriteTemperaturePressureRecord(TRecordPass &pass, const TRecordOutputs &out, std::uint16_t rawT,
                                    std::uint16_t rawP);

} // namespace pelagon
