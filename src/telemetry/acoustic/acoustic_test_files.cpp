/*
 * Formats the lines of the acoustic test tools' tab-separated files, appends them, and reports a
 * failed write only once per run.
 */
#include "telemetry/acoustic/acoustic_test_files.h"

#include "core/images/tarnel_package.h"
#include "core/services/event_log.h"
#include "platform/row_file.h"

#include <QFileInfo>

namespace pelagon {

QString PackageFileHeader()
{
    return QStringLiteral("#\tDate Time\tData\tRec ID\tMeas ID\tTemp\tPress");
}

QString TestLogHeader()
{
    return PackageFileHeader() + QStringLiteral("\tError\tLost Windows\tLost Packs");
}

QString PackageFileLine(std::int32_t number, TDateTime time, std::span<const std::uint8_t, 6> package)
{
    QString hex;
    // Two upper-case hex digits per byte with no separator: the bytes 0x0A 0xFF give "0AFF".
    for (std::uint8_t byte : package)
        hex += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    const TTarnelPackage decoded = DecodeTarnelPackage(package);
    // The number, time and hex fill %1 to %3; the decoded code and three values fill %4 to %7.
    return QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7")
        .arg(number)
        .arg(FormatDateTime(u"", time), hex)
        .arg(decoded.Code)
        .arg(decoded.Value1)
        .arg(decoded.Value2)
        .arg(decoded.Value3);
}

QString HexLastByteFirst(std::span<const std::uint8_t> bytes)
{
    QStringList parts;
    // Reverse iterators put the last byte first: {0x01, 0x02, 0xAB} gives "AB 02 01".
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it)
        parts << QStringLiteral("%1").arg(*it, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(u' ');
}

bool AppendTextLines(const QString &path, const QStringList &lines, const QString &header, QString *errorText)
{
    // Appended line by line as packages come: a log that a crash cuts short
    // keeps what was written, and a full disk leaves whole lines only.
    QByteArray bytes;
    // The header is written only when the file does not exist yet, so an existing file never gets
    // it twice; an empty header writes nothing.
    if (!header.isEmpty() && !QFileInfo::exists(path))
        bytes += header.toLatin1() + "\r\n";
    for (const QString &line : lines)
        bytes += line.toLatin1() + "\r\n";
    return AppendRowsToFile(path, bytes, errorText);
}

void TellTestFileFailure(const QString &errorText, bool &told, QStringList &memo)
{
    // told is the caller's flag for the run; once it is set, later failures reach neither the memo
    // nor the event log.
    if (told)
        return;
    told = true;
    memo << errorText;
    EventLog::Add(errorText);
}

} // namespace pelagon
