/*
 * Holds the constant per-type model table: sizes, speeds, register positions, commands and battery
 * figures for each recorder type. The figures are written as three compile-time tables of grouped
 * columns: Models, Layouts and Batteries. PerType builds each one, so each must have exactly 36
 * lines. Join merges the three line by line into the TRec rows of RecorderTypes, and Column lifts
 * the fallback speed, which TRec lacks, into a table of its own. Code reads a type's figures as
 * RecorderTypes[type], and CheckMaxMDDSize bounds every row's RIDLength by MaxRIDLength.
 */
#pragma once

#include "core/model/logger_type.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pelagon {

// One row of the model table. The strings are UTF-8 (type 21's file-ID letter
// is "Ö"); the row is constant data and never stored, so no fixed layout.
struct TRec {
    std::string_view ModelName; // also the recorder-files setup section
    std::string_view FileID;    // opens the recorder ID and every file name
    // Filled from the Ch column of Models.
    std::uint8_t ChannelCount;
    // The first speed tried when connecting; FallbackBaudRates holds the second.
    std::uint32_t BaudRate;
    // Must not exceed MaxRIDLength, which both checks in model_table.cpp enforce; the largest
    // value in the table is 1156.
    std::uint16_t RIDLength;
    std::uint16_t WriteLength;
    std::uint16_t RAMLength;
    // The byte count that GetMemoryBytes and GetMemoryCapacity start from before firmware and
    // switch overrides.
    std::uint32_t MemorySize;
    std::uint16_t CalibOffset1;
    std::uint16_t CalibOffset2;
    std::uint16_t CalibOffset3;
    std::uint16_t OldDataEnd;
    std::uint8_t CRCPosition; // register of the little-endian image CRC
    std::uint8_t StartRegister;
    // Copied unchanged into CDSet.StartValue by FillCDSetFromRecorder.
    std::uint8_t StartValue;
    std::uint8_t Reg49Default;
    std::uint8_t Reg50Default;
    std::uint8_t StatusRegister;
    // The measurement count that GetMemoryCapacity starts from before its overrides.
    std::uint32_t MaxMeasurements;
    std::uint8_t AmbientPressureRegister;
    std::uint8_t ConfirmCommand;
    std::uint8_t SettingsWriteCommand;
    std::uint8_t MeasurementDelay;
    float Battery1;
    float Battery2;
    float Battery3;
    float Battery4; // kept for completeness, read by nothing
    // Read through BatteryCapacityOf, which replaces it for type 4 below firmware 9. The result is
    // also the energy of a full battery in CDSet.
    std::int32_t BatteryCapacity;
    std::uint16_t Word72;
    std::uint16_t Word74;
    // Index of the calibration-set byte that FillCDSetFromRecorder reads from the RID or RBD
    // image.
    std::uint16_t CalibrationSetRegister;

    // Field-wise equality. It lets TypeTable<TRec> tables be compared with ==, since that operator
    // requires an equality-comparable row; float fields compare by value.
    constexpr bool operator==(const TRec &) const = default;
};

