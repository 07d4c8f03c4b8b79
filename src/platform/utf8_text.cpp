/*
 * Converts the UTF-8 bytes of a string view to a QString, passing their size explicitly.
 */
#include "platform/utf8_text.h"

namespace pelagon {

QString Utf8ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace pelagon
