#pragma once

#include "core/services/sequence_services.h"
#include "platform/date_time.h"

#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

// The measurement-sequence definition ("NMS", new measurement sequence): what
// the next start of a recorder is programmed with, the copy that definition
// files and templates hold, and the tables the reports describe it with. Only
// the GUI thread writes it; the start worker reads it while the GUI waits.

// One row of the seven-row interval table.
struct TIntervalRow {
    std::uint16_t Dh = 0; // hours
    std::uint16_t Dm = 0; // minutes
    std::uint16_t Ds = 0; // seconds
    std::uint16_t Dn = 0; // measurements with this interval
    std::uint16_t Dg = 0; // every Dg-th measurement also takes the secondary one; 0 none
    // Per-family options of the row; the settings file does not keep them.
    bool Dsb = false;  // heart-rate types: save the heart-rate buffer
    bool Drf = false;  // type 26: RF transmission on
    bool Dbl = false;  // blink
    bool Dacc = false; // types 17 and 19: unfiltered acceleration
    bool DB10 = false; // type 31: burst 10x; type 5: burst 10/sec
    bool DB15 = false; // type 31: burst 15x
    bool DB5 = false;  // type 31: burst 5x; type 17: tilt burst 5/sec

    bool operator==(const TIntervalRow &) const = default;
};

// One row as the reports and the estimates see it.
struct TIntervalSummary {
    std::uint8_t Primary = 0;        // 0 both kinds, 1 first kind primary, 2 second kind primary
    std::uint32_t Count = 0;         // measurements in the interval
    std::uint8_t SecondaryCount = 0; // every how many measurements the other kind is taken
    std::uint16_t IntervalSum = 0;   // hours + minutes + seconds
    std::uint32_t IntervalSeconds = 0;
    bool Dsb = false;
    bool Drf = false;
    bool Dbl = false;
    bool Dacc = false;
    bool DB10 = false;
    bool DB15 = false;
    bool DB5 = false;

    bool operator==(const TIntervalSummary &) const = default;
};

using TIntervalRows = std::array<TIntervalRow, 7>;
using TIntervalSequence = std::array<std::uint8_t, 14>;

// The count a single-interval dialog gives every copy of its interval: until
// the memory or the battery ends.
inline constexpr std::uint16_t SingleIntervalCount = 65535;

// The interval table a fresh start offers: rows 1 to 6 every second, k x 600
// times for row k; row 7 once a day, 700 times.
constexpr TIntervalRows StartUpIntervalRows()
{
    TIntervalRows rows{};
    for (std::uint16_t k = 1; k <= 6; ++k)
        rows[k - 1] = TIntervalRow{.Ds = 1, .Dn = static_cast<std::uint16_t>(600 * k)};
    rows[6] = TIntervalRow{.Dh = 24, .Dn = 700};
    return rows;
}

inline constexpr TIntervalSequence StartUpIntervalSequence{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 7, 7};

// Today's date and the time of day now, apart.
TDateTime TodayDate();
TDateTime TimeOfDayNow();

// The working settings: what the recorder will be programmed with. The
// program settings file keeps most of them per recorder type. A default
// record holds the values of a fresh start.
struct TSequenceSettings {
    TDateTime NmsStartDate = TodayDate();   // whole days
    TDateTime NmsStartTime = TimeOfDayNow(); // fraction of a day
    // Start shown when a sequence dialog opens.
    TDateTime NmsLastStartDate = NmsStartDate;
    TDateTime NmsLastStartTime = NmsStartTime;
    // One definition starts several recorders in a row; cleared at a type change.
    bool NmsMultiMode = false;

    bool MultiIntervalMode = false;                         // the seven-row table instead of the single interval
    std::array<std::uint16_t, 3> SingleInterval{0, 0, 10};  // hours, minutes, seconds
    QString SingleIntervalHms = QStringLiteral("00:00:10"); // SingleInterval as "hh:mm:ss"
    std::uint16_t SingleSecondaryCount = 0;
    std::uint16_t SingleCount = 65535; // 65535: until memory or battery ends
    std::uint16_t SinglePrimary = 0;   // 0 both sensors, 1 first primary, 2 second primary
    // Two-interval types: I1 hours, minutes, seconds, count, then I2.
    std::array<std::uint16_t, 8> TwoIntervals{0, 0, 10, 1000, 0, 0, 10, 1000};
    std::uint16_t MmsGpsCount = 0; // kept, read by nothing
    TIntervalRows IntervalRows = StartUpIntervalRows();
    std::array<std::uint16_t, 7> IntervalPrimary{};
    // The order in which the rows run, each entry a row number 1..7.
    TIntervalSequence IntervalSequence = StartUpIntervalSequence;

    // GPS recorder (type 7).
    std::int16_t GpsGood = 0;      // 0 sync and parity, 1 two equal codes, 2 three equal codes
    std::int16_t GpsAfterGood = 0; // 0 continue, 1 swap primary and secondary, 2 cancel GPS
    std::int16_t GpsDoSpecial = 0; // special interval: 0 never, 1 once, 2 always
    bool GpsPrimary = false;
    std::array<std::uint16_t, 4> GpsCorrection{}; // Cor-H, Cor-M, Cor-N0, Cor-N1
    // Hours, minutes, seconds, count, secondary counter.
    std::array<std::uint16_t, 5> GpsSpecialInterval{0, 0, 1, 60, 0};
    std::array<std::uint8_t, 7> MgpsPrimary{};
    std::array<std::uint8_t, 7> MgpsSpecial{};
    std::array<std::uint8_t, 7> MgpsAfterGood{};
    std::array<std::array<std::uint16_t, 4>, 7> MgpsCorrection{};
    std::uint16_t GpsDigitalFilter = 10;
    TGpsOptionBlock GpsPosition = DefaultGpsOptionBlock;

