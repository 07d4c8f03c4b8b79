#pragma once

#include "platform/date_time.h"

#include <QString>

#include <cstdint>
#include <string>

namespace pelagon {

// The decoded date and time of a measurement (full year).
struct TMeasurementStamp {
    int Year = 2000, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
};

// The conversion's own clock: the time of the measurement just stepped to,
// as calendar fields with a two-digit year, and the elapsed time since the
// start of the sequence.
struct TMeasurementClock {
    long double Interval = 0; // seconds from the previous measurement
    long double Elapsed = 0;  // seconds since the sequence began
    // The calendar. Every step adds whole days, hours and minutes and
    // carries whole units, so only the seconds can take a fraction (from an
    // interval that has one); the other fields are whole numbers and kept
    // as such, which spares the 80-bit loads and stores of every step.
    int Year = 0; // 0..99
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    long double Second = 0;

    // The two-interval plan of the older line recorders.
    bool PhaseB = false;
    std::int32_t Cycle = 1;
    std::int32_t CountB = 0;

    // Next multiple of the time correction's span at which a minute is added
    // (or taken off).
    std::int32_t CorrectionStep = 1;
    long double CorrectionApplied = 0; // seconds added (negative: taken off)
    // Total seconds at the first measurement of the converted range.
    std::int32_t RangeFirstSeconds = 0;

    // The date and time texts of the data files. They change only through
    // the time steps, SetClockTexts and SetTimeSuffix, which keep Stamp and
    // RowText with them.
    QString DateText;
    QString TimeText;
    // The calendar fields as whole numbers (a fraction of a second dropped),
    // the two-digit year made full as every reader of the program's dates
    // makes it (FullYearOfTwoDigits).
    TMeasurementStamp Stamp;
    // The two joined for a result row, in the files' bytes: made once a
    // measurement for every file that gets a row of it.
    std::string RowText;
    // The lengths of RowText and TimeText without a sub-second suffix.
    std::size_t RowBase = 0;
    qsizetype TimeBase = 0;
};

// Days in the month of a two-digit year (00 counts as a leap year).
int DaysInMonth(int month, int twoDigitYear);

// Moves the calendar fields of clock by seconds (negative: back), carrying
// through minutes, hours, days, months and the two-digit year (99 -> 00 and
// back).
void AdvanceCalendar(TMeasurementClock &clock, long double seconds);

// The calendar fields from the core's sequence timing (initiation date), the
// interval set to the start delay, the two-interval plan at its start.
void LoadMeasurementStart();

// Advances the conversion's clock to measurement n (1 is the first; n goes up
// by one each call) and updates its date and time texts and the core's total
// and converted measurement times. Measurement 1 starts the clock from the
// sequence start unless the pass converts a recycled memory, whose clock the
// caller has already run up to the oldest measurement in the ring.
void StepMeasurementTime(std::int64_t n);

// Whether the time steps take the time linear correction: it is on and
// has a span to add its minutes over.
bool TimeCorrectionApplies();

// Sets the clock's date and time texts (and its row text with them).
void SetClockTexts(const QString &dateText, const QString &timeText);
// Puts the decimal point and the milliseconds, three digits, after the time
// text of the last step: a sample within a second.
void SetTimeSuffix(char decimalPoint, int milliseconds);

// The date and time texts of the clock joined for a result row, in the
// result files' bytes.
const std::string &CurrentRowDateTime();

// The clock's Stamp.
const TMeasurementStamp &ClockStamp();
// The clock's Stamp as a TDateTime, with milliseconds; 0 for fields that
// name no time of the calendar.
TDateTime ClockDateTime(int milliseconds);

} // namespace pelagon
