#pragma once

#include "platform/register_image.h"
#include "recorder-sim/sim_memory.h"
#include "recorder-sim/sim_types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <span>
#include <string>
#include <vector>

namespace pelagon::sim {

// Realistic recorded memory: the recorder measures chosen physical values,
// turns each into the raw count its own calibration polynomial maps onto
// that value, and stores the counts in the record layout of its type, bank
// by bank. Alongside it says, per measurement, which value each stored count
// stands for, so a test can predict what a conversion of the download gives.

// One calibration polynomial as the recorder's image holds it: six
// coefficients c0..c5, each ten registers.
struct TSimPolynomial {
    std::array<long double, 6> C{};

    long double operator()(long double x) const;
    bool IsZero() const;
};
TSimPolynomial ReadPolynomial(const RegisterImage &image, int firstRegister);

// The x in [low, high] where the polynomial takes value, by bisection; a
// calibration curve is monotonic over its counts, which is all this needs.
// nullopt when the polynomial does not reach value over the interval.
std::optional<long double> InvertPolynomial(const TSimPolynomial &polynomial, long double value, long double low,
                                            long double high);

// Two 12-bit words in three bytes: A's low byte, B's low byte, then B's high
// nibble above A's.
std::array<std::uint8_t, 3> PackTriple(std::uint16_t wordA, std::uint16_t wordB);
// The CTD's conductivity triple has its nibbles the other way round: the
// first word's low byte comes second and its high nibble goes below.
std::array<std::uint8_t, 3> PackConductivityTriple(std::uint16_t first, std::uint16_t second);

// A heart-rate burst: samples of the heart's signal, ten bits each, four
// in five bytes.
inline constexpr int BurstSamples = 600;
// Four samples in the order taken: the low bytes of the last to the first,
// then a byte of their high bits, the last's in bits 6-7 down to the
// first's in bits 0-1.
std::array<std::uint8_t, 5> PackBurstGroup(std::array<std::uint16_t, 4> samples);

// What the recorder leaves in the bytes at a bank's end that hold no record.
inline constexpr std::uint8_t BankFiller = 0xFF;
// The byte of its own that opens a packet of the heart-rate recorders.
inline constexpr std::uint8_t LeadingByte = 0x00;

// Offsets in the downloaded memory at which a new bank begins: records never
// run across one, so the bytes before it that no whole record fills are
// filler. Empty for a memory that records run through without banks.
std::vector<std::size_t> BankStarts(const TSimPacketPlan &plan, std::size_t capacity);
// Offsets of the bytes of the recorder's own that lead a packet; records run
// on around them.
std::vector<std::size_t> LeadingByteOffsets(const TSimPacketPlan &plan, std::size_t capacity);

// Where the recorder's firmware ends the records of a bank: after the
// record part that brings the bank's record bytes to End (or past it, when
// MoreThan), it leaves Fillers bytes and opens the next bank. A record may
// run over End; the bytes the bank's end leaves are what decides.
struct TSimBankEnd {
    std::size_t End = 0;
    bool MoreThan = false;
    int Fillers = 0;
};
struct TSimBankLayout {
    std::optional<TSimBankEnd> First;
    std::optional<TSimBankEnd> Later; // nullopt: the banks after the first run on without an end
};
// The layout of a recorder of type at that firmware; nullopt for a memory
// that records run through (flash, the heart-rate recorders, the USB
// recorders, the irva's large memory).
std::optional<TSimBankLayout> BankLayout(const TSimType &type, std::uint8_t firmware);

// Appends records to the memory, moving to the next bank (and filling the
// rest of the current one) when a record part does not fit, and putting the
// leading bytes in their places.
class TSimRecordWriter {
public:
    TSimRecordWriter(std::size_t capacity, std::vector<std::size_t> bankStarts,
                     std::vector<std::size_t> leadingBytes = {});
    // Banks ended as the layout says, after the part that reaches their end.
    TSimRecordWriter(std::size_t capacity, TSimBankLayout layout);

