#include "core/bcd_codec.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace pelagon {

namespace {

constexpr std::int64_t MSecsPerDay = 86400000;
// Day numbers of 0001-01-01 and 9999-12-31 counted from 1899-12-30.
constexpr std::int64_t FirstDay = -693593;
constexpr std::int64_t LastDay = 2958465;

struct CivilDate {
    int Year;
    int Month;
    int Day;
};

// Proleptic Gregorian date of a day number counted from 1899-12-30.
CivilDate DateOfDayNumber(std::int64_t dayNumber)
{
    // Shift to days since 0000-03-01 so that leap days end each 4-year cycle.
    const std::int64_t days = dayNumber + 693899;
    const std::int64_t era = days / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

} // namespace

std::uint8_t IntToBCD(std::uint16_t value)
{
    if (value >= 10000)
        return 0;
    const unsigned lastTwo = value % 100u;
    return static_cast<std::uint8_t>((lastTwo / 10u) << 4 | lastTwo % 10u);
}

std::array<std::uint8_t, 5> DateTimeToBCD(TDateTime time)
{
    const double days = time.value;
    // Far outside the calendar the millisecond count would overflow.
    if (!std::isfinite(days) || std::fabs(days) > 1e7)
        throw std::out_of_range("date-time value outside the years 1 to 9999");

    // The date is the whole part and the time of day the fraction's magnitude,
    // as in the date-time type itself; days before 1899-12-30 are negative.
    const std::int64_t totalMSecs = std::llround(days * static_cast<double>(MSecsPerDay));
    const std::int64_t dayNumber = totalMSecs / MSecsPerDay;
    const std::int64_t msOfDay = std::llabs(totalMSecs % MSecsPerDay);
    if (dayNumber < FirstDay || dayNumber > LastDay)
        throw std::out_of_range("date-time value outside the years 1 to 9999");

    const CivilDate date = DateOfDayNumber(dayNumber);
    const int hour = static_cast<int>(msOfDay / 3600000);
    const int minute = static_cast<int>(msOfDay / 60000 % 60);
    return {IntToBCD(static_cast<std::uint16_t>(date.Year % 100)), IntToBCD(static_cast<std::uint16_t>(date.Month)),
            IntToBCD(static_cast<std::uint16_t>(date.Day)), IntToBCD(static_cast<std::uint16_t>(hour)),
            IntToBCD(static_cast<std::uint16_t>(minute))};
}

} // namespace pelagon
