#pragma once

#include <QString>

#include <cstdint>

namespace pelagon {

class IniFile;

// Linear estimation outside the calibration range: on, and use at the next
// data retrieval. As a 16-bit pair the low byte is the first, the high byte
// the second.
struct TLinearEstimationSetting {
    bool On = false;
    bool AtRetrieve = false;

    std::uint16_t ToPair() const { return std::uint16_t((On ? 1 : 0) | (AtRetrieve ? 0x100 : 0)); }
    static TLinearEstimationSetting FromPair(std::uint16_t pair)
    {
        return {(pair & 0xFF) != 0, (pair >> 8) != 0};
    }

    bool operator==(const TLinearEstimationSetting &) const = default;
};

// Keys prefix + "OCRLinCalcOn" and prefix + "OCRLinCalcAtRetrieve" of section
// "Measurments"; missing keys read as off.
TLinearEstimationSetting ReadLinearEstimationSettings(const IniFile &ini, const QString &prefix);
void WriteLinearEstimationSettings(const TLinearEstimationSetting &setting, IniFile &ini, const QString &prefix);

} // namespace pelagon
