#pragma once

#include "conversion/formulas/util_conv.h"
#include "conversion/output/conversion_window.h"
#include "conversion/output/record_rows.h"
#include "core/model/logger_type.h"
#include "platform/date_time.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace pelagon {

class FileWriter;
class TData;
class TDownloadReader;

// The option flags of one interval row.
enum TIntervalOption : std::uint8_t {
    OptionHeartRate = 0,
    OptionRF = 1,
    OptionBlink = 2,
    OptionFilter = 3,
    OptionBurst = 4,       // burst; ten samples a second on the Vostrel TD
    OptionFifteenHz = 5,   // fifteen samples a second on the Vostrel TD
    OptionTiltBurst = 6,   // tilt burst; five samples a second on the Vostrel TD
};

// The flags that an interval row's option byte gives on a recorder.
std::array<bool, 7> IntervalOptionFlags(TLoggerType type, std::uint8_t firmware, std::uint8_t option);
// The flags of all seven rows, from the image the calibration source names,
// into the conversion state.
void DecodeIntervalOptions();

// The raw counts of a Vostrel CTD record: the first channel, temperature,
// the two conductivity counts and pressure. bytes holds at least ten bytes,
// low byte first. Unless raw is set the counts are taken above the zero
// readings (A: temperature and pressure, B: conductivity).
std::array<std::uint16_t, 5> AssembleCTDWords(std::span<const std::uint8_t> bytes, bool noPressure, bool raw,
                                              long double zeroA, long double zeroB);

// The two conductivity counts of the Vostrel CTD as its .BCD row shows them.
std::pair<std::int64_t, std::int64_t> SplitConductivityWords(long double a, long double c);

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

// What a CTD record (and the eight-word record) needs of the running pass:
// its counters, the window, the open files and tables, the out-of-range
// records and the flags of the temperature and pressure conversions. A file
// or table pointer left null is not written.
struct TCTDPass {
    TCTDNumbering Numbering;
    TConversionWindow Window;
    TRowFormat Format;
    FileWriter *Dab = nullptr;
    FileWriter *Dat = nullptr;
    FileWriter *Bcd = nullptr;
    FileWriter *Oor = nullptr;
    TData *BpdTable = nullptr;
    TData *DabTable = nullptr;
    TData *DatTable = nullptr;
    TOOR *TemperatureOOR = nullptr;
    TOOR *PressureOOR = nullptr;
    TOOR *ConductivityOOR = nullptr;

    int ConductivityDegree = 5;
    // The second temperature word is converted here, as the engine converts
    // the first one.
    bool Collect = false;
    std::vector<std::uint16_t> *RawList = nullptr;
    bool LinearEstimation = false;
    bool TemperatureReference = false;
    bool FixedReference = false;
    bool PressureReference = false;
    bool Gravity = false;
    bool ConductivityOffset = false;

    // Moves the clock to the given measurement; the pass's time stepping
    // unless replaced.
    std::function<void(std::int32_t)> StepTime;

    // Phase 1's date and time texts and stamp, which the logic CTD's phase 3
    // record reuses.
    QString PhaseOneDateText;
    QString PhaseOneTimeText;
    TMeasurementStamp PhaseOneStamp;
};

// One CTD record's words: the first temperature sample as the engine
// converted it, and the raw words of the rest.
struct TCTDRecord {
    std::uint8_t Phase = 1;
    TTemperatureSample FirstTemperature;
    std::uint16_t SecondTemperature = 0;
    std::array<std::uint16_t, 2> Pressure{};
    std::array<std::uint16_t, 2> Conductivity{};
};

// What one sample of a CTD record came to.
struct TCTDSample {
    std::int32_t MeasNr = 0;
    bool Written = false; // inside the conversion window
    TTemperatureSample Temperature;
    TPressureSample Pressure;
    TConductivitySample Conductivity;
};

// The two samples of a record of TesselCTDNr or TesselLogicCTDNr: numbers,
// time, conversions, OOR lines, rows and statistics.
std::array<TCTDSample, 2> ConvertCTDRecord(TCTDPass &pass, TLoggerType type, const TCTDRecord &record);

// The satellite pop-up recorder's record: next number and time, its 16 bytes,
// and in the window its "DAB" and "DAT" table rows. False at the end of the
// download.
bool ConvertEightWordRecord(TCTDPass &pass, TDownloadReader &reader);

// The record of the satellite pop-up recorder: eight 16-bit words, low byte
// first. False when fewer than 16 bytes are left.
bool ReadEightWordRecord(TDownloadReader &reader, std::array<std::uint16_t, 8> &words);
// Its rows in the "DAB" and "DAT" tables (either may be missing): the words
// reordered, and fixed placeholder values.
void AddEightWordRows(const std::array<std::uint16_t, 8> &w, std::uint32_t measNr, TDateTime time, TData *dab,
                      TData *dat);

} // namespace pelagon
