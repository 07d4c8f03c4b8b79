/*
 * Gathers the fixed per-type facts that the rest of the program looks up by recorder type, one
 * entry for each of types 0 to 35 in model-table order. Related facts are written as rows of the
 * structs in type_rows, one initialiser per type, and Column turns each field into a table of its
 * own, so a lookup reads like HasTVariant[type]. Facts that stand alone are written directly as
 * flat PerType lists. Everything is fixed at compile time except three tables: their BuiltIn forms
 * live here, while their changeable copies are declared extern and are defined and reset in
 * type_tables.cpp.
 */
#pragma once

#include "core/model/logger_type.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace pelagon {

// Tables beside the model table, one entry per recorder type. A firmware
// threshold is met when the recorder's version byte is at or above the entry;
// 255 means never.

namespace type_rows {

// Identification and firmware facts of one type. The Identities initialisers list these fields in
// declaration order, and each field is published below as its own column table, so a new field
// needs a value in all 36 rows and a Column line.
struct Identity {
    // True for rows 2, 4, 5, 6, 15, 16, 24 and 25 only.
    bool HasTVariant;
    // Empty in exactly the rows where HasTVariant is false; each true row names its variant, e.g.
    // row 4 holds "Tessel hulma-T".
    std::string_view TVariantNames;
    std::uint8_t NewFirmwareVersion;
    std::uint8_t StartDateVersion;
    // No code value appears for two different types across both columns, so a code in the reply
    // maps to at most one type.
    std::uint8_t EpIdTypeCode1;
    // Equal to EpIdTypeCode1 except in rows 0 (0x33 and 0x32), 4 (0x47 and 0x46) and 23 (0x48 and
    // 0x4B).
    std::uint8_t EpIdTypeCode2;
    // Example: type 4 chosen by hand assumes version 19, which meets its NewFirmwareVersion of 11
    // and its StartDateVersion of 17. Types 3 and 8 assume 0, which meets no threshold of 1 or
    // more.
    std::uint8_t DefaultFirmwareVersion;
    std::string_view ModelFileNames;
};

// Per-type display texts. Row 28 is the only one with an empty MeasuredQuantities and
// ColumnHeadings, and its Batteries row is all zeros.
struct Texts {
    // Several types share one manual: rows 2-5, 15 and 16 all name "TslTD", rows 30 and 35 both
    // name "VostrelJX", and rows 33 and 34 both name "Tarnely".
    std::string_view ManualNames;
    // Set only in rows 2, 4, 5, 16, 23, 24, 26, 27 and 29. For example, edition 3 opens "Tessel
    // hulma-T" for type 4 instead of "TslTD".
    std::string_view ManualNamesEdition3;
    std::string_view MeasuredQuantities;
    // The width differs between types: "   Temp   " is 10 characters and " Temp   Depth" is 13.
    std::string_view ColumnHeadings;
};

// The sensor names of the reports.
struct SensorNames {
    // The primary-sensor choice of an interval: normal, the secondary sensor
    // as primary, the primary sensor only.
    std::string_view PrimaryNormal;
    // In the heart-rate rows 23, 26 and 29 this reads "T as primary", the same text as
    // PrimaryOnly, so those two choices show alike.
    std::string_view SecondaryAsPrimary;
    // Either "TD as primary" or "T as primary"; the T form is in rows 2, 4, 5, 15, 16, 22-24, 26,
    // 27 and 29.
    std::string_view PrimaryOnly;
    // The battery reports' primary and secondary sensor; empty where the type
    // leaves the labels as they are.
    std::string_view BatteryLabel1;
    // In every row the two labels are either both empty or both set. Set labels are mostly 7
    // characters wide, e.g. "  Depth" or "    P&R", but "CompTilt" and "Magnetic" take 8.
    std::string_view BatteryLabel2;
};

// The registers the image CRC covers besides 1-15 and 54-56.
struct ImageCrcBlock {
    // Last register of the range from 61 where that range runs past 80.
    std::uint16_t SettingsLast;
    // The type's own block of calibration and layout registers.
    std::uint16_t First;
    // For example, type 6 covers registers 140 to 731 and, in its older image, 140 to 475. First
    // is 90 for types 0, 1, 8, 28, 30, 32, 34 and 35, 161 for type 33, 194 for type 7, and 140 for
    // all others.
    std::uint16_t Last;
    // Last register of the block in the older image of the type (0: none).
    std::uint16_t OlderImageLast;
    // The block ends at the image length of the current recorder when that
    // is a heart-rate recorder.
    bool EndsAtHeartImage;
};

using TBatteryProfile = std::array<float, 8>;
using TBatteryFactors = std::array<float, 3>;

// A type's eight battery-profile values and three factors. The profile half becomes
// BuiltInBatteryProfiles, which has a changeable run-time copy, while the factors stay constant as
// BatteryFactors.
struct Battery {
    // Type 28's profile and factors are all zeros, as is its built-in BytesPerMeasurement.
    TBatteryProfile Profile;
    // The heart-rate rows 23, 26 and 29 and the rows 33 and 34 all carry {3, 3, 750}.
    TBatteryFactors Factors;
};

// HasTVariant, TVariantNames, NewFirmwareVersion, StartDateVersion, EpIdTypeCode1, EpIdTypeCode2,
// DefaultFirmwareVersion, ModelFileNames
inline constexpr TypeTable<Identity> Identities = PerType<Identity>({
    /*  0 */ {false, "",                 255, 255, 0x33, 0x32, 23, "VostrelT"},
    /*  1 */ {false, "",                 255, 255, 0x34, 0x34, 3,  "VostrelP"},
    /*  2 */ {true,  "Tessel sarvo-T",   255, 255, 0x3D, 0x3D, 20, "TslM"},
    /*  3 */ {false, "",                 255, 255, 0x3F, 0x3F, 0,  "TslR"},
    /*  4 */ {true,  "Tessel hulma-T",   11,  17,  0x47, 0x46, 19, "TslU"},
    /*  5 */ {true,  "Tessel zerva-T",   255, 255, 0x51, 0x51, 14, "TslC"},
    /*  6 */ {true,  "Tessel CT",        255, 255, 0x52, 0x52, 15, "TslS"},
    /*  7 */ {false, "",                 255, 255, 0x53, 0x53, 17, "TslG"},
    /*  8 */ {false, "",                 255, 255, 0x02, 0x02, 0,  "VostrelZ"},
    /*  9 */ {false, "",                 255, 255, 0x54, 0x54, 2,  "TslL"},
    /* 10 */ {false, "",                 255, 255, 0x55, 0x55, 6,  "TslK"},
    /* 11 */ {false, "",                 255, 255, 0x56, 0x56, 5,  "TslX"},
    /* 12 */ {false, "",                 255, 255, 0x57, 0x57, 6,  "TslQ"},
    /* 13 */ {false, "",                 255, 255, 0x58, 0x58, 8,  "TslO"},
    /* 14 */ {false, "",                 255, 255, 0x59, 0x59, 4,  "TslY"},
    /* 15 */ {true,  "Tessel sarvo-F-T", 255, 255, 0x40, 0x40, 14, "TslB"},
    /* 16 */ {true,  "Tessel irva-T",    3,   255, 0x1F, 0x1F, 10, "TslN"},
    /* 17 */ {false, "",                 255, 255, 0x5A, 0x5A, 6,  "TslH"},
    /* 18 */ {false, "",                 255, 255, 0x5B, 0x5B, 6,  "TslI"},
    /* 19 */ {false, "",                 255, 255, 0x5C, 0x5C, 5,  "TslJ"},
    /* 20 */ {false, "",                 255, 255, 0x5D, 0x5D, 3,  "TslE"},
    /* 21 */ {false, "",                 255, 255, 0x5E, 0x5E, 1,  "TslÖ"},
    /* 22 */ {false, "",                 5,   255, 0x20, 0x20, 7,  "TslW"},
    /* 23 */ {false, "",                 1,   1,   0x48, 0x4B, 15, "TslV"},
    /* 24 */ {true,  "Tessel hulmaRF-T", 1,   1,   0x49, 0x49, 7,  "TslR"},
    /* 25 */ {true,  "Vostrel CT",       1,   1,   0x38, 0x38, 6,  "VoCTD"},
    /* 26 */ {false, "",                 1,   1,   0x4A, 0x4A, 15, "TslUHT"},
    /* 27 */ {false, "",                 1,   1,   0x21, 0x21, 2,  "TslNHT"},
    /* 28 */ {false, "",                 255, 255, 0x01, 0x01, 7,  "Halvane"},
    /* 29 */ {false, "",                 1,   1,   0x41, 0x41, 5,  "TslMHL"},
    /* 30 */ {false, "",                 255, 255, 0x39, 0x39, 2,  "VostrelO"},
    /* 31 */ {false, "",                 1,   1,   0x3A, 0x3A, 3,  "VostrelD"},
    /* 32 */ {false, "",                 1,   1,   0x0A, 0x0A, 1,  "Quorvan"},
    /* 33 */ {false, "",                 1,   1,   0x2E, 0x2E, 2,  "TarnelTx"},
    /* 34 */ {false, "",                 1,   1,   0x2F, 0x2F, 2,  "TarnelRx"},
    /* 35 */ {false, "",                 255, 255, 0x35, 0x35, 1,  "VostrelLC"},
});

// ManualNames, ManualNamesEdition3, MeasuredQuantities, ColumnHeadings
inline constexpr TypeTable<Texts> TextRows = PerType<Texts>({
    /*  0 */ {"VostrelT",           "",                   "Temperature",                            "   Temp   "},
    /*  1 */ {"VostrelQV",          "",                   "Temperature, Pressure & Temp.In",        "Temp &  Press"},
    /*  2 */ {"TslTD",              "Tessel sarvo-T",     "Temperature & Pressure",                 " Temp   Depth"},
    /*  3 */ {"TslTD",              "",                   "Temperature & Pressure",                 " Temp   Depth"},
    /*  4 */ {"TslTD",              "Tessel hulma-T",     "Temperature & Pressure",                 " Temp   Depth"},
    /*  5 */ {"TslTD",              "Tessel Zerva-T",     "Temperature & Pressure",                 " Temp   Depth"},
    /*  6 */ {"TslCTD",             "",                   "Temperature, Pressure & Conductivity",   "    CTD   "},
    /*  7 */ {"TslGPS",             "",                   "Temperature, Pressure & GPS",            "  TD    GPS-A"},
    /*  8 */ {"Vostrel3D",          "",                   "Temperature, 3D Tilt angle",             " Temp+3D  "},
    /*  9 */ {"Logic",              "",                   "Temperature & Pressure",                 "    TD    "},
    /* 10 */ {"LogicCTD",           "",                   "Temperature, Pressure & Conductivity",   "    CTD   "},
    /* 11 */ {"TslPR",              "",                   "Temperature, Pressure, Pitch & Roll",    "  TD      P&R"},
    /* 12 */ {"Compass",            "",                   "Temperature, Pressure, Compass (X,Y)",   "  TD   Compas"},
    /* 13 */ {"Sonic",              "",                   "Temperature, Pressure & Sound",          "  TD    Sonic"},
    /* 14 */ {"LogicPR",            "",                   "Temperature, Pressure, Pitch & Roll",    "    TD-P&R   "},
    /* 15 */ {"TslTD",              "",                   "Temperature & Pressure",                 " Temp   Depth"},
    /* 16 */ {"TslTD",              "Tessel irva-T",      "Temperature & Pressure",                 " Temp   Depth"},
    /* 17 */ {"Tilt",               "",                   "Temperature, Pressure, 3D-Tilt",         "  TD     Tilt"},
    /* 18 */ {"CompTilt",           "",                   "Temperature, Pressure, Compass&3DTilt",  "TD  Comp&Tilt"},
    /* 19 */ {"Magnetic",           "",                   "Temperature, Pressure, Magnetic&3DTilt", "TD   Mag&Tilt"},
    /* 20 */ {"Geomag",             "",                   "Temperature, Pressure, Magnetic&3DTilt", "TD   GeoTilt "},
    /* 21 */ {"Kovra",              "",                   "Temperature, Pressure & Kovra",          "TD    Kovra  "},
    /* 22 */ {"Bird",               "",                   "Temperature & Light",                    " Temp   Light"},
    /* 23 */ {"Tessel hulma-HRT",   "Tessel hulma-HRT",   "Heart Rate & Temperature",               " Temp   Heart"},
    /* 24 */ {"Tessel hulmaRF-T",   "Tessel hulmaRF-T",   "Temperature",                            "   Temp   "},
    /* 25 */ {"VostrelCTD",         "",                   "Temperature, Pressure & Conductivity",   "    CTD   "},
    /* 26 */ {"Tessel hulmaRF-HRT", "Tessel hulmaRF-HRT", "Heart Rate & Temperature",               " Temp   Heart"},
    /* 27 */ {"Tessel irvaRF-T",    "Tessel irvaRF-T",    "Temperature",                            "   Temp   "},
    /* 28 */ {"Halvane",            "",                   "",                                       ""},
    /* 29 */ {"Tessel sarvo-HRT",   "Tessel sarvo-HRT",   "Heart Rate & Temperature",               " Temp   Heart"},
    /* 30 */ {"VostrelJX",          "",                   "Temperature, Pressure & Temp.In",        "Temp &  Press"},
    /* 31 */ {"VostrelTD",          "",                   "Temperature, Pressure & Temp.In",        "Temp &  Press"},
    /* 32 */ {"Quorvan",            "",                   "Temperature, Pressure & Light",          "    TPL      "},
    /* 33 */ {"Tarnely",            "",                   "Temperature & Pressure",                 "Temp &  Press"},
    /* 34 */ {"Tarnely",            "",                   "Temperature & Pressure",                 "Temp &  Press"},
    /* 35 */ {"VostrelJX",          "",                   "Load & Tension",                         "Load & Tension"},
});

// PrimaryNormal, SecondaryAsPrimary, PrimaryOnly, BatteryLabel1, BatteryLabel2
inline constexpr TypeTable<SensorNames> SensorNameRows = PerType<SensorNames>({
    /*  0 */ {"TD normal",          "P as primary",        "TD as primary", "",        ""},
    /*  1 */ {"TD normal",          "P as primary",        "TD as primary", "",        ""},
    /*  2 */ {"TD normal",          "P as primary",        "T as primary",  "  Temp.", "  Depth"},
    /*  3 */ {"TD normal",          "P as primary",        "TD as primary", "  Temp.", "  Depth"},
    /*  4 */ {"TD normal",          "P as primary",        "T as primary",  "  Temp.", "  Depth"},
    /*  5 */ {"TD normal",          "P as primary",        "T as primary",  "  Temp.", "  Depth"},
    /*  6 */ {"TD normal",          "P as primary",        "TD as primary", "",        ""},
    /*  7 */ {"TD normal",          "P as primary",        "TD as primary", "     TD", "    GPS"},
    /*  8 */ {"TD normal",          "P as primary",        "TD as primary", "",        ""},
    /*  9 */ {"TD normal",          "P as primary",        "TD as primary", "",        ""},
    /* 10 */ {"TD normal",          "P as primary",        "TD as primary", "",        ""},
    /* 11 */ {"TD-PR normal",       "PR as primary",       "TD as primary", "     TD", "    P&R"},
    /* 12 */ {"TD-Compass normal",  "Compass as primary",  "TD as primary", "     TD", "Compass"},
    /* 13 */ {"TD-Sonic normal",    "Sonic as primary",    "TD as primary", "     TD", "  SONIC"},
    /* 14 */ {"TD-PR normal",       "PR as primary",       "TD as primary", "     TD", "    P&R"},
    /* 15 */ {"TD normal",          "P as primary",        "T as primary",  "  Temp.", "  Depth"},
    /* 16 */ {"TD normal",          "P as primary",        "T as primary",  "  Temp.", "  Depth"},
    /* 17 */ {"TD-Tilt normal",     "Tilt as primary",     "TD as primary", "     TD", "   Tilt"},
    /* 18 */ {"TD-CompTilt normal", "CompTilt as primary", "TD as primary", "     TD", "CompTilt"},
    /* 19 */ {"TD-Magnetic normal", "Magnetic as primary", "TD as primary", "     TD", "Magnetic"},
    /* 20 */ {"TD-GeoMag normal",   "GeoMag as primary",   "TD as primary", "     TD", "Geomag "},
    /* 21 */ {"TD-Kovra normal",    "Kovra as primary",    "TD as primary", "     TD", "  KOVRA"},
    /* 22 */ {"TL normal",          "L as primary",        "T as primary",  "  Temp.", "  Light"},
    /* 23 */ {"TH normal  ",        "T as primary",        "T as primary",  "  Temp.", "  Heart"},
    /* 24 */ {"T-RF normal",        "P as primary",        "T as primary",  "",        ""},
    /* 25 */ {"TD normal",          "P as primary",        "TD as primary", "",        ""},
    /* 26 */ {"TH normal  ",        "T as primary",        "T as primary",  "  Temp.", "  Heart"},
    /* 27 */ {"T-RF normal",        "P as primary",        "T as primary",  "",        ""},
    /* 28 */ {"TD normal",          "P as primary",        "TD as primary", "",        ""},
    /* 29 */ {"TH normal  ",        "T as primary",        "T as primary",  "  Temp.", "  Heart"},
    /* 30 */ {"TD normal",          "P as primary",        "TD as primary", "",        ""},
    /* 31 */ {"TD normal",          "P as primary",        "TD as primary", "",        ""},
    /* 32 */ {"TD normal",          "P as primary",        "TD as primary", "",        ""},
    /* 33 */ {"TD normal",          "P as primary",        "TD as primary", "",        ""},
    /* 34 */ {"TD normal",          "P as primary",        "TD as primary", "",        ""},
    /* 35 */ {"TD normal",          "P as primary",        "TD as primary", "",        ""},
});

// SettingsLast, First, Last, OlderImageLast, EndsAtHeartImage
inline constexpr TypeTable<ImageCrcBlock> ImageCrcBlocks = PerType<ImageCrcBlock>({
    /*  0 */ {132, 90,  149,  0,   false},
    /*  1 */ {132, 90,  475,  397, false},
    /*  2 */ {132, 140, 319,  0,   true},
    /*  3 */ {132, 140, 319,  0,   true},
    /*  4 */ {132, 140, 319,  0,   true},
    /*  5 */ {132, 140, 319,  0,   true},
    /*  6 */ {132, 140, 731,  475, false},
    /*  7 */ {160, 194, 399,  0,   false},
    /*  8 */ {132, 90,  149,  0,   false},
    /*  9 */ {132, 140, 349,  0,   false},
    /* 10 */ {132, 140, 731,  0,   false},
    /* 11 */ {132, 140, 575,  0,   false},
    /* 12 */ {132, 140, 575,  0,   false},
    /* 13 */ {139, 140, 319,  0,   true},
    /* 14 */ {132, 140, 349,  0,   false},
    /* 15 */ {132, 140, 319,  0,   true},
    /* 16 */ {132, 140, 319,  0,   true},
    /* 17 */ {132, 140, 575,  0,   false},
    /* 18 */ {132, 140, 575,  0,   false},
    /* 19 */ {132, 140, 831,  575, false},
    /* 20 */ {132, 140, 1022, 0,   false},
    /* 21 */ {139, 140, 319,  0,   true},
    /* 22 */ {132, 140, 319,  0,   true},
    /* 23 */ {128, 140, 319,  0,   true},
    /* 24 */ {132, 140, 319,  0,   true},
    /* 25 */ {139, 140, 1156, 0,   false},
    /* 26 */ {128, 140, 319,  0,   true},
    /* 27 */ {132, 140, 319,  0,   true},
    /* 28 */ {132, 90,  149,  0,   false},
    /* 29 */ {128, 140, 319,  0,   true},
    /* 30 */ {132, 90,  475,  397, false},
    /* 31 */ {139, 140, 1156, 0,   false},
    /* 32 */ {132, 90,  149,  0,   false},
    /* 33 */ {143, 161, 352,  0,   false},
    /* 34 */ {132, 90,  149,  0,   false},
    /* 35 */ {132, 90,  475,  397, false},
});

// c1..c8, d1..d3
inline constexpr TypeTable<Battery> Batteries = PerType<Battery>({
    /*  0 */ {{19.3, 19.3, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},      {3, 3, 3}},
    /*  1 */ {{19.3, 19.3, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},      {4.5, 3, 3}},
    /*  2 */ {{19.3, 19.3, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},      {1.5, 1.5, 1.5}},
    /*  3 */ {{19.3, 19.3, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},      {1.5, 1.5, 1.5}},
    /*  4 */ {{19.3, 19.3, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},      {1.5, 1.5, 1.5}},
    /*  5 */ {{19.3, 19.3, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},      {1.5, 1.5, 1.5}},
    /*  6 */ {{317, 317, 317, 2.8, 2.8, 2.8, 8.8, 8.8},         {4.5, 3, 3}},
    /*  7 */ {{19.3, 1875, 47500, 2.8, 2.8, 53, 8.8, 8.8},      {3, 1, 58}},
    /*  8 */ {{93, 93, 93, 2.8, 2.8, 2.8, 8.8, 8.8},            {6, 3, 3}},
    /*  9 */ {{19.3, 19.3, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},      {3.125, 1, 3}},
    /* 10 */ {{317, 317, 317, 2.8, 2.8, 2.8, 8.8, 8.8},         {4.625, 1, 4.5}},
    /* 11 */ {{19.3, 45, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},        {3, 3, 1}},
    /* 12 */ {{19.3, 745, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},       {3, 3, 1}},
    /* 13 */ {{19.3, 20000, 40000, 2.8, 200, 50, 8.8, 4.8},     {3, 400, 30}},
    /* 14 */ {{19.3, 45, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},        {6.125, 1, 3}},
    /* 15 */ {{1.7, 1.7, 1.7, 24.6, 24.6, 24.6, 64.8, 64.8},    {1.5, 1.5, 1.5}},
    /* 16 */ {{43, 43, 43, 10, 10, 10, 17, 17},                 {1.5, 1.5, 1.5}},
    /* 17 */ {{19.3, 214, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},       {3, 6, 1}},
    /* 18 */ {{19.3, 1170, 19.3, 2.8, 3, 3, 8.8, 8.8},          {3, 10, 1}},
    /* 19 */ {{9, 544, 14, 51, 51, 2.8, 0, 0},                  {3, 12, 1}},
    /* 20 */ {{19.3, 1680, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},      {3, 12, 1}},
    /* 21 */ {{19.3, 20000, 19.3, 2.8, 200, 50, 8.8, 4.8},      {3, 400, 30}},
    /* 22 */ {{13.3, 13.3, 13.3, 13.8, 13.8, 13.8, 19.7, 19.7}, {1.25, 1.25, 1.25}},
    /* 23 */ {{9, 243, 75, 9, 119, 185, 1, 1115},               {3, 3, 750}},
    /* 24 */ {{13, 13, 100, 23.3, 23.3, 23.3, 19.7, 19.7},      {1.5, 1.5, 1.5}},
    /* 25 */ {{317, 317, 317, 0, 0, 0, 252, 252},               {10, 8, 10}},
    /* 26 */ {{9, 243, 75, 9, 119, 185, 1, 1115},               {3, 3, 750}},
    /* 27 */ {{13, 13, 100, 23.3, 23.3, 23.3, 19.7, 19.7},      {1.5, 1.5, 1.5}},
    /* 28 */ {{0, 0, 0, 0, 0, 0, 0, 0},                         {0, 0, 0}},
    /* 29 */ {{9, 243, 75, 9, 119, 185, 1, 1115},               {3, 3, 750}},
    /* 30 */ {{19.3, 19.3, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},      {4.5, 3, 3}},
    /* 31 */ {{317, 317, 317, 0, 0, 0, 252, 252},               {6, 6, 6}},
    /* 32 */ {{317, 317, 317, 0, 0, 0, 252, 252},               {8, 8, 8}},
    /* 33 */ {{10, 10, 100, 9, 18, 185, 10, 1115},              {3, 3, 750}},
    /* 34 */ {{9, 18, 100, 9, 119, 185, 1, 1115},               {3, 3, 750}},
    /* 35 */ {{19.3, 19.3, 19.3, 2.8, 2.8, 2.8, 8.8, 8.8},      {3, 3, 3}},
});

} // namespace type_rows