    // Start of a sequence: the allowance in seconds from computing the start
    // registers to the recorder's start, and the duration the last start
    // measured (ms, 0 when none).
    std::uint8_t SnmsDuration = 0;
    std::int32_t SnmsMeasuredDuration = 0;
};

// Options of a single-interval sequence, set by the single-interval dialogs
// (the multi-interval dialogs use the row flags). Not kept between runs.
struct TSingleIntervalOptions {
    bool RfBlink = false;
    bool RfMinuteShift = true;
    std::uint16_t RfIntervalMinutes = 1;
    bool HeartSaveBuffer = false;
    bool HeartRfOn = true;
    bool MeasurementBlink = false;
    std::uint8_t HeartFilter = 10; // 1..10: 100 .. 800 Hz
    bool HeartExtraMeasurements = false;
    bool UnfilteredAcc = false;
    bool BurstOn = false;
    bool Burst5x = false;
    bool Burst10x = false;
    bool Burst15x = false;
    bool BurstBlink = false;
    std::uint16_t EstimatedPeriodDays = 7;
    std::uint8_t LevelReference = 0;

    bool operator==(const TSingleIntervalOptions &) const = default;
};

// The GPS part of a definition file.
struct TNmsFileGps {
    std::int16_t Good = 0;
    std::int16_t AfterGood = 0;
    std::int16_t DoSpecial = 0;
    bool Primary = false;
    std::array<std::uint16_t, 4> Correction{};
    std::array<std::uint16_t, 4> SpecialInterval{}; // hours, minutes, seconds, count
    std::array<std::uint8_t, 7> MgpsPrimary{};
    std::array<std::uint8_t, 7> MgpsSpecial{};
    std::array<std::uint8_t, 7> MgpsAfterGood{};
    TGpsOptionBlock Position{}; // NS, EW, BK, LK, PRC

    bool operator==(const TNmsFileGps &) const = default;
};

// What a definition file or template holds.
struct TNmsFileRecord {
    // The template name and description are the core's TemplateSettings
    // (NmsTemplateName(), NmsFileDescription()).
    QString NmsFileModelName;
    std::int32_t NmsFileModelIndex = 0; // the TLoggerType it was made for
    std::int16_t NmsFileMultiInterval = 0;
    std::array<std::uint16_t, 5> NmsFileInterval{}; // hours, minutes, seconds, Primary, Secondary
    std::array<std::uint16_t, 4> NmsFileInterval1{};
    std::array<std::uint16_t, 4> NmsFileInterval2{};
    TIntervalRows NmsFileRows{};
    std::array<std::uint16_t, 7> NmsFilePrimary{};
    TIntervalSequence NmsFileSequence{};
    TNmsFileGps NmsFileGps;

    bool operator==(const TNmsFileRecord &) const = default;
};

// The whole definition.
struct TNmsDefinition {
    TSequenceSettings Settings;
    // A sequence dialog has stored its start in this run; until then the
    // start in Settings is only the moment the program began.
    bool StartDefined = false;
    TSingleIntervalOptions Options;
    TNmsFileRecord File;
    // Rebuilt whenever a dialog stores its values; the reports describe the sequence by them.
    TIntervalSequence NmsReportSequence{};
    std::array<TIntervalSummary, 7> NmsReportRows{};
};

// The working settings of Sequences().Nms.
TSequenceSettings &SequenceSettings();
// Back to the state of a fresh start (tests).
void ResetSequenceSettings();

// Rebuilds SingleIntervalHms from SingleInterval, two digits each.
void MakeSingleIntervalText();

// Rows 1..6 0:00:01 x 600*k and row 7 24:00:00 x 700 without secondary
// counters or options, the sequence 1..6, 1..6, 7, 7, the special GPS
// interval 0:00:01 x 60.
void SetDefaultMultiIntervals();
// The same rows and sequence, the digital filter 10 and no per-row GPS
// choices; the row options and the special interval stay.
void SetDefaultGpsMultiIntervals();
// The main window's defaults of the working settings.
void SetDefaultSequenceSettings();
// What the program does at start-up before the settings file is read: the
// three above, in the order that lets the GPS defaults win.
void InitSequenceDefinition();

// The summary of one interval, its options taken from the row.
TIntervalSummary SummarizeInterval(const TIntervalRow &row, std::uint16_t primary, std::uint16_t secondary);

// The definition record and report tables from a single-interval dialog:
// primary and secondary as the dialog chose them, the count of every copy of
// the interval and the options of each row.
void StoreSingleIntervalDefinition(std::uint16_t primary, std::uint16_t secondary, std::uint16_t count,
                                   const TIntervalRow &options);
// The same from a multi-interval dialog. The plain dialog keeps no secondary
// counters or primary choices; the two-sensor and GPS dialogs do.
void StoreMultiIntervalDefinition(bool withSecondary);
// The chosen start becomes the one shown next time, and the battery set is
// refilled for it.
void StoreSequenceStart();

// The settings the core and the conversion read through the sequence services.
TSequenceTimingSettings CurrentSequenceTimingSettings();
TGpsSequenceSettings CurrentGpsSequenceSettings();

} // namespace pelagon
