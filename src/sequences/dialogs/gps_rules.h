#pragma once

#include "sequences/dialogs/interval_row_checks.h"

#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

// The checks of the GPS recorder's sequence dialogs, apart from their widgets.

// "Execute STDI": 0 never, 1 only once, 2 always.
inline constexpr int StdiNever = 0;
inline constexpr int StdiOnce = 1;
inline constexpr int StdiAlways = 2;

// One interval of the GPS recorder: its time and count, the secondary (GPS)
// counter, GPS as the primary measurement, and the STDI choice.
struct TGpsRow {
    TRowTime Time;
    int Counter = 0;
    bool GpsPrimary = false;
    int Stdi = StdiNever;

    bool HasGps() const { return GpsPrimary || Counter > 0; }
};

// What a check found; each finding has its own box.
enum TGpsFinding : std::uint16_t {
    GpsIntervalFinding = 1 << 0,     // seconds cleared beside hours or minutes, or count rounded
    GpsIntervalTenFinding = 1 << 1,  // a zero interval set to 10 s
    GpsStdiFinding = 1 << 2,
    GpsSecondaryFinding = 1 << 3,
    GpsPrimaryFinding = 1 << 4,
    GpsTooBigFinding = 1 << 5,
    GpsHourMismatchFinding = 1 << 6,
    GpsSiNeverFinding = 1 << 7,
    GpsHourFinding = 1 << 8,
};

// Where the recorder takes the STDI time from: Cor-H, Cor-M and a count.
struct TGpsCorrection {
    int Hours = 0;
    int Minutes = 0;
    int Count = 0;

    // Cor-H, Cor-M, Cor-N0, Cor-N1.
    std::array<std::uint16_t, 4> Bytes() const;
};

// The special temperature/depth interval. multi: the seven-interval dialog,
// where a zero STDI becomes 10 s x 6 and the whole-minute rule applies only
// when nothing else was corrected.
int CheckStdi(TRowTime &stdi, bool multi);
// The STDI's length in minutes.
int StdiMinutes(const TRowTime &stdi);

// One interval against the GPS rules: the interval's own rules (with the
// whole-minute count in the seven-interval dialog), GPS with seconds, GPS
// with H > 0 and M = 1, and an "Always" STDI that must fit the interval, for
// which correction gets the hours and minutes the recorder takes it from.
int CheckGpsRow(TGpsRow &row, const TRowTime &stdi, bool multi, TGpsCorrection &correction);

// The message of a finding: caption and two lines. In the seven-interval
// dialog the too-big finding of a row and the STDI finding read otherwise.
struct TGpsBox {
    QString Caption;
    QString Line1;
    QString Line2;
};
TGpsBox GpsFindingBox(TGpsFinding finding, bool multi);
// The findings in the order their boxes are shown.
inline constexpr std::array<TGpsFinding, 9> GpsFindingOrder{
    GpsIntervalFinding,  GpsIntervalTenFinding, GpsStdiFinding,    GpsSecondaryFinding, GpsPrimaryFinding,
    GpsTooBigFinding,    GpsHourMismatchFinding, GpsSiNeverFinding, GpsHourFinding,
};

// Entry j (1..14) of the sequence, whose row is current, after the entry
// before it (entry 14 before entry 1), whose row is previous: a GPS interval
// must not be followed by one the recorder cannot time, and a STDI after it
// must fit the next interval. Empty lines and the correction for current when
// it does.
struct TSequenceCheck {
    QString Line1;
    QString Line2;
    TGpsCorrection Correction;
    bool Found() const { return !Line1.isEmpty(); }
};
TSequenceCheck CheckGpsSequenceEntry(int entry, int previousEntry, int currentRow, int previousRowNumber,
                                     const TGpsRow &current, const TGpsRow &previous, const TRowTime &stdi);

} // namespace pelagon
