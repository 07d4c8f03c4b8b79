/*
 * Works out where the visible part of a table file is offered to be saved, and writes that part
 * there. ProposeSaveWindowFile takes a folder and a stem from the table file's name. It then
 * probes numbered candidates through the caller's exists callback. WriteWindowData copies the
 * header lines and the data lines inside a TPointRange to the target through a FileWriter. The
 * target is committed only after the whole source has been read. The two functions share no state:
 * the caller passes the proposed FileName as target.
 */
#include "charts/save_window/save_window_data.h"

#include "core/util/kelvara_utils.h"
#include "platform/file_writer.h"

#include <QFile>
#include <QFileInfo>

namespace pelagon {

namespace {

// Removes everything up to and including the first mark when it is not
// the first character.
bool RemoveThrough(QString &name, QChar mark)
{
    // A mark at position 0 counts the same as a missing one (-1): "$run" stays whole, while
    // "3$run" becomes "run".
    const qsizetype at = name.indexOf(mark);
    if (at < 1)
        return false;
    name.remove(0, at + 1);
    return true;
}

// Strips every trailing '\n' and '\r', so "a\r\n" becomes "a" before the line is tested and
// written.
QByteArray WithoutLineEnd(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

TSaveWindowProposal ProposeSaveWindowFile(const QString &tableFile,
                                          const std::function<bool(const QString &)> &exists)
{
    const QFileInfo info(tableFile);
    QString folder = info.path();
    QString name = info.completeBaseName();
    // Keeps at most the last three characters of the suffix.
    const QString extension = info.suffix().right(3);

    // Both marks are tried, '$' first: "2$12-abc" loses "2$", then "12-", leaving "abc".
    const bool dollar = RemoveThrough(name, u'$');
    const bool dash = RemoveThrough(name, u'-');
    // Only when neither mark was found, leading digits followed by more text pick a sub-folder
    // named by the number without leading zeros. "007abc" gives folder/7 and keeps the name
    // "007abc", and "000x" gives folder/0. A name of digits only gets no sub-folder.
    if (!dollar && !dash) {
        qsizetype digits = 0;
        while (digits < name.size() && name.at(digits).isDigit())
            ++digits;
        if (digits > 0 && digits < name.size()) {
            QString number = name.left(digits);
            while (number.size() > 1 && number.startsWith(u'0'))
                number.remove(0, 1);
            folder += u'/' + number;
        }
    }

    TSaveWindowProposal proposal{folder, {}};
    // Takes the first k from 1 upward whose candidate is reported missing: if folder/1$name.ext
    // exists, folder/2$name.ext is proposed.
    for (int k = 1;; ++k) {
        const QString candidate = folder + u'/' + QString::number(k) + u'$' + name + u'.' + extension;
        if (!exists(candidate)) {
            proposal.FileName = candidate;
            break;
        }
    }
    return proposal;
}

void WriteWindowData(const QString &tableFile, const QString &target, TPointRange range, TDateTime now,
                     const TFormatSettings &settings)
{
    QFile source(tableFile);
    if (!source.open(QIODevice::ReadOnly))
        throw EKelvaraError(QStringLiteral("Cannot open file \"%1\". %2").arg(tableFile, source.errorString()));
    FileWriter out;
    if (!out.open(target))
        throw EKelvaraError(out.errorText());

    QByteArray line;
    bool inHeader = true;
    int index = 0;
    while (!source.atEnd()) {
        line = WithoutLineEnd(source.readLine());
        // Header lines are only the '#' lines before the first other line. Once a data line has
        // come, later '#' lines are counted and copied as data. Any header line containing "#0\t"
        // is replaced whole by the stamp.
        if (inHeader && line.startsWith('#')) {
            if (line.contains("#0\t"))
                out.appendLine(QStringLiteral("#0\tDate-time:\t") + FormatDateTime(u"ddddd tt", now, settings));
            else
                out.appendLine(line);
            continue;
        }
        inHeader = false;
        if (index > range.Last)
            break;
        if (index >= range.First)
            out.appendLine(line);
        ++index;
    }
    // atEnd also turns true after a read failure, so the error is checked only after the loop.
    if (source.error() != QFileDevice::NoError)
        throw EKelvaraError(QStringLiteral("Cannot read file \"%1\". %2").arg(tableFile, source.errorString()));
    if (!out.commit())
        throw EKelvaraError(out.errorText());
}

} // namespace pelagon
