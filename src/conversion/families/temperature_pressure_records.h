#pragma once

#include "conversion/formulas/util_conv.h"
#include "conversion/output/conversion_window.h"
#include "conversion/output/record_rows.h"
#include "conversion/values/data_tables.h"
#include "conversion/families/ctd_numbering.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace pelagon {

class FileWriter;

// The open outputs of a pass that these record routines write to; a null
// writer or table is simply not written.
struct TRecordOutputs {
    FileWriter *Dab = nullptr;
    FileWriter *Dat = nullptr;
    FileWriter *Oor = nullptr;
    FileWriter *Btd = nullptr;
    FileWriter *Bcd = nullptr;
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
    std::array<std::uint16_t, 2> RawInnerTemperature{};
    // The Vostrel TD's sample (its temperature and pressure copied into the
    // first slots above), and the two samples of a resistance/voltage
    // pressure recorder.
    TTDSample TD;
    std::array<TPaineSample, 2> Paine{};
    // The DV-out-of-range flags of the two temperature words; the pressure
    // and light of the record take the first one as their out-of-range case.
    bool TemperatureDvOut = false;
    bool TemperatureDvOut2 = false;
    // The pasteurisation columns of the row, empty for other recorders.
    QString PuText;
};

// The counters, switches and out-of-range records of a running pass that the
// record routines of every family advance. One pass owns one of these.
struct TRecordPass {
    bool FirstPass = true;
    bool Reconversion = false;
    bool LinearEstimation = false;
    bool TemperatureReference = false;
    bool InnerTemperatureReference = false;
    bool PressureReference = false;
    // The light reference is taken off every light value.
    bool LightReference = false;
    // Light counts outside the calibration range are kept (the identity
    // line) instead of replaced.
    bool LightEstimation = false;
    bool Gravity = false;
    // The pressure is compensated at the fixed reference temperature.
    bool FixedReference = false;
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
    TOOR InnerTemperatureOOR;
    TOOR PressureOOR;
    TOOR LightOOR;
    TOOR ConductivityOOR;
    std::array<TOOR, 3> AngleOOR{}; // X, Y, Z

    TRecordSamples Samples;

    // The CTD records' phase bookkeeping; their measurement numbers are
    // MeasNr and RecordCount above.
    TCTDNumbering Ctd;
    // Phase 1's date and time texts and stamp, which the logic CTD's phase 3
    // record reuses.
    QString PhaseOneDateText;
    QString PhaseOneTimeText;
    TMeasurementStamp PhaseOneStamp;
    int ConductivityDegree = 5;
    bool ConductivityOffset = false;

    // Moves the clock to the given measurement; the conversion's time
    // stepping unless replaced (tests).
    std::function<void(std::int32_t)> StepTime;
};

// Moves the pass's clock to measurement nr.
void StepPassTime(const TRecordPass &pass, std::int32_t nr);

// Converts the temperature word of sample index (0 or 1) into the pass's samples.
void ConvertRecordTemperature(TRecordPass &pass, int index, std::uint16_t raw);

// Two temperature samples, one row each; the first arrives converted.
void WriteTemperaturePair(TRecordPass &pass, const TRecordOutputs &out, std::uint16_t secondRaw);
// The same for a family whose second channel the record does not carry:
// its column is written as missing in both rows.
void WriteTemperaturePairWithGap(TRecordPass &pass, const TRecordOutputs &out, std::uint16_t secondRaw);
// Where a pressure pair's rows come from: a temperature-and-pressure
// recorder's secondary rows, whose temperature column stays empty, or a
// pressure-only variant, whose .DAT has no temperature column at all.
enum class TPressurePairColumns { TemperatureGap, PressureOnly };
// Two pressure samples, one row each.
void WritePressurePair(TRecordPass &pass, const TRecordOutputs &out, std::uint16_t firstRaw, std::uint16_t secondRaw,
                       TPressurePairColumns columns);
// One temperature and one pressure sample in one row, or a pair routine when
// the interval switches ask for it (then rawT and rawP are the two samples
// of that pair). The temperature arrives converted when no pair is asked for.
void WriteTemperaturePressureRecord(TRecordPass &pass, const TRecordOutputs &out, std::uint16_t rawT,
                                    std::uint16_t rawP);

// Converts the temperature, pressure and inner-temperature words of a
// Vostrel TD record (before its measurement number moves on).
void ConvertTDRecordSample(TRecordPass &pass, std::uint16_t rawT, std::uint16_t rawP, std::uint16_t rawTi);
// Its row: the next measurement, with the sub-second time of the interval's
// five, ten or fifteen samples a second. output: the engine wants rows for
// this record; oorLines: with its out-of-range lines.
void WriteTDRecord(TRecordPass &pass, const TRecordOutputs &out, bool output, bool oorLines);

// The two samples of a resistance/voltage pressure recorder's record, each
// given as its temperature, pressure and inner-temperature words.
struct TPaineRecordWords {
    std::uint16_t Temperature = 0;
    std::uint16_t Pressure = 0;
    std::uint16_t InnerTemperature = 0;
};
void ConvertPaineRecord(TRecordPass &pass, const TRecordOutputs &out, const TPaineRecordWords &first,
                        const TPaineRecordWords &second);
// Moves on to the next measurement and writes the rows of sample index
// (0 or 1), already converted into the pass.
void WritePaineSampleRows(TRecordPass &pass, const TRecordOutputs &out, int index);

// The light of a record: the raw 10-bit count, the count after temperature
// correction and out-of-range handling, and the value in the light unit.
struct TLightSample {
    std::uint16_t Raw = 0;
    long double Count = 0;
    long double Value = 0;
    std::uint8_t DvResult = 0;
    std::uint8_t UvResult = 0;
};
// temperatureCelsius: the record's temperature, for the correction.
TLightSample ConvertLightSample(TRecordPass &pass, std::uint16_t raw, long double temperatureCelsius);

} // namespace pelagon