using type_rows::TBatteryFactors;
using type_rows::TBatteryProfile;

// The type also exists as a temperature-only "-T" variant.
inline constexpr TypeTable<bool> HasTVariant = Column(type_rows::Identities, &type_rows::Identity::HasTVariant);
// Display name of the -T variant, also its recorder-files setup section.
inline constexpr TypeTable<std::string_view> TVariantNames = Column(type_rows::Identities, &type_rows::Identity::TVariantNames);
// A type meets this once its version byte reaches the entry. Type 4 meets it from firmware 11 and
// type 16 from 3; types 23-27, 29 and 31-34 meet it at any version of 1 or more.
inline constexpr TypeTable<std::uint8_t> NewFirmwareVersion = Column(type_rows::Identities, &type_rows::Identity::NewFirmwareVersion);
// Type 4 needs firmware 17, while types 23-27, 29 and 31-34 meet it from version 1. Every other
// type, including 16 and 22, holds 255.
inline constexpr TypeTable<std::uint8_t> StartDateVersion = Column(type_rows::Identities, &type_rows::Identity::StartDateVersion);
// The two type codes of the identification reply; either one identifies the type.
inline constexpr std::array<TypeTable<std::uint8_t>, 2> EpIdTypeCodes{
    Column(type_rows::Identities, &type_rows::Identity::EpIdTypeCode1),
    Column(type_rows::Identities, &type_rows::Identity::EpIdTypeCode2)};
