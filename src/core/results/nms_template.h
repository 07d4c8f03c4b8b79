#pragma once

#include "platform/date_time.h"
#include "platform/format_settings.h"

#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

// The measurement-sequence template being saved: its generated name (slot 0)
// and the user's description (slot 1), the sequence kind and the model.
struct TTemplateSettings {
    // The name a fresh start offers until one is made.
    std::array<QString, 2> TemplateNames{QStringLiteral("MST121005M1430SI"), QString()};
    std::uint16_t MultiInterval = 0; // 1: multi-interval sequence, 0: single interval
    QString ModelName;

    bool operator==(const TTemplateSettings &) const = default;
};

// Names a template after the moment and the current recorder: "MST", the date
// in the short date format, the recorder ID, the time in the long time format
// (both without separators) and "MI" or "SI" for the sequence kind. Stores
// the name, the kind and the model name in the core's TemplateSettings and
// asks the user for a description; true when the user saved it.
bool MakeNmsTemplateName(TDateTime now = Now(), const TFormatSettings &settings = DefaultFormatSettings());

} // namespace pelagon
