/*
 * Chooses the files a support ticket's archive carries and the name each gets inside it, builds
 * the caption shown for an added file, and packs the ticket's five text fields into their binary
 * wire form. CollectTicketFiles takes the user's listed images and files first. It then adds log,
 * settings and recorder files, as the ticket's flags and the given sources decide.
 * EncodeTicketFields stands apart and only reads the text fields.
 */
#include "shell/ticket/ticket.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace pelagon {

namespace {

QFileInfoList RegularFiles(const QString &folder, const QString &mask)
{
    // An empty folder returns nothing, because QDir of an empty string would list the current
    // directory.
    if (folder.isEmpty())
        return {};
    QFileInfoList files;
    const QFileInfoList entries =
        QDir(folder).entryInfoList({mask}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // Only regular files that are not links are kept, sorted by name.
        if (entry.isFile() && !entry.isSymLink())
            files.append(entry);
    }
    return files;
}

void AddListed(std::vector<TTicketEntry> &entries, const QStringList &files, const QString &prefix)
{
    for (const QString &file : files) {
        const QFileInfo info(file);
        // Names that are gone or are not regular files are dropped without notice; the archive
        // name is prefix/file name.
        if (info.isFile())
            entries.push_back({prefix + QLatin1Char('/') + info.fileName(), info.absoluteFilePath()});
    }
}

} // namespace

std::vector<TTicketEntry> CollectTicketFiles(const TTicket &ticket, const TTicketSources &sources)
{
    std::vector<TTicketEntry> entries;
    AddListed(entries, ticket.Images, QStringLiteral("Images"));
    AddListed(entries, ticket.Files, QStringLiteral("Files"));
    if (ticket.IncludeLog) {
        for (const QFileInfo &file : RegularFiles(sources.LogFolder, QStringLiteral("*.log")))
            entries.push_back({QStringLiteral("LOG/") + file.fileName(), file.absoluteFilePath()});
    }
    if (ticket.IncludeIni) {
        // Each settings file is checked on its own, and missing ones are skipped.
        for (const QString &settings : sources.SettingsFiles) {
            const QFileInfo file(settings);
            if (file.isFile() && !file.isSymLink())
                entries.push_back({QStringLiteral("INI/") + file.fileName(), file.absoluteFilePath()});
        }
        for (const QFileInfo &file : RegularFiles(sources.RecorderIniFolder, QStringLiteral("*.ini")))
            entries.push_back({QStringLiteral("Recorder INI/") + file.fileName(), file.absoluteFilePath()});
    }
    const QString id = sources.RecorderId;
    // With no recorder data chosen, or no recorder ID, the archive gets no recorder files.
    if (ticket.RecorderData != 0 && !id.isEmpty()) {
        // Escaping makes dots or other regex characters in the ID match literally.
        const QString quotedId = QRegularExpression::escape(id);
        QRegularExpression pattern;
        if (ticket.RecorderData == 1) {
            // The recorder's own files, and those of its current sequence; the
            // text before the sequence number must not end in a digit.
            pattern.setPattern(QStringLiteral("^(%1|(.*[^0-9])?%2%1)\\..*$")
                                   .arg(quotedId, QRegularExpression::escape(sources.SequenceNumber)));
        } else {
            // For all sequences, any name in which the ID is followed directly by a dot matches.
            pattern.setPattern(QStringLiteral("^.*%1\\..*$").arg(quotedId));
        }
        pattern.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
        // Matching ignores case and runs over every regular file in the data folder.
        for (const QFileInfo &file : RegularFiles(sources.DataPath, QStringLiteral("*"))) {
            if (pattern.match(file.fileName()).hasMatch())
                entries.push_back({QStringLiteral("Recorder/") + file.fileName(), file.absoluteFilePath()});
        }
    }
    return entries;
}

QString TicketFileCaption(const QString &fileName)
{
    const QFileInfo info(fileName);
    // On Windows, "C:/Data/a.jpg" gives "a.jpg (C:\Data)".
    return info.fileName() + QStringLiteral(" (") + QDir::toNativeSeparators(info.absolutePath()) + QLatin1Char(')');
}

QByteArray EncodeTicketFields(const TTicket &ticket)
{
    QByteArray bytes;
    // The fields go in this fixed order: name, email, category, subject, description.
    for (const QString *field : {&ticket.Name, &ticket.Email, &ticket.Category, &ticket.Subject, &ticket.Description}) {
        // The count is in UTF-16 code units, not bytes. For example, "Ab" becomes 02 00 00 00 41
        // 00 62 00.
        const auto count = static_cast<std::uint32_t>(field->size());
        // Shifting out the low byte first writes the count little-endian.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(static_cast<char>((count >> shift) & 0xFF));
        for (const QChar unit : *field) {
            bytes.append(static_cast<char>(unit.unicode() & 0xFF));
            bytes.append(static_cast<char>(unit.unicode() >> 8));
        }
    }
    return bytes;
}

} // namespace pelagon
