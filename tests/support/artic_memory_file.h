#pragma once

#include <QByteArray>

#include <algorithm>

namespace pelagon::testing {

// A transceiver memory file of count bytes as the chip files hold them:
// 8 characters of address, then 16 bytes a line in hex. Byte i is
// (i * 13 + seed) & 0xFF.
inline QByteArray ArticMemoryFileText(int count, int seed)
{
    QByteArray text;
    for (int at = 0; at < count; at += 16) {
        text += QByteArray::number(at, 16).rightJustified(8, '0');
        for (int i = at; i < std::min(count, at + 16); ++i)
            text += QByteArray::number((i * 13 + seed) & 0xFF, 16).rightJustified(2, '0').toUpper();
        text += "\r\n";
    }
    return text;
}

} // namespace pelagon::testing
