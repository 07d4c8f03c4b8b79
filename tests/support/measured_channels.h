#pragma once

// The channels each recorder measures, as figures written down from the
// recorder types' descriptions, not worked out by the program's own rules:
// what a conversion may apply an option to, and what a result file may name.
#include "core/model/logger_type.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace pelagon::test {

struct TMeasuredChannelFigures {
    bool Temperature = false;
    bool Pressure = false;
    bool InnerTemperature = false;
    bool Light = false;
    bool Conductivity = false;
};

// By type number: T temperature, P pressure (the types with a pressure or
// depth channel), I inner temperature, L light, C conductivity.
inline constexpr std::array<std::string_view, 36> TypeChannelFigures{
    "T",     // 0 orvi
    "TPI",   // 1 QV
    "TP",    // 2 sarvo
    "TP",    // 3 sarvo R
    "TP",    // 4 hulma
    "TP",    // 5 zerva
    "TPC",   // 6 CTD
    "TP",    // 7 GPS
    "T",     // 8 3D tilt
    "TP",    // 9 logic
    "TPC",   // 10 logic CTD
    "TP",    // 11 pitch and roll
    "TP",    // 12 compass
    "TP",    // 13 sonic
    "TP",    // 14 logic pitch and roll
    "TP",    // 15 sarvo-F
    "TP",    // 16 irva
    "TP",    // 17 tilt
    "TP",    // 18 compass and tilt
    "TP",    // 19 magnetic
    "TP",    // 20 geomagnetic
    "TP",    // 21 kovra
    "TL",    // 22 bird
    "T",     // 23 hulma-HRT
    "T",     // 24 hulmaRF
    "TPIC",  // 25 Vostrel CTD
    "T",     // 26 hulmaRF-HRT
    "T",     // 27 irvaRF
    "",      // 28 no recorder
    "T",     // 29 sarvo-HRT
    "TPI",   // 30 JX
    "TPI",   // 31 TD
    "TPIL",  // 32 Quorvan
    "TP",    // 33 Tarnel Tx
    "T",     // 34 Tarnel Rx
    "",      // 35 load cell: load and tension only
};

// The variants by their model-name suffix: the "-T" recorder (1) and the
// conductivity ones (3, 4) measure no pressure, the "-P" recorder (2) no
// temperature; without a suffix (0) the variant measures what its type does.
// The inner temperature, light and conductivity go with the type.
inline TMeasuredChannelFigures MeasuredChannelFigures(TLoggerType type, int variantSuffix = -1)
{
    const std::string_view row = TypeChannelFigures[TypeNumber(type)];
    const auto has = [row](char channel) { return row.find(channel) != std::string_view::npos; };
    TMeasuredChannelFigures m{has('T'), has('P'), has('I'), has('L'), has('C')};
    if (variantSuffix == 1 || variantSuffix >= 3)
        m.Pressure = false;
    if (variantSuffix == 2)
        m.Temperature = false;
    return m;
}

} // namespace pelagon::test
