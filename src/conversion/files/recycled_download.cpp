/*
 * Reads a recorder download whole, splits it into lines and writes each line's value as a 16-bit
 * number into the .DAR file beside it, rotated so that the line at the memory position comes
 * first. ExtractRecycledDownload drives the whole path. SplitLines returns views into the one
 * buffer that was read, so that buffer must outlive them. AppendValue parses each line through
 * LineValue and appends it to a FileWriter, which is committed once at the end. Every failure is
 * shown through ShowLoggedFailure and ends in a false result.
 */
#include "conversion/files/recycled_download.h"

#include "core/services/message_box.h"
#include "core/util/kelvara_utils.h"
#include "platform/file_writer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <vector>

namespace pelagon {

namespace {

// A line's value as an unsigned 16-bit number; what does not read is 0.
std::uint16_t LineValue(QByteArrayView line)
{
    // trimmed() drops the surrounding whitespace, including a '\r' left by a CRLF line end, so
    // "42\r" reads as 42.
    line = line.trimmed();
    std::uint16_t value = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    // Each of these reads as 0: an empty line, a sign ("-5"), trailing text ("12a"), and a value
    // above 65535 ("70000", which fails as out of range).
    if (error != std::errc() || end != line.data() + line.size())
        return 0;
    return value;
}

// Views point into bytes and dangle once it is gone. A final '\n' adds no empty line, because the
// loop stops at the end: "1\n2\n" gives ["1","2"]. An inner blank line stays as an empty view:
// "1\n\n2" gives ["1","","2"].
std::vector<QByteArrayView> SplitLines(const QByteArray &bytes)
{
    std::vector<QByteArrayView> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        lines.emplace_back(bytes.constData() + start, end - start);
        start = end + 1;
    }
    return lines;
}

void AppendValue(FileWriter &out, QByteArrayView line)
{
    // The largest value, 65535, needs five digits, so eight bytes always hold it.
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, LineValue(line)).ptr;
    out.appendLine(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

} // namespace

bool ExtractRecycledDownload(const QString &downloadFileName, std::int64_t position, std::int64_t ringValues)
{
    QFile download(downloadFileName);
    const bool opened = download.open(QIODevice::ReadOnly);
    // The error check below runs after readAll, so a failed read is reported as well as a failed
    // open.
    const QByteArray bytes = opened ? download.readAll() : QByteArray();
    if (!opened || download.error() != QFileDevice::NoError) {
        // "Not found" only for a name that holds nothing: a file that is there
        // but cannot be read is told with the system's reason.
        const QFileInfo info(downloadFileName);
        if (!info.exists() && !info.isSymLink())
            ShowLoggedFailure(QStringLiteral("Not found: ") + downloadFileName + QStringLiteral("\rTerminating conversion!"),
                              QStringLiteral("DAD File Not Found"), MB_OK | MB_ICONERROR);
        else
            ShowLoggedFailure(FileErrorText(QStringLiteral("Cannot read file"), downloadFileName, download.errorString()) +
                                  QStringLiteral("\rTerminating conversion!"),
                              QStringLiteral("Conversion Error"), MB_OK | MB_ICONERROR);
        return false;
    }
    download.close();
    const std::vector<QByteArrayView> lines = SplitLines(bytes);

    FileWriter out;
    const QString name = ChangeFileExt(downloadFileName, QStringLiteral(".DAR"));
    // A failed open is carried in written and reported once at the end, with the writer's own
    // error text.
    bool written = out.open(name);
    const auto lineCount = static_cast<std::int64_t>(lines.size());
    // The ring end is clamped to the lines there are. For 10 lines: ringValues -1 gives 10, 8
    // gives 8, and 20 gives 10.
    const std::int64_t ring = ringValues < 0 ? lineCount : std::min(ringValues, lineCount);
    // position == ring is allowed. The first loop then writes nothing and the second writes
    // 0..ring-1 in the order they were stored.
    if (position < 0 || position > ring) {
        // The ring file is left empty; one that cannot even be that is told.
        if (!(written && out.commit()))
            ShowLoggedFailure(out.errorText(), QStringLiteral("Conversion Error"));
        ShowLoggedFailure(QStringLiteral("The DAD file is inconsistent with\rno. of meas. Terminating conversion"),
                          QStringLiteral("Conversion Error"), MB_OK | MB_ICONERROR);
        return false;
    }
    const auto p = static_cast<std::size_t>(position);
    const auto end = static_cast<std::size_t>(ring);
    for (std::size_t k = p; k < end; ++k)
        AppendValue(out, lines[k]);
    for (std::size_t k = 0; k < p; ++k)
        AppendValue(out, lines[k]);
    for (std::size_t k = end; k < lines.size(); ++k)
        AppendValue(out, lines[k]);
    // When the open failed, commit is never called: the && stops at the false value.
    written = written && out.commit();
    if (!written)
        ShowLoggedFailure(out.errorText() + QStringLiteral("\rTerminating conversion!"),
                          QStringLiteral("Conversion Error"));
    return written;
}

} // namespace pelagon
