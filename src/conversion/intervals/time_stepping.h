#pragma once

#include <QString>

#include <cstdint>
#include <string>

namespace pelagon {

// The conversion's own clock: the time of the measurement just stepped to,
// as calendar fields with a two-digit year, and the elapsed time since the
// start of the sequence.
struct TMeasurementClock {
    long double Interval = 0; // seconds from the previous measurement
    long double Elapsed = 0;  // seconds since the sequence began
    long double Year = 0;     // 0..99
    long double Month = 1;
    long double Day = 1;
    long double Hour = 0;
    long double Minute = 0;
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

    QString DateText;
    QString TimeText;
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

// The date and time texts of the clock joined for a result row.
QString JoinCurrentDateTime();
// The same text, UTF-8, appended to out without building a QString.
void AppendCurrentDateTime(std::string &out);

} // namespace pelagon
