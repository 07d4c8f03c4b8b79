#pragma once

#include "platform/date_time.h"

#include <QString>

#include <cstdint>

namespace pelagon {

// Pasteurisation units and CO2 of one conversion of the pasteurisation recorder.
struct TPasteurisation {
    long double Total = 0;           // PU so far
    std::int32_t SecondsAbove = 0;   // time at or above the limit
    bool FirstCrossingSet = false;
    TDateTime FirstCrossing;         // first sample at or above the limit
    bool LastCrossingSet = false;
    TDateTime LastCrossing;          // first sample below it after that
    QString TotalText;
    long double MaxCo2 = 0;
    QString MaxCo2Text;
};

// Only the pasteurisation edition's type-2 recorder counts pasteurisation
// units (and CO2).
bool HasPasteurisationColumns();

// Accumulates one sample into pu and returns the columns it adds to the row:
// the column separator and the PU total, then, except on the T variant, the
// separator and the CO2 (g/l) at temperature and pressure, or "____" for an
// empty row. Only the pasteurisation edition with recorder type 2 has these
// columns; otherwise the text is empty and pu is untouched. limit is the
// pasteurisation temperature in whole degrees Celsius.
QString PasteurisationStep(const QString &dateText, const QString &timeText, bool emptyRow, TPasteurisation &pu,
                           long double intervalSeconds, long double pressureBar, long double temperature,
                           int limit);

// Whole minutes from the first crossing of the limit to the first sample
// below it afterwards; "0" while the temperature has not come back down.
QString PasteurisationTimeText(const TPasteurisation &pu);

} // namespace pelagon
