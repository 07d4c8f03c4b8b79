#pragma once

#include "platform/date_time.h"

#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

// The working measurement-sequence settings that the program settings file
// keeps per recorder type: what the next start of a recorder is programmed
// with. The sequence dialogs and the start of a sequence share this one copy.

// One row of the seven-row interval table.
struct TIntervalRow {
    std::uint16_t Dh = 0; // hours
    std::uint16_t Dm = 0; // minutes
    std::uint16_t Ds = 0; // seconds
    std::uint16_t Dn = 0; // measurements with this interval
    std::uint16_t Dg = 0; // every Dg-th measurement also takes the secondary one; 0 none
    // Per-family options of the row; the settings file does not keep them.
    bool Dsb = false;
    bool Drf = false;
    bool Dbl = false;
    bool Dacc = false;
    bool DB10 = false;
    bool DB15 = false;
    bool DB5 = false;

    bool operator==(const TIntervalRow &) const = default;
};

// The values before the settings file is read: rows 1..6 0:00:01 x 600*k, row 7
// 24:00:00 x 700.
constexpr std::array<TIntervalRow, 7> StartUpIntervalRows()
{
    std::array<TIntervalRow, 7> rows{};
    for (std::uint16_t k = 1; k <= 6; ++k)
        rows[k - 1] = TIntervalRow{.Ds = 1, .Dn = static_cast<std::uint16_t>(600 * k)};
    rows[6] = TIntervalRow{.Dh = 24, .Dn = 700};
    return rows;
}

struct TSequenceSettings {
    // Start shown when a sequence dialog opens; only written to the settings file.
    TDateTime NmsLastStartDate;
    TDateTime NmsLastStartTime;

    bool MultiIntervalMode = false;                         // the seven-row table instead of the single interval
    std::array<std::uint16_t, 3> SingleInterval{0, 0, 10};  // hours, minutes, seconds
    QString SingleIntervalHms = QStringLiteral("00:00:10"); // SingleInterval as "hh:mm:ss"
    std::uint16_t SingleSecondaryCount = 0;
    std::uint16_t SingleCount = 65535; // 65535: until memory or battery ends
    std::uint16_t SinglePrimary = 0;   // 0 both sensors, 1 first primary, 2 second primary
    // Two-interval types: I1 hours, minutes, seconds, count, then I2.
    std::array<std::uint16_t, 8> TwoIntervals{0, 0, 10, 1000, 0, 0, 10, 1000};
    std::uint16_t MmsGpsCount = 0; // kept, read by nothing
    std::array<TIntervalRow, 7> IntervalRows = StartUpIntervalRows();
    std::array<std::uint16_t, 7> IntervalPrimary{};
    // The order in which the rows run, each entry a row number 1..7.
    std::array<std::uint8_t, 14> IntervalSequence{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 7, 7};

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

    // Start of a sequence: the allowance in seconds from computing the start
    // registers to the recorder's start, and the duration the last start
    // measured (ms, 0 when none).
    std::uint8_t SnmsDuration = 0;
    std::int32_t SnmsMeasuredDuration = 0;
};

TSequenceSettings &SequenceSettings();
// Back to the state of a fresh start (tests).
void ResetSequenceSettings();

// Rebuilds SingleIntervalHms from SingleInterval, two digits each.
void MakeSingleIntervalText();

} // namespace pelagon
