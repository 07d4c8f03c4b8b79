#pragma once

#include <array>
#include <cstdint>

namespace pelagon {

// One row of a measurement sequence's interval plan.
struct TIntervalPlanRow {
    std::uint32_t Seconds = 0; // interval length
    std::uint32_t Count = 0;   // measurements taken with it before the next row
};

// The interval plan of the pass being converted and where the stepping is in it.
struct TIntervalPlan {
    std::array<TIntervalPlanRow, 7> Rows{};
    // Row numbers 1..7 in the order the rows run.
    std::array<std::uint8_t, 14> Order{};
    int Pointer = 1;    // into Order, 1..14
    int CurrentRow = 1; // 1..7
    std::uint32_t CountInRow = 0;
    // Set by the stepping whenever it moves to another row; whoever acts on
    // the change clears it.
    bool RowChanged = false;
};

// The row an order-table entry names; an entry outside 1..7 runs row 1.
int ValidIntervalRow(std::uint8_t entry);

// Builds the interval plan of the pass into the conversion state and clears
// and refills the core's IntervalFlags; returns the first row. An upload, or
// a reconversion that keeps the intervals of the measurement image
// (ReconIntervalsFromMid), decodes MidImage; otherwise the plan comes from the
// sequence definition. Throws EImageTooShort when MidImage does not hold the
// plan.
int DecodeMeasurementIntervals(bool newDefinition);

// A reconversion that takes its intervals from the sequence definition also
// starts at the definition's start date and time; a retrieval from a recorder
// that keeps its start date starts at that date.
void RestoreSequenceStart(bool newDefinition);

} // namespace pelagon