// Firmware assumed when the type is chosen by hand, without a recorder.
inline constexpr TypeTable<std::uint8_t> DefaultFirmwareVersion = Column(type_rows::Identities, &type_rows::Identity::DefaultFirmwareVersion);
// Type key: base name of the per-type settings file, logs and reports.
// Not unique: types 3 and 24 share "TslR".
inline constexpr TypeTable<std::string_view> ModelFileNames = Column(type_rows::Identities, &type_rows::Identity::ModelFileNames);

// Base name of the user manual (PDF in the Hlp folder).
inline constexpr TypeTable<std::string_view> ManualNames = Column(type_rows::TextRows, &type_rows::Texts::ManualNames);
// Used instead of ManualNames in edition 3 where not empty.
inline constexpr TypeTable<std::string_view> ManualNamesEdition3 = Column(type_rows::TextRows, &type_rows::Texts::ManualNamesEdition3);
// Display text of what each type measures. Row 35 is the only one naming load and tension instead
// of temperature.
inline constexpr TypeTable<std::string_view> MeasuredQuantities = Column(type_rows::TextRows, &type_rows::Texts::MeasuredQuantities);
// Fixed-width heading of the sensor columns; the blanks are part of it.
inline constexpr TypeTable<std::string_view> ColumnHeadings = Column(type_rows::TextRows, &type_rows::Texts::ColumnHeadings);

