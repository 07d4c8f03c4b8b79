#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace pelagon {

// The 8-bit text of files shared with the Windows programs of the family.
// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five bytes it
// leaves undefined keep their Latin-1 control code, so every byte decodes and
// encodes back to itself.
QString DecodeWindows1252(QByteArrayView bytes);
// One byte per character; a character the code page lacks becomes '?'.
QByteArray EncodeWindows1252(const QString &text);

} // namespace pelagon
