/*
 * Checks the BCD codec. IntToBCD packs the last two decimal digits of a value into the two nibbles
 * of one byte, and BcdToByte turns such a byte back into its number. DateTimeToBCD turns a
 * TDateTime into five BCD bytes: two-digit year, month, day, hour and minute. It throws
 * std::out_of_range for values outside the calendar. The At helper builds the TDateTime inputs
 * from a day number plus a time of day.
 */
#include "core/images/bcd_codec.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace pelagon {
namespace {

struct BcdCase {
    std::uint16_t Value;
    std::uint8_t Bcd;
};

// Up to four digits, the hundreds and thousands are dropped: 2015 keeps 15 and packs as 0x15.
// Five-digit values give 0x00 instead of their last two digits, so 12345 does not become 0x45.
TEST(IntToBCD, PacksTheLastTwoDecimalDigits)
{
    const BcdCase cases[] = {
        {0, 0x00},    {7, 0x07},    {9, 0x09},    {10, 0x10},   {42, 0x42}, {99, 0x99},
        {100, 0x00},  {123, 0x23},  {999, 0x99},  {2015, 0x15}, {9999, 0x99},
        {10000, 0x00}, {12345, 0x00}, {65535, 0x00}, // five digits give 0
    };
    for (const BcdCase &c : cases)
        EXPECT_EQ(IntToBCD(c.Value), c.Bcd) << c.Value;
}

TEST(IntToBCD, EveryFourDigitValueGivesValidNibblesOfItsLastTwoDigits)
{
    // The loop ends at 10000 because five-digit values give 0 rather than their last two digits.
    for (unsigned value = 0; value < 10000; ++value) {
        const unsigned bcd = IntToBCD(static_cast<std::uint16_t>(value));
        ASSERT_LT(bcd >> 4, 10u) << value;
        ASSERT_LT(bcd & 0x0Fu, 10u) << value;
        // For 2015 the byte is 0x15: high nibble 1, low nibble 5, and 1 * 10 + 5 = 15 = 2015 %
        // 100.
        ASSERT_EQ((bcd >> 4) * 10 + (bcd & 0x0Fu), value % 100) << value;
    }
}

// The time of day becomes a fraction of a day added to the day number: 14:05:59 is 50759 seconds,
// or about 0.5875 of 86400.
TDateTime At(double dayNumber, int hour, int minute, double second)
{
    return TDateTime(dayNumber + (hour * 3600 + minute * 60 + second) / 86400.0);
}

using BcdBytes = std::array<std::uint8_t, 5>;

TEST(BcdToByte, UndoesIntToBCDForEveryTwoDigitValue)
{
    for (std::uint16_t value = 0; value < 100; ++value)
        EXPECT_EQ(BcdToByte(IntToBCD(value)), value) << value;
}

TEST(DateTimeToBCD, StoresYearMonthDayHourMinuteAndDropsSeconds)
{
    // 2015-01-27 14:05:59
    EXPECT_EQ(DateTimeToBCD(At(42031, 14, 5, 59)), (BcdBytes{0x15, 0x01, 0x27, 0x14, 0x05}));
}

TEST(DateTimeToBCD, CalendarEdges)
{
    struct Case {
        const char *Name;
        TDateTime Time;
        BcdBytes Expected;
    };
    // The two-digit year drops the century, so day zero shows as year 99. A value 1e-10 day below
    // 36526 is rounded up to the next day, but 59.9 seconds are not rounded into the next minute.
    // For -1.25 the day is -1 (December 29) and the 0.25 magnitude gives 06:00.
    const Case cases[] = {
        {"day zero", TDateTime(0.0), {0x99, 0x12, 0x30, 0x00, 0x00}},
        {"leap day", At(45351, 23, 59, 0), {0x24, 0x02, 0x29, 0x23, 0x59}},
        {"year 2000", At(36526, 0, 0, 0), {0x00, 0x01, 0x01, 0x00, 0x00}},
        {"last moment of 1999 rounds up", TDateTime(36526 - 0.0000000001), {0x00, 0x01, 0x01, 0x00, 0x00}},
        {"59.9 seconds stay in their minute", At(36525, 23, 59, 59.9), {0x99, 0x12, 0x31, 0x23, 0x59}},
        // Before day zero the whole part is the day and the fraction's magnitude the time.
        {"negative day", TDateTime(-1.25), {0x99, 0x12, 0x29, 0x06, 0x00}},
        {"first day", TDateTime(-693593.0), {0x01, 0x01, 0x01, 0x00, 0x00}},
        {"last day", At(2958465, 23, 59, 0), {0x99, 0x12, 0x31, 0x23, 0x59}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DateTimeToBCD(c.Time), c.Expected) << c.Name;
}

TEST(DateTimeToBCD, RejectsValuesOutsideTheCalendar)
{
    // The accepted span runs from day -693593 to day 2958465 at 23:59. One day before the first
    // day is rejected, and so is a value just under 2958466.
    const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             1e300,
                             -693594.0,
                             2958466.0,
                             2958466.0 - 0.0000000001};
    for (double value : values)
        EXPECT_THROW(DateTimeToBCD(TDateTime(value)), std::out_of_range) << value;
}

} // namespace
} // namespace pelagon
