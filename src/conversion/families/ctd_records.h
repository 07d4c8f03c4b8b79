#pragma once

#include "conversion/families/temperature_pressure_records.h"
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
std::array<TCTDSample, 2> ConvertCTDRecord(TRecordPass &pass, const TRecordOutputs &out, TLoggerType type,
                                          const TCTDRecord &record);
// The logic CTD keeps a record's first sample in a slot of its own: its
// triple takes the measurement number and time (phase 1), and the record
// that completes it (phase 3, converted by ConvertCTDRecord) comes back to
// them.
void BeginLogicCTDRecord(TRecordPass &pass);

// The Tessel CTD's -T variant: the conductivity word of a record whose
// temperature the pass has converted into the first sample and whose
// measurement it has numbered; OOR lines, rows and statistics.
void ConvertTemperatureConductivityRecord(TRecordPass &pass, const TRecordOutputs &out, std::uint16_t rawC);

// The Vostrel CTD's record from its assembled words (first channel,
// temperature, two conductivity counts, pressure): the next measurement, its
// conversions, OOR lines, rows and statistics. tVariant: no pressure.
void ConvertVostrelCTDRecord(TRecordPass &pass, const TRecordOutputs &out, const std::array<std::uint16_t, 5> &words,
                             bool tVariant);

// The satellite pop-up recorder's record: next number and time, its 16 bytes,
// and in the window its "DAB" and "DAT" table rows. False at the end of the
// download.
bool ConvertEightWordRecord(TRecordPass &pass, const TRecordOutputs &out, TDownloadReader &reader);

// The record of the satellite pop-up recorder: eight 16-bit words, low byte
// first. False when fewer than 16 bytes are left.
bool ReadEightWordRecord(TDownloadReader &reader, std::array<std::uint16_t, 8> &words);
// Its rows in the "DAB" and "DAT" tables (either may be missing): the words
// reordered, and fixed placeholder values.
void AddEightWordRows(const std::array<std::uint16_t, 8> &w, std::uint32_t measNr, TDateTime time, TData *dab,
                      TData *dat);

} // namespace pelagon
