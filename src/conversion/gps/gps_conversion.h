#pragma once

#include "conversion/gps/gps_calendar.h"
#include "conversion/gps/gps_positions.h"
#include "conversion/out_of_range/oor_tests.h"
#include "conversion/state/conversion_state.h"
#include "core/calibration/calibration_sets.h"

#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

class FileWriter;
class RegisterImage;
class TDadSource;

// One interval row of the GPS recorder's schedule.
struct TGpsScheduleRow {
    long double Interval = 0; // seconds
    std::int32_t Count = 0;
    std::int32_t GpsPeriod = 0;
    bool GpsOn = false;
    bool SiBurst = false;
    bool SiOnce = false;
    std::uint8_t AfterFix = 0; // 0 continue, 1 swap primary and secondary, 2 stop GPS
    long double BurstSeconds = 0;
    std::int32_t BurstCount = 0;
};

struct TGpsSchedule {
    std::array<TGpsScheduleRow, 7> Rows{};
    std::array<std::uint8_t, 14> Sequence{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    long double SiInterval = 0;
    std::int32_t SiCount = 0;
    std::uint8_t QualityThreshold = 0;
    std::uint8_t Firmware = 10;
};
// The schedule as a measurement image holds it.
TGpsSchedule GpsScheduleFromImage(const RegisterImage &image, std::uint8_t firmware);

struct TGpsCalibration {
    TCoefficientSet Temperature{};
    TCoefficientSet Pressure{};
    TCoefficientSet Compensation{};
};

// What a run reads beyond the schedule; the driver fills it from the settings.
struct TGpsRunOptions {
    bool Reconversion = false;
    bool AllData = true;
    std::int32_t FirstNr = 1;
    std::int32_t LastNr = 1;
    // What the conversion applies (GpsAppliedOptionsFor).
    TAppliedOptions Applied;
    TGpsPositionSettings Position;
    QChar Separator = u'\t';
    QChar DateSeparator = u'.';
    QChar TimeSeparator = u':';
    bool MonthFirst = false;
    bool JoinedDateTime = false;
    int DecimalPointPref = 1;
};

// The files of a run; the driver owns them.
struct TGpsOutputs {
    FileWriter *Dat = nullptr;
    FileWriter *Dab = nullptr;
    FileWriter *Dac = nullptr;
    FileWriter *Gps = nullptr;
    FileWriter *Pos = nullptr;
    FileWriter *Agf = nullptr;
    FileWriter *Oor = nullptr;
};

struct TGpsRunResult {
    std::int32_t Measurements = 0; // written: inside the reconversion range
    std::int32_t Slots = 0;        // slot codes other than 0
    std::int32_t Positions = 0;
    TGpsCounters Counters;
    TGpsCalendar Last;
    TGpsCalendar Next;
    TOOR Temperature;
    TOOR Pressure;
};

// Converts the download from source into the files (headers already
// written), from the clock start plus delay. A record cut short by the end
// of the download is dropped, never completed with earlier values.
TGpsRunResult RunGpsConversion(TDadSource &source, const TGpsSchedule &schedule, const TGpsCalibration &calibration,
                               TGpsCalendar start, long double startDelay, const TGpsRunOptions &options,
                               const TGpsOutputs &out);

} // namespace pelagon
