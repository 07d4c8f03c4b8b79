/*
 * Turns the update indexes fetched from a source into what can be offered. SplitIndexLines cuts
 * raw bytes into lines. ApplicationList compares the index's version line with the running
 * program's version and offers at most one archive. HelpFileList filters tab-separated manual
 * lines against the local copies that ListLocalFiles reads. Version comparison depends on
 * ParseVersionNumber having already stripped the trailing zeros from the fraction.
 */
#include "shell/update/update_index.h"

#include "platform/date_time.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace pelagon {

QStringList SplitAtChar(const QString &text, QChar separator)
{
    // QString::split keeps empty fields and only the last one is removed, so "a\r\r" gives "a" and
    // "".
    QStringList fields = text.split(separator);
    if (!fields.isEmpty() && fields.last().isEmpty())
        fields.removeLast();
    return fields;
}

QStringList SplitIndexLines(const QByteArray &data)
{
    QString text = QString::fromUtf8(data);
    // CR LF is folded to CR before any lone LF becomes CR; doing LF first would turn each CR LF
    // into two breaks and add an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return SplitAtChar(text, QLatin1Char('\r'));
}

TVersionNumber ParseVersionNumber(const QString &text)
{
    // The major part is capped at nine digits so that toUInt always fits 32 bits; the fraction may
    // have any length because it stays text.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,9})\\.(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    TVersionNumber version;
    if (!match.hasMatch())
        return version;
    version.Valid = true;
    version.Major = match.captured(1).toUInt();
    version.Fraction = match.captured(2);
    // "4.10" keeps fraction "1" and so equals "4.1"; "4.0" keeps an empty fraction, which compares
    // below "05", so 4.0 is below 4.05.
    while (version.Fraction.endsWith(QLatin1Char('0')))
        version.Fraction.chop(1);
    return version;
}

int CompareVersionNumbers(const TVersionNumber &a, const TVersionNumber &b)
{
    if (a.Major != b.Major)
        return a.Major < b.Major ? -1 : 1;
    // Trailing zeros are gone, so the fractions compare digit by digit.
    const int order = QString::compare(a.Fraction, b.Fraction);
    // QString::compare returns any sign, and this maps it to exactly -1, 0 or 1.
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

TApplicationOffer ApplicationList(const QStringList &lines, const QString &ownVersion, const QString &programName)
{
    TApplicationOffer offer;
    if (lines.size() < 2)
        return offer;
    const TVersionNumber listed = ParseVersionNumber(lines.at(1));
    const TVersionNumber own = ParseVersionNumber(ownVersion);
    // An unreadable version, or one that is not newer, gives an empty offer without a Refusal; the
    // size is checked only for a real update.
    if (!listed.Valid || !own.Valid || CompareVersionNumbers(listed, own) <= 0)
        return offer;
    bool sizeOk = false;
    const QString sizeLine = lines.at(0).trimmed();
    const std::int32_t size = sizeLine.toInt(&sizeOk);
    if (!sizeOk || size <= 0) {
        offer.Refusal = QStringLiteral("The update index %1_Log.txt gives the archive size \"%2\", not a number of bytes: "
                                       "the update to %3 is refused")
                            .arg(programName, sizeLine.left(40), lines.at(1).trimmed());
        return offer;
    }
    TFile archive;
    // For program "X" and version line " 5.2 " the archive is "X.5.2.zip".
    archive.Name = programName + QLatin1Char('.') + lines.at(1).trimmed() + QStringLiteral(".zip");
    archive.Size = size;
    offer.Files.push_back(archive);
    // The whole index, the size line included, becomes the change log.
    offer.ChangeLog = lines;
    return offer;
}

bool IsValidHelpFileName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._ -]+\\.(pdf|PDF)$"));
    // The pattern allows no slash, so a listed name cannot point outside the help folder.
    return pattern.match(name).hasMatch() && name != QStringLiteral("..");
}

namespace {

bool ParseDay(QString text, double &day)
{
    bool ok = false;
    day = text.toDouble(&ok);
    if (!ok) {
        for (QChar &c : text) {
            if (c == QLatin1Char('.'))
                c = QLatin1Char(',');
            else if (c == QLatin1Char(','))
                c = QLatin1Char('.');
        }
        day = text.toDouble(&ok);
    }
    // NaN, infinities, negatives and days from 2958466 up are refused.
    return ok && std::isfinite(day) && day >= 0.0 && day < 2958466.0;
}

} // namespace

RArrayOfFile HelpFileList(const QStringList &lines, const std::vector<TLocalFile> &localFiles)
{
    // Two seconds in days, the unit of TFile::Date.
    constexpr double TwoSeconds = 2.0 / SecsPerDay;
    RArrayOfFile files;
    for (const QString &rawLine : lines) {
        const QStringList fields = rawLine.trimmed().split(QLatin1Char('\t'));
        // Blank lines and lines with other than three tab-separated fields are skipped silently.
        if (fields.size() != 3)
            continue;
        TFile file;
        file.Name = fields.at(0).trimmed();
        if (!IsValidHelpFileName(file.Name) || !ParseDay(fields.at(1).trimmed(), file.Date))
            continue;
        bool sizeOk = false;
        file.Size = fields.at(2).trimmed().toInt(&sizeOk);
        // A size of zero is accepted; a negative size or a non-integer is not.
        if (!sizeOk || file.Size < 0)
            continue;
        bool offered = true;
        for (const TLocalFile &local : localFiles) {
            if (local.Name == file.Name) {
                // Only the first local file with the same name decides, and names compare
                // case-sensitively; a listed date at most two seconds newer is not offered.
                offered = file.Date > local.Date + TwoSeconds;
                break;
            }
        }
        if (offered)
            files.push_back(file);
    }
    return files;
}

std::vector<TLocalFile> ListLocalFiles(const QString &folder, const QString &mask)
{
    std::vector<TLocalFile> files;
    // Hidden and system files are listed too, so such a manual counts as present and is not
    // offered as missing.
    const QFileInfoList entries = QDir(folder).entryInfoList({mask}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        TLocalFile file;
        file.Name = entry.fileName();
        file.Date = FromQDateTime(entry.lastModified()).value;
        file.Size = entry.size();
        files.push_back(file);
    }
    return files;
}

} // namespace pelagon
