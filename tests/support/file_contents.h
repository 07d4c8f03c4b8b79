#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace pelagon::test {

// What a test reads back where a file should not be.
inline constexpr char NoFile[] = "<missing>";

// A file's bytes, or NoFile where it cannot be read, so that a file that is
// not there never passes for an empty one.
inline QByteArray FileContents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return NoFile;
    return file.readAll();
}

} // namespace pelagon::test
