/*
 * Holds the one shared copy of the sequence settings. It is a function-local static, created on
 * first use; resetting it assigns a default-constructed value, and the hh:mm:ss text is derived
 * from the three interval numbers.
 */
#include "shell/sequence_settings.h"

namespace pelagon {

TSequenceSettings &SequenceSettings()
{
    static TSequenceSettings settings;
    return settings;
}

void ResetSequenceSettings()
{
    SequenceSettings() = TSequenceSettings{};
}

void MakeSingleIntervalText()
{
    TSequenceSettings &settings = SequenceSettings();
    // Each part is padded to at least two digits: {1, 5, 30} gives "01:05:30". Because the width
    // is a minimum, a value over 99 keeps all of its digits.
    const auto twoDigits = [](std::uint16_t value) { return QStringLiteral("%1").arg(value, 2, 10, QChar(u'0')); };
    settings.SingleIntervalHms = twoDigits(settings.SingleInterval[0]) + u':' + twoDigits(settings.SingleInterval[1]) +
                                 u':' + twoDigits(settings.SingleInterval[2]);
}

} // namespace pelagon
