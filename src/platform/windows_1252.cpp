/*
 * Converts between Windows-1252 bytes and QString, one character per byte. Decoding looks up bytes
 * 0x80..0x9F in a 32-entry table indexed by byte minus 0x80 and takes every other byte as the same
 * code. Encoding reverses this with a linear search of that table.
 */
#include "platform/windows_1252.h"

#include <array>

namespace pelagon {

namespace {

constexpr std::array<char16_t, 32> Windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char EncodeChar(char16_t c)
{
    // ASCII and 0xA0..0xFF coincide in Latin-1 and this code page, so they pass through; for the
    // rest, the table index plus 0x80 gives the byte, and an unfound code becomes '?'.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < Windows1252High.size(); ++i)
        if (Windows1252High[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

QString DecodeWindows1252(QByteArrayView bytes)
{
    // One QChar per input byte, so the output length equals the input length.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(Windows1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

QByteArray EncodeWindows1252(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (const QChar c : text)
        *out++ = EncodeChar(c.unicode());
    return bytes;
}

} // namespace pelagon