// The model table is written as three tables of grouped columns (sizes and
// speeds, register layout and commands, battery), one line per type in type
// order; RecorderTypes joins them into rows.
namespace model_rows {

struct Model {
    // Models is the only group with a Type column; Join stops the build when a line's Type does
    // not match its place.
    TLoggerType Type;
    std::string_view ModelName;
    std::string_view FileID;
    std::uint8_t Ch;
    std::uint32_t BaudRate;
    // Not carried into TRec: FallbackBaudRates takes it straight from this column.
    std::uint16_t Fallback;
    std::uint16_t RIDLength;
    std::uint16_t WriteLength;
    std::uint16_t RAMLength;
    std::uint32_t MemorySize;
    std::uint32_t MaxMeasurements;
};

// Layout and Battery lines carry no type, so only their position ties them to a type. PerType
// checks their count but not their order.
struct Layout {
    std::uint16_t Cal1;
    std::uint16_t Cal2;
    std::uint16_t Cal3;
    std::uint16_t OldDataEnd;
    std::uint8_t CRCPosition;
    std::uint8_t StartRegister;
    std::uint8_t StartValue;
    std::uint8_t Reg49Default;
    std::uint8_t Reg50Default;
    std::uint8_t StatusRegister;
    std::uint8_t AmbientPressureRegister;
    std::uint8_t ConfirmCommand;
    std::uint8_t SettingsWriteCommand;
    std::uint8_t MeasurementDelay;
    std::uint16_t Word72;
    std::uint16_t Word74;
    std::uint16_t CalibrationSetRegister;
};

struct Battery {
    float Battery1;
    float Battery2;
    float Battery3;
    float Battery4;
    std::int32_t BatteryCapacity;
};

// Type, ModelName, FileID, Ch, BaudRate, Fallback, RIDLength, WriteLength, RAMLength, MemorySize, MaxMeasurements
inline constexpr TypeTable<Model> Models = PerType<Model>({
    /*  0 */ {VostrelOrviNr,    "Vostrel orvi",       "T",   1, 19200, 9600,  209,  74,  349, 130859,   87236},
    /*  1 */ {VostrelQVnr,      "Vostrel QV",         "P",   3, 38400, 19200, 475,  74,  349, 523797,   116396},
    /*  2 */ {TesselSarvoNr,    "Tessel sarvo",       "M",   2, 4800,  2400,  319,  117, 349, 65214,    21738},
    /*  3 */ {TesselSarvoRNr,   "Tessel sarvo-R",     "<",   2, 2400,  2400,  319,  117, 349, 65215,    21738},
    /*  4 */ {TesselHulmaNr,    "Tessel hulma",       "U",   2, 4800,  2400,  319,  117, 349, 65215,    21738},
    /*  5 */ {TesselZervaNr,    "Tessel zerva",       "C",   2, 4800,  2400,  319,  117, 349, 130749,   43582},
    /*  6 */ {TesselCTDNr,      "Tessel CTD",         "S",   3, 4800,  2400,  731,  117, 349, 195871,   43524},
    /*  7 */ {TesselGPSNr,      "Tessel GPS",         "G",   2, 2400,  2400,  399,  178, 349, 130749,   43582},
    /*  8 */ {Vostrel3DNr,      "Vostrel 3D",         "S3D", 4, 19200, 19200, 721,  74,  349, 523551,   87256},
    /*  9 */ {TesselLogicNr,    "Tessel logic",       "L",   2, 4800,  2400,  349,  117, 349, 392874,   125710},
    /* 10 */ {TesselLogicCTDNr, "Tessel logic CTD",   "K",   3, 4800,  2400,  731,  117, 349, 195871,   42349},
    /* 11 */ {TesselPRNr,       "Tessel P&R",         "X",   4, 4800,  2400,  575,  117, 349, 261561,   43592},
    /* 12 */ {TesselCompassNr,  "Tessel compass",     "Q",   4, 4800,  2400,  575,  117, 349, 261561,   43592},
    /* 13 */ {TesselSonicNr,    "Tessel sonic",       "son", 3, 4800,  4800,  831,  117, 349, 130237,   43411},
    /* 14 */ {TesselLogicPRNr,  "Tessel logic P&R",   "Y",   4, 4800,  2400,  349,  117, 349, 261561,   42735},
    /* 15 */ {TesselSarvoFNr,   "Tessel sarvo-F",     "B",   2, 4800,  4800,  319,  117, 349, 1048064,  349355},
    /* 16 */ {TesselIrvaNr,     "Tessel irva",        "N",   2, 2400,  2400,  319,  117, 349, 7872,     2624},
    /* 17 */ {TesselTiltNr,     "Tessel tilt",        "H",   5, 4800,  4800,  575,  117, 349, 392379,   43597},
    /* 18 */ {TesselCompTiltNr, "Tessel comp-tilt",   "I",   7, 4800,  4800,  575,  117, 349, 261575,   20120},
    /* 19 */ {TesselMagneticNr, "Tessel magnetic",    "J",   9, 4800,  4800,  831,  117, 349, 392379,   26158},
    /* 20 */ {TesselGeoMagNr,   "Tessel GeoMag",      "E",   9, 4800,  4800,  1022, 117, 349, 392186,   26145},
    /* 21 */ {TesselKovraNr,    "Tessel kovra",       "Ö",   3, 4800,  4800,  831,  117, 349, 261309,   647},
    /* 22 */ {TesselBirdNr,     "Tessel bird",        "W",   2, 2400,  2400,  319,  117, 349, 65215,    26084},
    /* 23 */ {TesselHeartNr,    "Tessel hulma-HRT",   "UHL", 2, 4800,  2400,  231,  148, 114, 65535,    21844},
    /* 24 */ {TesselHulmaRFNr,  "Tessel hulmaRF",     "R",   1, 4800,  4800,  319,  117, 349, 65215,    43476},
    /* 25 */ {VostrelCTDnr,     "Vostrel CTD",        "A",   3, 38400, 38400, 1156, 117, 456, 33554432, 3355443},
    /* 26 */ {TesselHeartRFnr,  "Tessel hulmaRF-HRT", "UHT", 2, 4800,  4800,  231,  148, 114, 65535,    21844},
    /* 27 */ {TesselIrvaRFnr,   "Tessel irvaRF-T",    "F",   1, 2400,  4800,  319,  117, 349, 65216,    43477},
    /* 28 */ {ltHalvane,        "Halvane",            "Hal", 7, 0,     0,     0,    0,   0,   0,        0},
    /* 29 */ {TesselSarvoHRTnr, "Tessel sarvo-HRT",   "MHL", 2, 4800,  4800,  231,  148, 114, 65535,    21844},
    /* 30 */ {VostrelJXnr,      "Vostrel JX",         "O",   3, 38400, 38400, 475,  74,  349, 1048069,  232897},
    /* 31 */ {VostrelTDNr,      "Vostrel TD",         "D",   3, 38400, 38400, 1156, 117, 456, 33554432, 5592405},
    /* 32 */ {PTQuorvanNr,      "PT Quorvan",         "Z",   3, 38400, 38400, 1024, 306, 456, 33554432, 3355443},
    /* 33 */ {TarnelTxNr,       "Tarnel Tx",          "CTX", 2, 38400, 2400,  352,  145, 114, 43689,    21844},
    /* 34 */ {TarnelRxNr,       "Tarnel Rx",          "CRX", 2, 38400, 2400,  352,  145, 114, 131070,   21844},
    /* 35 */ {VostrelLCnr,      "Vostrel LC",         "sll", 3, 38400, 38400, 475,  74,  349, 1048069,  698691},
});

// Cal1, Cal2, Cal3, OldDataEnd, CRCPosition, StartRegister, StartValue, Reg49Default, Reg50Default,
// StatusRegister, AmbientPressureRegister, ConfirmCommand, SettingsWriteCommand, MeasurementDelay,
// Word72, Word74, CalibrationSetRegister
inline constexpr TypeTable<Layout> Layouts = PerType<Layout>({
    /*  0 */ {90,  150, 150, 32556, 88, 54, 10, 0, 210, 53, 86, 0x1E, 0x12, 3,  85,  85,  85},
    /*  1 */ {90,  150, 210, 32292, 88, 54, 10, 1, 220, 53, 30, 0x1E, 0x12, 3,  32,  35,  87},
    /*  2 */ {140, 200, 260, 32448, 30, 59, 10, 1, 64,  55, 40, 0x04, 0x0F, 10, 136, 133, 139},
    /*  3 */ {140, 200, 260, 32448, 30, 59, 10, 1, 64,  55, 40, 0x04, 0x0F, 10, 136, 133, 139},
    /*  4 */ {140, 200, 260, 32448, 30, 59, 10, 1, 64,  55, 40, 0x04, 0x0F, 21, 136, 133, 139},
    /*  5 */ {140, 200, 260, 32448, 30, 59, 10, 1, 64,  55, 40, 0x04, 0x0F, 10, 136, 133, 139},
    /*  6 */ {140, 200, 260, 32034, 30, 59, 10, 2, 220, 55, 40, 0x04, 0x0F, 10, 443, 440, 139},
    /*  7 */ {200, 260, 320, 32366, 30, 59, 1,  1, 144, 55, 40, 0x04, 0x0F, 14, 192, 189, 172},
    /*  8 */ {90,  150, 330, 32046, 88, 54, 10, 2, 210, 53, 86, 0x1E, 0x12, 1,  85,  85,  139},
    /*  9 */ {140, 200, 260, 32418, 30, 59, 1,  1, 94,  55, 40, 0x04, 0x0F, 10, 136, 133, 139},
    /* 10 */ {140, 200, 260, 32036, 30, 59, 1,  2, 220, 55, 40, 0x04, 0x0F, 10, 443, 440, 139},
    /* 11 */ {140, 200, 260, 32190, 30, 59, 1,  2, 64,  55, 40, 0x04, 0x0F, 10, 136, 133, 139},
    /* 12 */ {140, 200, 260, 32190, 30, 59, 1,  2, 64,  55, 40, 0x04, 0x0F, 10, 136, 133, 139},
    /* 13 */ {140, 200, 260, 31934, 30, 59, 1,  3, 64,  55, 40, 0x04, 0x0F, 10, 136, 133, 139},
    /* 14 */ {140, 200, 260, 32418, 30, 59, 1,  1, 94,  55, 40, 0x04, 0x0F, 10, 136, 133, 139},
    /* 15 */ {140, 200, 260, 65024, 30, 59, 85, 2, 0,   55, 40, 0x04, 0x0F, 10, 136, 133, 139},
    /* 16 */ {140, 200, 260, 7872,  30, 59, 10, 1, 64,  55, 40, 0x04, 0x0F, 10, 136, 133, 139},
    /* 17 */ {140, 200, 260, 64960, 30, 59, 1,  2, 64,  55, 40, 0x04, 0x0F, 10, 136, 133, 139},
    /* 18 */ {140, 200, 260, 64960, 30, 59, 1,  2, 64,  55, 40, 0x04, 0x0F, 10, 136, 133, 139},
    /* 19 */ {140, 200, 260, 64704, 30, 59, 1,  3, 64,  55, 40, 0x04, 0x0F, 10, 136, 133, 139},
    /* 20 */ {140, 200, 260, 64511, 30, 59, 1,  4, 0,   55, 40, 0x04, 0x0F, 10, 136, 133, 139},
    /* 21 */ {140, 200, 260, 31934, 30, 59, 1,  3, 64,  55, 40, 0x04, 0x0F, 10, 136, 133, 139},
    /* 22 */ {140, 200, 260, 32448, 30, 59, 10, 1, 64,  55, 40, 0x04, 0x0F, 21, 136, 133, 139},
    /* 23 */ {140, 319, 260, 32767, 30, 59, 10, 0, 1,   55, 40, 0x04, 0x0F, 21, 129, 133, 139},
    /* 24 */ {140, 200, 260, 32448, 30, 59, 10, 1, 64,  55, 40, 0x04, 0x0F, 21, 136, 133, 139},
    /* 25 */ {140, 200, 260, 32034, 30, 59, 1,  0, 0,   55, 40, 0x04, 0x0F, 10, 444, 440, 139},
    /* 26 */ {140, 319, 260, 32767, 30, 59, 10, 0, 1,   55, 40, 0x04, 0x0F, 21, 129, 133, 139},
    /* 27 */ {140, 200, 260, 32448, 30, 59, 10, 1, 64,  55, 40, 0x04, 0x0F, 21, 136, 133, 139},
    /* 28 */ {0,   0,   0,   0,     0,  0,  0,  0, 0,   0,  0,  0x00, 0x0F, 0,  0,   0,   0},
    /* 29 */ {140, 319, 260, 32767, 30, 59, 10, 0, 1,   55, 40, 0x04, 0x0F, 21, 129, 133, 139},
    /* 30 */ {90,  140, 190, 32292, 88, 54, 10, 1, 220, 53, 30, 0x1E, 0x12, 3,  32,  35,  87},
    /* 31 */ {140, 200, 260, 32034, 30, 59, 1,  0, 0,   55, 40, 0x04, 0x0F, 10, 444, 440, 139},
    /* 32 */ {481, 677, 629, 32034, 30, 59, 10, 0, 0,   55, 40, 0x04, 0x0F, 10, 393, 529, 139},
    /* 33 */ {170, 230, 290, 65535, 30, 59, 10, 0, 1,   55, 40, 0x04, 0x0F, 21, 166, 163, 169},
    /* 34 */ {170, 230, 290, 65535, 30, 59, 10, 0, 1,   55, 40, 0x04, 0x0F, 21, 166, 163, 169},
    /* 35 */ {90,  140, 190, 32292, 88, 54, 10, 1, 220, 53, 30, 0x1E, 0x12, 3,  32,  35,  87},
});

// Battery1, Battery2, Battery3, Battery4, BatteryCapacity
inline constexpr TypeTable<Battery> Batteries = PerType<Battery>({
    /*  0 */ {3.425, 1,    0.002, 0.023,  1080000},
    /*  1 */ {3.425, 1,    0.002, 0.348,  1080000},
    /*  2 */ {0.126, 1,    0.002, 0.022,  46750},
    /*  3 */ {0.126, 1,    0.002, 0.022,  46750},
    /*  4 */ {0.059, 0.7,  0.002, 0.022,  22100},
    /*  5 */ {0.411, 1,    0.002, 0.022,  153000},
    /*  6 */ {0.411, 1,    0.002, 0.317,  153000},
    /*  7 */ {0.411, 1,    0.002, 1.897,  153000},
    /*  8 */ {3.425, 1,    0.002, 0.093,  1080000},
    /*  9 */ {0.411, 1,    0.002, 0.022,  153000},
    /* 10 */ {0.411, 1,    0.002, 0.022,  153000},
    /* 11 */ {0.411, 1,    0.002, 0.067,  153000},
    /* 12 */ {0.411, 1,    0.002, 0.767,  153000},
    /* 13 */ {0.411, 1,    0.002, 0.022,  153000},
    /* 14 */ {0.411, 1,    0.002, 0.067,  153000},
    /* 15 */ {0.126, 1,    0.001, 0.0075, 46750},
    /* 16 */ {0.025, 0.55, 0.003, 0.043,  10200},
    /* 17 */ {0.411, 1,    0.002, 0.767,  153000},
    /* 18 */ {0.411, 1,    0.002, 0.767,  153000},
    /* 19 */ {0.411, 1,    0.003, 0.767,  153000},
    /* 20 */ {0.411, 1,    0.002, 0.767,  153000},
    /* 21 */ {0.411, 1,    0.002, 0.022,  153000},
    /* 22 */ {0.037, 0.5,  0.003, 0.022,  13600},
    /* 23 */ {0.059, 0.7,  0.002, 0.022,  22100},
    /* 24 */ {0.059, 0.6,  0.002, 0.022,  22100},
    /* 25 */ {0.411, 6,    0.002, 0.317,  2250000},
    /* 26 */ {0.059, 0.6,  0.002, 0.022,  22100},
    /* 27 */ {0.059, 0.6,  0.002, 0.022,  10200},
    /* 28 */ {0,     0,    0,     0,      0},
    /* 29 */ {0.059, 0.7,  0.002, 0.022,  46750},
    /* 30 */ {3.425, 1,    0.002, 0.348,  1080000},
    /* 31 */ {0.411, 7,    0.002, 0.317,  2250000},
    /* 32 */ {0.411, 6,    0.002, 0.317,  2250000},
    /* 33 */ {0.059, 0.7,  0.002, 0.022,  22100},
    /* 34 */ {0.059, 0.7,  0.002, 0.022,  22100},
    /* 35 */ {3.425, 1,    0.002, 0.348,  1080000},
});

// Runs only at compile time, so the throw stops the build instead of producing a wrong row.
consteval TypeTable<TRec> Join()
{
    // Starts zero-initialized, and the loop overwrites every one of the 36 entries.
    TypeTable<TRec> rows;
    for (std::size_t i = 0; i < LoggerTypeCount; ++i) {
        const Model &m = Models.Entries[i];
        const Layout &l = Layouts.Entries[i];
        const Battery &b = Batteries.Entries[i];
        if (TypeNumber(m.Type) != i)
            throw "model table rows out of type order";
        // TRec is filled by position, so these initializers must follow TRec's field order. There,
        // MaxMeasurements sits between StatusRegister and AmbientPressureRegister, unlike in
        // Models. Two fields of the same type swapped here would still compile.
        rows.Entries[i] = TRec{m.ModelName, m.FileID, m.Ch, m.BaudRate, m.RIDLength, m.WriteLength, m.RAMLength,
                               m.MemorySize, l.Cal1, l.Cal2, l.Cal3, l.OldDataEnd, l.CRCPosition, l.StartRegister,
                               l.StartValue, l.Reg49Default, l.Reg50Default, l.StatusRegister, m.MaxMeasurements,
                               l.AmbientPressureRegister, l.ConfirmCommand, l.SettingsWriteCommand,
                               l.MeasurementDelay, b.Battery1, b.Battery2, b.Battery3, b.Battery4,
                               b.BatteryCapacity, l.Word72, l.Word74, l.CalibrationSetRegister};
    }
    return rows;
}

} // namespace model_rows

// Built once at compile time. Indexing by TLoggerType picks the row whose place equals the type
// number: RecorderTypes[TesselZervaNr] is row 5 of each group.
inline constexpr TypeTable<TRec> RecorderTypes = model_rows::Join();

// Second speed tried when connecting at the type's BaudRate fails.
inline constexpr TypeTable<std::uint16_t> FallbackBaudRates = Column(model_rows::Models, &model_rows::Model::Fallback);

// The online recorder file holds images of at most this many bytes.
inline constexpr std::size_t MaxRIDLength = 2048;
// Becomes the text of the std::runtime_error that CheckMaxMDDSize throws.
inline constexpr std::string_view MaxMDDSizeMessage = "Maximum MDD is more than 2kb, must change KV-Online recorder file";

// Start-up check: throws std::runtime_error with MaxMDDSizeMessage when a
// row's RIDLength exceeds MaxRIDLength. The overload taking rows exists so
// that the check itself can be exercised.
void CheckMaxMDDSize();
// Stops at the first row longer than MaxRIDLength. Rows within the limit pass, including type 28's
// all-zero lengths.
void CheckMaxMDDSize(const TypeTable<TRec> &rows);

} // namespace pelagon
