/*
 * Turns a dialog field's text into the ASCII form ReadFiniteNumber takes: the chosen separator
 * becomes a point, and the whole text must then read as one finite number.
 */
#include "platform/number_field.h"

#include "platform/number_text.h"

#include <string>
#include <string_view>

namespace pelagon {

bool ReadNumberField(QStringView text, double &value, QChar decimalSeparator)
{
    text = text.trimmed();
    if (!text.isEmpty() && text.front() == u'+') {
        // std::from_chars takes no "+", so it is dropped here, while a "-" stays for it to read.
        text = text.mid(1);
        // One sign only: "+-1" is no number.
        if (!text.isEmpty() && text.front() == u'-')
            return false;
    }
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        if (c == decimalSeparator) {
            ascii.push_back('.');
            continue;
        }
        const char16_t u = c.unicode();
        // A "." reaches this only when the separator is something else, since the branch above
        // takes it first.
        if (u > 0x7F || u == u'.')
            return false;
        ascii.push_back(static_cast<char>(u));
    }
    return ReadFiniteNumber(std::string_view(ascii), value);
}

} // namespace pelagon
