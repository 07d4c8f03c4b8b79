#pragma once

#include "platform/register_image.h"
#include "recorder-sim/sim_types.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace pelagon::sim {

// The day the recorder's sequence was initiated, at 10:30, to measure from
// 12:00 the same day.
struct TSimDay {
    int Year = 2024;
    int Month = 5;
    int Day = 1;

    bool operator==(const TSimDay &) const = default;
};

// What a simulated recorder's register images say about it.
struct TSimRecorderFacts {
    const TSimType *Type = nullptr;
    std::uint16_t Serial = 0;
    std::uint8_t Firmware = 0;
    std::uint16_t SequenceNumber = 12;
    std::uint8_t State = 0; // register 45: 0 measuring, 1 to 3 asleep
    std::size_t MemoryUsed = 0; // recorded bytes, from which the address registers follow
    TSimDay Initiated;
};

// The raw calibration range every sensor reports, and the calibration
// polynomials c0 + c1 x: temperatures in degrees Celsius, pressures in bar,
// the pressure's temperature correction passes the raw counts through.
inline constexpr int SimRawLow = 200;
inline constexpr int SimRawHigh = 3900;
inline constexpr long double SimTemperatureC0 = -5.0L;
inline constexpr long double SimTemperatureC1 = 0.0125L;
inline constexpr long double SimPressureC1 = 0.05L;

// Where the recorder keeps its calibration sets (six coefficients of ten
// registers each, from the register given); 0 where it keeps none. The
// pressure compensation's c0 is the temperature count at the pressure
// calibration's reference point; its c1..c5 compensate the pressure count
// for the water's temperature.
struct TSimCalibrationRegisters {
    int Temperature = 0;
    int Pressure = 0;
    int Compensation = 0;
    int InnerTemperature = 0;
};
TSimCalibrationRegisters CalibrationRegisters(const TSimType &type);

// Where the information image keeps the temperature's calibration range
// (the counts SimRawLow..SimRawHigh): three registers of two packed
// twelve-bit counts, the high end's low byte first, or two sixteen-bit
// words, low end first, low byte first. None on the orvi.
struct TSimRangePlace {
    int Register = 0;
    bool Words = false;
};
std::optional<TSimRangePlace> TemperatureRangePlace(const TSimType &type);

// The registers the recorder fills in, as its images hold them: register
// number, the name the recorder's documentation gives it, its value. Every
// register not listed reads 0.
struct TSimRegisterValue {
    int Number;
    std::string_view Name;
    std::uint8_t Value;

    bool operator==(const TSimRegisterValue &) const = default;
};
std::vector<TSimRegisterValue> InformationRegisters(const TSimRecorderFacts &facts);
std::vector<TSimRegisterValue> RamRegisters(const TSimRecorderFacts &facts);

// The information image: identity, versions, dates, battery, sequence
// number, state, memory address, the first measurement interval, calibration
// ranges and coefficients, and a valid image CRC.
RegisterImage BuildInformationImage(const TSimRecorderFacts &facts);
RegisterImage BuildRamImage(const TSimRecorderFacts &facts);

// Puts the registers that say how much is recorded (address registers or
// byte counter, by the type's line) into both images.
void StoreMemoryAddress(RegisterImage &rid, RegisterImage &ram, const TSimRecorderFacts &facts);

// Inclusive register ranges the image CRC covers, in the order it takes them.
struct TSimCrcRange {
    int First;
    int Last;

    bool operator==(const TSimCrcRange &) const = default;
};
// The calibration block runs to the end of the image, whose length the
// firmware may shorten.
std::vector<TSimCrcRange> ImageCrcRanges(const TSimType &type, int imageLength);
// Computes the image CRC over ImageCrcRanges, stores it (low byte first) at
// the type's CRC position and returns it.
std::uint16_t StoreSimImageCRC(RegisterImage &image, const TSimType &type);

// The address registers (bank, high, low) that point behind used recorded
// bytes, the way the recorder counts its memory.
struct TSimAddress {
    std::uint8_t Bank = 0;
    std::uint8_t High = 0;
    std::uint8_t Low = 0;

    bool operator==(const TSimAddress &) const = default;
};
TSimAddress MemoryAddress(const TSimType &type, std::uint8_t firmware, std::size_t used);

} // namespace pelagon::sim
