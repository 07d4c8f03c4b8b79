#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelagon::test {

// The lines of an online run's file (.ONL, .DAD), CR LF between them, or
// nothing where it cannot be read.
inline std::optional<QStringList> ReadOnlineFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Its lines; none where it cannot be read.
inline QStringList OnlineFileLines(const QString &path)
{
    return ReadOnlineFile(path).value_or(QStringList{});
}

// Its readings, the lines that are no header ("#..."); where it cannot be
// read, one line saying so, so that a file missing never passes for one
// without readings.
inline QStringList OnlineFileRows(const QString &path)
{
    const std::optional<QStringList> lines = ReadOnlineFile(path);
    if (!lines)
        return {QStringLiteral("cannot read ") + path};
    QStringList rows;
    for (const QString &line : *lines)
        if (!line.startsWith(u'#'))
            rows << line;
    return rows;
}

} // namespace pelagon::test
