#pragma once

#include "core/model/logger_type.h"
#include "platform/register_image.h"

#include <cstdint>

namespace pelagon::sim {

// What a simulated recorder's register images say about it.
struct TSimRecorderFacts {
    TLoggerType Type = VostrelOrviNr;
    std::uint16_t Serial = 0;
    std::uint8_t Firmware = 0;
    std::uint16_t SequenceNumber = 12;
    std::uint8_t State = 0; // register 45: 0 measuring, 1 to 3 asleep
};

// The raw calibration range every sensor reports, and the calibration
// polynomials c0 + c1 x: temperatures in degrees Celsius, pressures in bar,
// every other set passes the raw counts through.
inline constexpr int SimRawLow = 200;
inline constexpr int SimRawHigh = 3900;
inline constexpr long double SimTemperatureC0 = -5.0L;
inline constexpr long double SimTemperatureC1 = 0.0125L;
inline constexpr long double SimPressureC1 = 0.05L;

// The information image, laid out by the register map of the recorder's type
// and firmware: identity, versions, dates, battery, sequence number, state,
// the first measurement interval, calibration ranges and coefficients, and a
// valid image CRC. Empty for a type without an image.
RegisterImage BuildInformationImage(const TSimRecorderFacts &facts);
// The RAM image, laid out by the RAM map, with the same facts where the map
// names them.
RegisterImage BuildRamImage(const TSimRecorderFacts &facts);

// Stores the image CRC of a recorder of type with that firmware version and
// returns it. The CRC ranges follow the program's current recorder, which is
// made this recorder for the time of the call; so call it while no recorder
// operation runs.
std::uint16_t StoreSimImageCRC(RegisterImage &image, TLoggerType type, std::uint8_t firmware);

} // namespace pelagon::sim
