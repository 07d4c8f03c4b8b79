/*
 * Decides which measurements a conversion pass keeps and sets the interval switch flags for each
 * measurement. CurrentConversionWindow takes a snapshot of the reconversion range from the
 * conversion state and of the connection time from the link's clock record. IsInConversionWindow
 * tests each measurement against that snapshot and counts the distinct measurement numbers it
 * accepts. The interval switch helpers derive their flags from an interval flag row and a record
 * count the caller owns; they reset that count but never advance it.
 */
#include "conversion/output/conversion_window.h"

#include "conversion/state/conversion_state.h"
#include "core/services/main_window_services.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"

namespace pelagon {

TConversionWindow CurrentConversionWindow(bool reconversion)
{
    const ConversionState &state = Conversion();
    TConversionWindow window;
    window.Reconversion = reconversion;
    window.AllData = state.ReconAllData;
    window.From = state.ReconFirstNr;
    window.To = state.ReconLastNr;
    // Without a connection time (no clock record read or loaded) there is
    // nothing to cut at; cutting at time zero would drop every measurement.
    window.CutAtConnection = Core().RemoveFutureTimestamps && Link().CurrentClockRecord.PCTime != TDateTime();
    window.ConnectionTime = Link().CurrentClockRecord.PCTime;
    return window;
}

// On a reconversion that does not take all data, the measurement number must lie in From..To,
// inclusive. Inside grows only when measNr differs from the last accepted one, so calls with 5, 5,
// 6 add two.
bool IsInConversionWindow(const TConversionWindow &window, std::int32_t measNr, const TMeasurementStamp &time)
{
    if (window.Reconversion && !window.AllData) {
        const auto nr = static_cast<std::int64_t>(measNr);
        if (nr < static_cast<std::int64_t>(window.From) || nr > static_cast<std::int64_t>(window.To))
            return false;
    }
    if (window.CutAtConnection) {
        TDateTime stamp;
        // A stamp that names no calendar time cannot be placed before the connection.
        if (!TryEncodeDateTime(time.Year, time.Month, time.Day, time.Hour, time.Minute, time.Second, 0, stamp))
            return false;
        // A stamp equal to the connection time is dropped as well; only stamps strictly earlier
        // are kept.
        if (!(stamp < window.ConnectionTime))
            return false;
    }
    if (measNr != window.LastInside) {
        window.LastInside = measNr;
        ++window.Inside;
    }
    return true;
}

namespace {

// A PerIntervalByte of 0 means no limit. For example, with n 5 and margin 1, a count of 3 allows
// (5 > 4) but a count of 4 does not.
bool RowAllows(const TIntervalFlagRow &row, std::uint16_t count, int margin)
{
    const int n = row.PerIntervalByte;
    return n == 0 || n > count + margin;
}

} // namespace

// An active row turns on at most one switch of the pair, the first when row.Primary is set and the
// second otherwise.
void SetIntervalSwitches(TIntervalSwitchPair &pair, const TIntervalFlagRow &row, std::uint16_t &intervalRecordCount)
{
    if (!row.Active) {
        pair = {};
        intervalRecordCount = 0;
        return;
    }
    const bool on = RowAllows(row, intervalRecordCount, 1);
    if (row.Primary)
        pair = {on, false};
    else
        pair = {false, on};
}

void SetIntervalSwitchPairs(TIntervalSwitchPair &primaryPair, TIntervalSwitchPair &secondaryPair,
                            const TIntervalFlagRow &row, std::uint16_t &intervalRecordCount, std::int32_t measNr)
{
    if (!row.Active || measNr == 0) {
        primaryPair = {};
        secondaryPair = {};
        intervalRecordCount = 0;
        return;
    }
    // With margin 3 and n 5, a count of 1 gives the pair {true, false} and a count of 2 gives
    // {false, true}.
    const bool single = RowAllows(row, intervalRecordCount, 3);
    const TIntervalSwitchPair set{single, !single};
    if (row.Primary) {
        secondaryPair = {};
        primaryPair = set;
    } else {
        primaryPair = {};
        secondaryPair = set;
    }
}

// True once the count plus one reaches PerIntervalByte; for example, n 5 and count 4 gives true.
// An n of 0 never switches.
bool IntervalSwitch(const TIntervalFlagRow &row, std::uint16_t &intervalRecordCount, std::int32_t measNr)
{
    if (!row.Active || measNr == 0) {
        intervalRecordCount = 0;
        return false;
    }
    const int n = row.PerIntervalByte;
    return n != 0 && n <= intervalRecordCount + 1;
}

void ConversionGroupStep(TGroupMember &member)
{
    MainWindow().CopyConversionDatToGroup(member);
}

} // namespace pelagon
