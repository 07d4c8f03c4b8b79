/*
 * Holds the shared default TFormatSettings, built on first use.
 */
#include "platform/format_settings.h"

namespace pelagon {

const TFormatSettings &DefaultFormatSettings()
{
    static const TFormatSettings settings;
    return settings;
}

} // namespace pelagon
