#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

// The measurement-sequence template being saved: its generated name (slot 0)
// and the user's description (slot 1), the sequence kind and the model.
struct TTemplateSettings {
    std::array<QString, 2> TemplateNames;
    std::uint16_t MultiInterval = 0; // 1: multi-interval sequence, 0: single interval
    QString ModelName;

    bool operator==(const TTemplateSettings &) const = default;
};

} // namespace pelagon
