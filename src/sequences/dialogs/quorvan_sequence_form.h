#pragma once

#include "sequences/dialogs/single_interval_form.h"

#include <array>

namespace pelagon {

// A position as degrees, minutes and seconds spins, without hemisphere.
struct TLatLong {
    std::array<int, 3> Latitude{};  // 0..90, 0..60, 0..59
    std::array<int, 3> Longitude{}; // 0..90, 0..60, 0..59

    static double Degrees(const std::array<int, 3> &dms) { return dms[0] + dms[1] / 60.0 + dms[2] / 3600.0; }
    double GetLatitude() const { return Degrees(Latitude); }
    double GetLongitude() const { return Degrees(Longitude); }
};

// "Set New Measurement Sequence for PT Quorvan": the single interval and the
// release settings of the pop-up recorder. Outside production mode the
// interval is fixed at 0:00:20 and the run mode and limits are hidden.
class TDefNMSQuorvanForm : public TDefNMSForm {
public:
    TDateTime ReleaseDate;
    int ReleaseHour = 0;
    int ReleaseMin = 0;
    int TransmitMode = 0; // 0 "Tuna  ", 1 "Shark"
    int TimeSlot = 0;     // 0..3: 3, 6, 12, 24 hours
    int RunMode = 0;      // 0 Normal, 1 Calibration, 2 Simulation
    TLatLong Location;
    int BulkMinutes = 2;
    std::array<int, 6> Limits{};
    bool Blink = false;
    bool ProductionControls = false; // run mode, limits, bulk and interval editable

protected:
    void LoadFromGlobals() override;
    void StoreToGlobals(TDateTime &start) override;
};

// The time-slot code the recorder takes for a slot index 0..3.
std::uint8_t QuorvanTimeSlotCode(int index);

} // namespace pelagon
