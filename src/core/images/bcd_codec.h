#pragma once

#include "platform/date_time.h"

#include <array>
#include <cstdint>

namespace pelagon {

// The last two decimal digits of value as one packed BCD byte, tens in the
// high nibble: 7 -> 0x07, 42 -> 0x42, 123 -> 0x23, 2015 -> 0x15. Values of
// five digits (10000 and above) give 0.
std::uint8_t IntToBCD(std::uint16_t value);

// A packed BCD byte back to binary: 0x59 -> 59. Nibbles above 9 are not
// checked; the recorder clock never sends them.
std::uint8_t BcdToByte(std::uint8_t bcd);

// The recorder clock format: year (last two digits), month, day, hour and
// minute as packed BCD; seconds are dropped. The moment is first rounded to
// the nearest millisecond, so 23:59:59.9996 counts as the next midnight.
// Throws std::out_of_range for a value that is not a date of the years
// 1 to 9999 (including NaN and infinities).
std::array<std::uint8_t, 5> DateTimeToBCD(TDateTime time);

} // namespace pelagon
