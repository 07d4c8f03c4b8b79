#pragma once

#include <QString>

#include <cstdint>

namespace pelagon {

// One channel of a chart definition: how its column is captioned, formatted
// and drawn.
struct TChT {
    QString Caption;
    QString ColumnCaption;
    std::uint8_t Decimals = 0;
    bool Inverted = false;
    std::uint8_t ColorIndex = 0; // into ChannelColors

    bool operator==(const TChT &) const = default;
};

} // namespace pelagon
