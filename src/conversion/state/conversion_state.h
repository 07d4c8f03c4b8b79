#pragma once

#include "conversion/families/tilt_settings.h"
#include "conversion/formulas/conversion_options.h"
#include "conversion/formulas/formula_settings.h"
#include "conversion/intervals/measurement_intervals.h"
#include "conversion/intervals/reference_temperatures.h"
#include "conversion/intervals/time_stepping.h"
#include "conversion/out_of_range/oor_tests.h"
#include "conversion/reconversion/reconversion_settings.h"
#include "conversion/spikes/spike_table.h"
#include "conversion/values/pasteurisation.h"
#include "platform/date_time.h"

#include <array>
#include <cstdint>

namespace pelagon {

// The GPS recorder's own counts of one conversion, for the report.
struct TGpsCounters {
    std::int32_t TdMeasurements = 0;  // temperature and pressure records read
    std::int32_t Attempts = 0;        // receive slots
    std::int32_t SoundDetections = 0; // slot codes other than 0
    std::int32_t SecondaryReads = 0;  // slots that went on to a secondary part
    std::int32_t Positions = 0;       // slots with blocks: .POS lines
    std::int32_t PrimaryBlocks = 0;
    std::int32_t SecondaryBlocks = 0;
    std::int32_t EndMarkedCodes = 0;  // codes that close a fix
    std::int32_t GoodPositions = 0;   // .POS lines whose vote gave a position

    bool operator==(const TGpsCounters &) const = default;
};

// What a finished conversion leaves for the report and the summary box.
struct TConversionTotals {
    std::int32_t Measurements = 0; // measurement numbers read from the download
    std::int32_t Converted = 0;    // of those, the ones written (a reconversion range may leave some out)
    TDateTime LastMeasurement;
    TDateTime NextMeasurement; // the one that would have followed
    TOOR Temperature;
    TOOR Pressure;
    std::int32_t DvOorsDetected = 0;
    std::int32_t UvOorsDetected = 0;
    // Lines of the download that were no number, each read as a stand-in value.
    std::int64_t UnreadableLines = 0;
    TGpsCounters Gps; // the GPS recorder only
};

// Everything program-wide that the conversion keeps between and during runs:
// the formulas' settings and references, the out-of-range limits, the interval
// stepping of the running pass. A default-constructed state is the state of
// a fresh start.
struct ConversionState {
    TFormulaSettings Formulas;

    // Reconversion choices the interval stepping reads: intervals from the
    // measurement image or from the sequence definition, and the range of
    // measurement numbers converted.
    bool ReconIntervalsFromMid = true;
    bool ReconAllData = true;
    std::int32_t ReconFirstNr = 1;
    std::int32_t ReconLastNr = 1;

    // The interval plan and the clock of the running pass.
    TIntervalPlan IntervalPlan;
    TMeasurementClock Clock;
    // The per-interval option flags of the rows (heart rate, RF, blink,
    // filter and the burst rates), decoded per pass by the family routines.
    std::array<std::array<bool, 7>, 7> IntervalOptions{};
    // The row writers are producing the sub-second samples of one burst:
    // their time does not move on.
    bool SubSecondTiming = false;
    // The pass converts the .DAR of a wrapped ring memory.
    bool RecycledMemory = false;

    // The zero readings the Vostrel CTD's signed counts are taken above:
    // A for temperature and pressure, B for the conductivity counts. The
    // values are those the recorder's online view uses.
    long double CTDZeroReadingA = 7768;
    long double CTDZeroReadingB = 32768;

    TReferenceTemperatures References;

    TOutOfRangeSettings OutOfRange;
    TAngleSettings Angles;
    TPasteurisation Pasteurisation;
    // Pasteurisation units count from this temperature (°C) on; the
    // program settings load it.
    std::uint16_t PasteurisationLimit = 60;

    // What the single-spike filter corrects after a reconversion.
    TSpikeTable SpikeTable = DefaultSpikeTable();

    // What the reconversion dialogs edit that has no home above.
    TReconversionSettings Recon;

    // What the conversion running, or the last one, applies and with what
    // figures (AppliedOptionsFor): set once when it starts; its files and
    // its report name what this holds.
    TAppliedOptions Applied;

    // The totals of the last conversion: the general pass's, and the GPS
    // recorder's own conversion's.
    TConversionTotals Totals;
    TConversionTotals GpsTotals;
};

// The one conversion state of the program.
// Inline, always: the conversion asks for it dozens of times per measurement.
[[gnu::always_inline]] inline ConversionState &Conversion()
{
    static ConversionState state;
    return state;
}

// Back to the state of a fresh start (tests).
void ResetConversionState();

} // namespace pelagon
