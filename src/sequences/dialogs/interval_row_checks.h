#pragma once

#include "core/model/logger_type.h"

#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

// The checks of the multi-interval dialogs on one row of the interval table,
// apart from their widgets.

// A row as its spins hold it: hours, minutes, seconds, count.
struct TRowTime {
    int Hours = 0;
    int Minutes = 0;
    int Seconds = 0;
    int Count = 1;

    bool operator==(const TRowTime &) const = default;
};

// Counts the recorder keeps in 16 bits, never 0.
inline constexpr int MaxIntervalCount = 65535;

// The largest count not above 65535 for which seconds x count is a whole
// number of minutes; the smallest not below count when one fits.
int WholeMinuteCount(int seconds, int count);
// count when it fits in 1..65535, else the largest multiple of step that does.
int FitCount(int count, int step);

// What a row check changed. Marks A to I of the two-sensor dialog; the plain
// dialogs use A (the combination of the fields) and B (whole minutes) only.
enum TRowMark : std::uint16_t {
    MarkA = 1 << 0, // seconds only alone, or a zero interval set to 10 s
    MarkB = 1 << 1, // seconds x count made whole minutes
    MarkC = 1 << 2, // counter made odd (odd-counter rule)
    MarkD = 1 << 3, // counter made 3 modulo 4 (light recorder)
    MarkE = 1 << 4, // counter 1 made 2
    MarkF = 1 << 5, // odd count raised by one
    MarkG = 1 << 6, // count raised to a multiple of 4
    MarkH = 1 << 7, // count made a multiple of the counter
    MarkI = 1 << 8, // a normal row's counter cleared
};

// The three rules every interval row passes: seconds only without hours and
// minutes, a zero interval becomes 10 s, and seconds x count a whole number of
// minutes (the count rounded up, or down when no larger count fits).
int CheckIntervalRow(TRowTime &row);

// The two-sensor dialog's row: the rules above, then the primary choice
// (0 normal) and the secondary counter. The counter rules depend on the family.
enum class TCounterRule : std::uint8_t {
    Odd,   // 0, 3, 5, 7, ... 255
    Light, // 0, 3, 7, 11, ... (3 modulo 4)
    Plain, // anything but 1
};
struct TTdPsRow {
    TRowTime Time;
    int Choice = 0;
    int Counter = 0;
};
int CheckTdPsRow(TTdPsRow &row, TCounterRule rule);

// The two lines of the "Interval correction" box for the marks set: the first
// line of the table whose mark is set.
std::array<QString, 2> TdPsCorrectionLines(int marks);
// The lines of the plain multi-interval dialogs.
std::array<QString, 2> IntervalCorrectionLinesMulti();

} // namespace pelagon
