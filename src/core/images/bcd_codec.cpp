/*
 * Packs numbers and recorder clock times into BCD bytes and unpacks them again. DateTimeToBCD
 * range-checks the value, decodes it, and packs each field through IntToBCD.
 */
#include "core/images/bcd_codec.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace pelagon {

namespace {

bool IsCalendarDate(double days)
{
    // Day numbers of 0001-01-01 and 9999-12-31 counted from 1899-12-30.
    return std::isfinite(days) && days > -693594.0 && days < 2958466.0;
}

} // namespace

std::uint8_t IntToBCD(std::uint16_t value)
{
    if (value >= 10000)
        return 0;
    // 59 gives tens 5 and units 9, hence 0x59.
    const unsigned lastTwo = value % 100u;
    return static_cast<std::uint8_t>((lastTwo / 10u) << 4 | lastTwo % 10u);
}

std::uint8_t BcdToByte(std::uint8_t bcd)
{
    return static_cast<std::uint8_t>((bcd >> 4) * 10 + (bcd & 0x0F));
}

std::array<std::uint8_t, 5> DateTimeToBCD(TDateTime time)
{
    // Checked before decoding, so NaN, infinities and far-off day numbers never reach
    // DecodeDateTime.
    if (!IsCalendarDate(time.value))
        throw std::out_of_range("date-time value outside the years 1 to 9999");
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(time, year, month, day, hour, minute, second, msec);
    // Checked again after decoding, since a value just below the upper bound can round into the
    // year 10000.
    if (year < 1 || year > 9999)
        throw std::out_of_range("date-time value outside the years 1 to 9999");
    return {IntToBCD(static_cast<std::uint16_t>(year % 100)), IntToBCD(static_cast<std::uint16_t>(month)),
            IntToBCD(static_cast<std::uint16_t>(day)), IntToBCD(static_cast<std::uint16_t>(hour)),
            IntToBCD(static_cast<std::uint16_t>(minute))};
}

} // namespace pelagon
