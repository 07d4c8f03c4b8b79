#pragma once

// The information-image layouts as data, in the notation of register_rows.h.
// register_map.cpp decides which of them apply to a recorder.

#include "core/model/logger_type.h"
#include "core/model/model_table.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace pelagon::register_layouts {

using TRows = std::span<const std::string_view>;

// A type's differences from its base layout, in up to three parts applied in
// order, so that a block several types share is written once.
struct TTypeRows {
    TLoggerType Type;
    std::string_view Rows;
    std::string_view Block = "";
    std::string_view MoreRows = "";
};

// A calibration set of the Tessel-line layout, placed at a calibration offset
// of the model table (plus After registers) instead of the register it is
// listed at.
struct TCalibrationRows {
    std::uint16_t TRec::*Offset;
    int After;
    bool PressureOnly; // named only for types with a pressure channel
    std::string_view Rows;
};

// Registers 1 to 23, every type.
extern const TRows IdentityRegisters;

// The classic Vostrel layout and its variants.
extern const TRows ClassicVostrelLayout;
extern const std::string_view QvBeforeFirmware2;
extern const std::string_view LcDifferences;
extern const std::string_view OrviDifferences;
extern const std::string_view ThreeDDifferences;
extern const std::string_view OrviGen22Differences;

// The Tessel-line base from register 24 to 139, its calibration sets and the
// differences of each type.
extern const TRows TesselLineLayout;
extern const std::span<const TCalibrationRows> TesselLineCalibrationSets;
extern const std::span<const TTypeRows> TesselDifferences;
extern const std::string_view TiltAxisBlock;

extern const std::string_view SonicBeforeFirmware8; // also the kovra
extern const std::string_view SonicFirmware8;
extern const std::string_view SonicFromFirmware9;

extern const std::string_view MagneticAxes;
extern const std::string_view MagneticWithoutBmd;
extern const std::string_view MagneticTrimBlock;
extern const std::string_view MagneticTemperatureBlock;
extern const std::string_view GeoMagTrimWord;
extern const std::string_view MagneticUnusedTrimWord;
extern const std::string_view MagneticBmdWithoutBad;

// Vostrel CTD and TD, PT Quorvan, Tarnel.
extern const std::string_view VostrelCtdDifferences;
extern const TRows VostrelCtdCalibration;
extern const std::string_view VostrelTdUnused;
extern const std::string_view QuorvanDifferences;
// Registers 129 to 1024 of the PT Quorvan: release settings, orbits and calibration.
extern const TRows QuorvanSettings;
extern const std::string_view TarnelTxDifferences;
extern const std::string_view TarnelRxDifferences;

// Firmware rules of the non-classic layouts. Interval row k (1 to 7) starts
// at register 66 + 7 (k - 1) with its ITCV name; its cells follow, named
// "<k>_<word>".
inline constexpr int FirstIntervalRow = 66;
inline constexpr int IntervalRowCount = 7;
inline constexpr int IntervalRowLength = 7;
extern const std::array<std::string_view, 3> NewFirmwareCellWords;
extern const std::string_view NewFirmwareStartRow;
extern const std::array<std::string_view, 6> IntervalFlagsCellWords;
extern const std::string_view StartDateRegisters;

} // namespace pelagon::register_layouts