    // False when the part no longer fits in the memory; the banks it went
    // past stay filled.
    bool Put(std::span<const std::uint8_t> part);
    // Drops what was written after size bytes (a record that did not fit whole).
    void Truncate(std::size_t size);
    // Where the last part that fitted began, after the filler it passed.
    std::size_t LastPartStart() const { return lastStart_; }

    const std::vector<std::uint8_t> &Bytes() const { return bytes_; }
    std::vector<std::uint8_t> TakeBytes() { return std::move(bytes_); }

private:
    bool IsLeading(std::size_t offset) const;

    std::size_t capacity_;
    std::vector<std::size_t> bankStarts_;
    std::vector<std::size_t> leadingBytes_;
    std::vector<std::uint8_t> bytes_;
    std::size_t lastStart_ = 0;
    std::optional<TSimBankLayout> layout_;
    std::vector<std::size_t> bankOpenings_; // where each bank after the first begins
};

// What the recorder measured at one measurement.
struct TSimPhysical {
    long double Temperature = 15;      // °C
    long double Pressure = 20;         // bar
    long double InnerTemperature = 15; // °C
    int HeartRate = 60;                // beats a minute, 0..1023
    int Quality = 0;                   // quality index of the heart rate, 0..3
};

enum class TSimChannel { Temperature, Pressure, InnerTemperature };

// Deliberate oddities at known measurements: a count outside the
// calibration range (SimRawLow..SimRawHigh), or a spike of SpikeSize in
// the value itself, still within the range. A chosen value whose count
// falls outside the range counts as above or below it too.
enum class TSimOddity { None, AboveRange, BelowRange, Spike };
struct TSimOddityAt {
    int Measurement; // from 1
    TSimChannel Channel;
    TSimOddity Oddity;
};
inline constexpr int AboveRangeCount = 4000;
inline constexpr int BelowRangeCount = 100;
inline constexpr long double TemperatureSpike = 8.0L; // °C
inline constexpr long double PressureSpike = 10.0L;   // bar

struct TSimProfile {
    int Measurements = 0;
    // One per measurement, from measurement 1; past its end, RealisticValue.
    std::vector<TSimPhysical> Values;
    std::vector<TSimOddityAt> Oddities;
    // Off: only the memory, for a memory of millions of measurements.
    bool KeepExpected = true;
};
// A slow daily temperature swing on a rise, a pressure that goes down from
// 15 bar to 55 and up again over the measurements, an inner temperature
// following the water's, a heart rate with a few poor quality indexes.
// index from 0.
TSimPhysical RealisticValue(int index, int measurements);
// Those values, with temperature counts above and below the range at
// measurements 7 and 13, a pressure count above it at 21 and a temperature
// spike at 30 (those that lie within the count).
TSimProfile RealisticProfile(int measurements);

// Per measurement, what the stored counts stand for. Values are those of
// the whole counts the recorder stored (what the chosen values became), by
// the recorder's own polynomials; a channel the type does not record, or
// whose calibration its image lacks, has none. A pressure count is
// compensated for the measured temperature first, held within the
// temperature's calibration range as the program holds it, and where that
// compensated count lies outside the calibration range (200..3900) the
// value is that of the whole count it rounds to.
struct TSimExpected {
    int Number = 0; // the measurement number a conversion gives it, from 1
    int Taken = 0;  // which of the recorder's measurements it is, from 1 (a wrapped ring's differs)
    TSimPhysical Chosen;
    std::optional<int> TemperatureCount;
    std::optional<int> PressureCount;
    std::optional<int> InnerTemperatureCount;
    std::optional<int> HeartWord; // quality index in bits 10-11, rate below
    std::optional<long double> Temperature;
    std::optional<long double> Pressure;
    std::optional<long double> InnerTemperature;
    std::optional<int> HeartRate;
    std::optional<int> Quality;
    std::vector<int> Burst; // the heart-rate burst recorded with it, in the order taken; empty for none
    TSimOddity Oddity = TSimOddity::None;
    TSimChannel OddChannel = TSimChannel::Temperature;
};

// The logic recorder stores only the measurements past its pressure limit
// (set to 30 bar by PrepareRealisticImages): Measurements holds those, with
// their numbers among all it took, and MeasurementCount counts all it took.
// The Sarvo R records into a ring: once it is full the recorder writes over
// its oldest measurements from the ring's start again, counting the wraps;
// Measurements then holds what the ring keeps, oldest first.
struct TSimRecording {
    std::vector<std::uint8_t> Memory;
    std::vector<TSimExpected> Measurements; // empty unless the profile keeps them
    int MeasurementCount = 0;               // stored, whether kept or not
    int RingWraps = 0;                      // Sarvo R: how often its ring filled
    std::size_t RingPosition = 0;           // Sarvo R: where it writes next, in bytes
};

// Whether the generator knows the record layout of the type at that
// firmware, and the calibration it is converted with. The classic Vostrel
// from firmware 2 converts through a pressure-sensor constant set that its
// image does not hold, and the Vostrel CTD below firmware 6 stores its
// counts against a zero reading, so they have none.
bool HasRealisticMemory(int type, std::uint8_t firmware);

// Makes the images fit for realistic memory: interval 1 without its
// per-interval option, so every record carries all channels; an inner
// temperature calibration where the type measures one; the Vostrel CTD and
// TD without a pressure temperature compensation. The image CRC is stored
// again.
void PrepareRealisticImages(const TSimType &type, std::uint8_t firmware, RegisterImage &rid, RegisterImage &ram);

// The memory a recorder of type with that information image records for the
// profile, and what each measurement should convert to. Stops early when the
// memory is full; a type that stores two measurements a record stores them
// whole, so an odd count grows by one. The image decides what is recorded
// beyond the type's layout: sub-type 0x10 in register 1 makes a Tessel
// temperature-and-pressure recorder (the sarvo from firmware 11) measure
// two temperatures a triple, 0x20 two pressures; bit 4 of interval 1's
// flags (register 66) has a heart-rate recorder record a burst with each
// measurement from the second on, before the measurement's triple (after
// it on the hulma-HRT below firmware 5). Throws std::invalid_argument where
// HasRealisticMemory is false.
TSimRecording GenerateRecording(const TSimType &type, std::uint8_t firmware, const RegisterImage &rid,
                                const TSimProfile &profile);

// How a conversion is set: what the program's reconversion dialogs and
// retrieval options may change. The defaults are a conversion as the
// program ships: °C and bar, no offsets, the counts tested against the
// calibration range and kept as they are when outside, the pressure
// compensated at the water's temperature held within the temperature's
// calibration range.
enum class TSimPressureUnit { Bar, Metre, Fathom, Psi };
// What becomes of a count outside the limits: kept, the last count that
// was inside (from 1000 before the first), or the limit it crossed.
enum class TSimOutsideCount { Keep, LastInside, Limit };
// The water's temperature the pressure is compensated at when the
// temperature's count lies outside its calibration range: the range's
// nearer end, the temperature as it is, or no compensation at all.
enum class TSimOutsideTemperature { Limit, AsIs, NoCompensation };
struct TSimConversionOptions {
    bool Fahrenheit = false;
    TSimPressureUnit PressureUnit = TSimPressureUnit::Bar;
    // Subtracted from the temperature (°C) and the pressure (bar).
    std::optional<long double> TemperatureOffset;
    std::optional<long double> PressureOffset;
    // A fixed water temperature (°C) the pressure is compensated at.
    std::optional<long double> FixedReference;
    // A pressure-only recorder's own water temperature (°C) for its
    // compensation; without it, its calibration's reference temperature.
    std::optional<long double> PressureOnlyReference;
    // Outside the limits, an estimate instead of the count's replacement:
    // the temperature of the count as it is, the pressure on the straight
    // line through the pressure's values at the limits' ends.
    bool TemperatureEstimation = false;
    bool PressureEstimation = false;
    // g in m/s² for depth; without it the standard 9.80665.
    std::optional<long double> Gravity;
    bool Seawater = false; // depth for a density of 1.026
    bool ZeroNegativePressure = false;
    bool NoTemperatureCompensation = false;
    TSimOutsideTemperature OutsideTemperature = TSimOutsideTemperature::Limit;
    // The count limits a conversion tests against; without them the calibration range.
    std::optional<std::pair<int, int>> TemperatureLimits;
    std::optional<std::pair<int, int>> PressureLimits;
    TSimOutsideCount OutsideCount = TSimOutsideCount::Keep;
    // A pressure drift in bar per second, from FirstElapsed seconds at the
    // first measurement on, Interval seconds a measurement.
    std::optional<long double> PressureRate;
    long double FirstElapsed = 0;
    long double Interval = 600;
};

// What a conversion so set gives for each measurement of a recording, in
// the units chosen: the temperature in °C or °F, the pressure in bar, m,
// fathom or psi. Counts an estimate each where the straight line stood in.
struct TSimConvertedValue {
    std::optional<long double> Temperature;
    std::optional<long double> Pressure;
};
struct TSimConversion {
    std::vector<TSimConvertedValue> Values; // one per kept measurement, in order
    int TemperatureEstimates = 0;
    int PressureEstimates = 0;
    // The water temperature (°C) a recorder without a temperature of its own
    // has its pressure compensated at: its own reference when the options
    // give one, else the temperature its pressure calibration refers to.
    // Unset for a recorder that measures no pressure.
    std::optional<long double> PressureOnlyWaterTemperature;
};
// rid is the image the recording was made with (its calibration and
// sub-type); the recording must keep its measurements. Without limits of
// the user's, counts are tested against the image's calibration range
// where the conversion takes it, else against full scale (0..4095).
TSimConversion ConvertRecording(const TSimType &type, const RegisterImage &rid, const TSimRecording &recording,
                                const TSimConversionOptions &options);
// Reads one setting "NAME=VALUE" (or a lone NAME for a switch) into
// options; false for a name or value it does not know. The names:
// fahrenheit, pressure-unit=bar|m|fathom|psi, temperature-offset=°C,
// pressure-offset=bar, fixed-reference=°C, pressure-only-reference=°C,
// temperature-estimation, pressure-estimation, gravity=g, seawater,
// zero-negative, no-compensation, outside-temperature=limit|as-is|none,
// temperature-limits=LOW:HIGH, pressure-limits=LOW:HIGH,
// outside-count=keep|last|limit, pressure-rate=bar/s, first-elapsed=s,
// interval=s.
bool ParseConversionOption(const std::string &setting, TSimConversionOptions &options);
// The expected values of ExpectedValuesText converted with the options,
// in a table of number, temperature and pressure in the chosen units.
std::string ConvertedValuesText(const TSimType &type, const RegisterImage &rid, const TSimRecording &recording,
                                const TSimConversionOptions &options);

// The counts a live reading of chosen values gives: temperature, pressure
// (compensated for the temperature) and inner temperature, by the image's
// own polynomials; the middle of the range where the image lacks one.
struct TSimCounts {
    int Temperature = 0;
    int Pressure = 0;
    int InnerTemperature = 0;
};
TSimCounts CountsOf(const TSimType &type, const RegisterImage &rid, const TSimPhysical &value);

// The expected values as text, one tab-separated line per measurement under
// a heading line; "-" where a measurement has no value. A recording with
// heart-rate bursts adds a second table: per burst the measurement's
// number and its samples in the order taken.
std::string ExpectedValuesText(const TSimType &type, const TSimRecording &recording);

} // namespace pelagon::sim