// Raw values per line of the .DAC echo file.
inline constexpr TypeTable<std::uint16_t> DacLineLength = PerType<std::uint16_t>({5, 5, 5, 5, 5, 5, 3, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 2, 1, 1, 1, 5, 5, 5, 5, 10, 5, 5, 6, 5, 5, 5, 5, 5, 5, 5});
// After a failed wake-up, connecting tries the other of BaudRate and FallbackBaudRates.
inline constexpr TypeTable<bool> UseFallbackBaudRate = PerType<bool>({1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
// The battery report totals primary and secondary sensors apart (unless the -T variant applies).
inline constexpr TypeTable<bool> SecondarySensorTotalsTypes = PerType<bool>({0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0});
// The information image records after which measurement an error occurred (type 2 only above firmware 10).
inline constexpr TypeTable<bool> ErrorMeasurementTypes = PerType<bool>({0, 0, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 1, 0, 0, 0, 1, 1, 0});
// Per-interval secondary measurements exist.
inline constexpr TypeTable<bool> SecondaryIntervalTypes = PerType<bool>({0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0});
// The type has a pressure or depth channel.
inline constexpr TypeTable<bool> PressureTypes = PerType<bool>({0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0});
// Online measurement first sends command 0x09.
inline constexpr TypeTable<bool> OnlineSetupTypes = PerType<bool>({0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0});
// Threshold of the newer interval-register layout.
inline constexpr TypeTable<std::uint8_t> IntervalFlagsVersion = PerType<std::uint8_t>({255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 1, 255, 1, 1, 255, 255, 1, 255, 1, 1, 1, 1, 255});
// Firmware from which memory packets end in a CRC-16 rather than the 8-bit checksum.
inline constexpr TypeTable<std::uint8_t> Crc16PacketVersion = PerType<std::uint8_t>({255, 255, 16, 255, 11, 11, 11, 255, 255, 2, 5, 4, 3, 4, 3, 8, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 255, 1, 255, 1, 1, 1, 1, 255});
// Threshold of the large-memory variant.
inline constexpr TypeTable<std::uint8_t> LargeMemoryMinVersion = PerType<std::uint8_t>({255, 255, 16, 255, 19, 9, 11, 17, 255, 2, 5, 4, 3, 4, 3, 14, 9, 1, 1, 1, 1, 1, 255, 11, 255, 255, 11, 255, 255, 2, 255, 255, 255, 255, 255, 255});
// Indexed like LargeMemoryMeasurements. For type 2, 130751 bytes against 43583 measurements comes
// to about 3 bytes each, the same as its built-in BytesPerMeasurement.
inline constexpr TypeTable<std::int32_t> LargeMemoryBytes = PerType<std::int32_t>({1048351, 255, 130751, 255, 130751, 261821, 392478, 261741, 255, 786071, 392478, 523705, 523705, 261309, 523929, 2097152, 65216, 392379, 261575, 392379, 392186, 261309, 255, 131070, 255, 65536000, 131070, 255, 255, 131070, 255, 65536000, 65536000, 131070, 131070, 255});
// Type 15 holds 699050, and types 25, 31 and 32 hold 6553600 each, the largest entries.
inline constexpr TypeTable<std::int32_t> LargeMemoryMeasurements = PerType<std::int32_t>({698900, 255, 43583, 255, 43583, 87273, 87217, 65435, 255, 251539, 84860, 87284, 87284, 87103, 85535, 699050, 21738, 43597, 20120, 26158, 26145, 87103, 255, 43690, 255, 6553600, 43690, 255, 255, 43690, 255, 6553600, 6553600, 43690, 43690, 255});
// End address of recorded data for the .DAD readers.
inline constexpr TypeTable<std::int32_t> DataEndAddress = PerType<std::int32_t>({65326, 65326, 65216, 255, 255, 65216, 64804, 65134, 255, 65186, 64804, 64960, 64960, 64704, 65186, 255, 65216, 64960, 64960, 64960, 64960, 64704, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255});
// Highest calibration-set number the calibration report accepts.
inline constexpr TypeTable<std::uint8_t> MaxCalibrationSet = PerType<std::uint8_t>({0, 0, 6, 6, 4, 6, 3, 6, 0, 6, 3, 6, 6, 6, 6, 6, 3, 6, 6, 6, 6, 6, 0, 0, 0, 6, 0, 0, 0, 0, 0, 6, 6, 0, 0, 0});
// Firmware from which the image holds calibration ranges worth decoding.
inline constexpr TypeTable<std::uint8_t> CalibrationRangeVersion = PerType<std::uint8_t>({16, 1, 14, 100, 1, 7, 8, 15, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1});
// Online data can also be shown as binary values; sleep mode sends 0x09 for them.
inline constexpr TypeTable<bool> OnlineBinaryTypes = PerType<bool>({1, 1, 1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1});
// Firmware from which bit 7 (blink) of an interval flag byte counts.
inline constexpr TypeTable<std::uint8_t> IntervalBit7Version = PerType<std::uint8_t>({255, 255, 255, 255, 18, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 1, 1, 1, 1, 255, 255, 1, 255, 1, 1, 1, 1, 255});

// The heart-rate rows 23, 26 and 29 hold "TH normal  " with two trailing blanks, which stay part
// of the text.
inline constexpr TypeTable<std::string_view> PrimarySensorNormal = Column(type_rows::SensorNameRows, &type_rows::SensorNames::PrimaryNormal);
inline constexpr TypeTable<std::string_view> SecondaryAsPrimary = Column(type_rows::SensorNameRows, &type_rows::SensorNames::SecondaryAsPrimary);
inline constexpr TypeTable<std::string_view> PrimarySensorOnly = Column(type_rows::SensorNameRows, &type_rows::SensorNames::PrimaryOnly);
inline constexpr TypeTable<std::string_view> BatterySensorLabel1 = Column(type_rows::SensorNameRows, &type_rows::SensorNames::BatteryLabel1);
inline constexpr TypeTable<std::string_view> BatterySensorLabel2 = Column(type_rows::SensorNameRows, &type_rows::SensorNames::BatteryLabel2);

using type_rows::ImageCrcBlock;
// Published as the whole row table rather than as columns, so one lookup gives all five fields.
// For example, ImageCrcBlocks[6] is {132, 140, 731, 475, false}: settings registers up to 132,
// block 140-731, older image block up to 475, and not tied to the heart image.
inline constexpr const TypeTable<ImageCrcBlock> &ImageCrcBlocks = type_rows::ImageCrcBlocks;

// Only the factors become a constant column; the profile half goes to BuiltInBatteryProfiles.
inline constexpr TypeTable<TBatteryFactors> BatteryFactors = Column(type_rows::Batteries, &type_rows::Battery::Factors);

// Built-in values of the tables that start-up and the connect sequence may
// change at run time.
inline constexpr TypeTable<float> BuiltInBytesPerMeasurement = PerType<float>({1.5, 4.5, 3, 3, 3, 3, 4.5, 4, 6, 3.125, 4.625, 6, 6, 1206, 6.125, 3, 3, 9, 13, 15, 15, 404, 2.5, 3, 1.5, 10, 3, 1.5, 0, 3, 4.5, 6, 8, 3, 3, 1.5});
// The same values as the profile half of Batteries; type 16, for example, starts as {43, 43, 43,
// 10, 10, 10, 17, 17}.
inline constexpr TypeTable<TBatteryProfile> BuiltInBatteryProfiles = Column(type_rows::Batteries, &type_rows::Battery::Profile);
// False for types 0, 2, 3, 5, 6 and 28 only.
inline constexpr TypeTable<bool> BuiltInSelfTimingTypes = PerType<bool>({0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1});

// Run-time copies: the edition's start-up changes BytesPerMeasurement and
// the type-16 row of BatteryProfiles; the connect sequence rewrites
// SelfTimingTypes (where false, the PC synchronises the start delay).
extern TypeTable<float> BytesPerMeasurement;
// A separate object from BuiltInBatteryProfiles, so changing a row here leaves the built-in rows
// for ResetVariableTypeTables untouched.
extern TypeTable<TBatteryProfile> BatteryProfiles;
// After a connect it holds that connect's values, so it can differ from BuiltInSelfTimingTypes
// until ResetVariableTypeTables runs.
extern TypeTable<bool> SelfTimingTypes;

// Puts the built-in values back into the three run-time tables; the program
// itself never does, tests do.
void ResetVariableTypeTables();

} // namespace pelagon
