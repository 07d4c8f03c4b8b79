#pragma once

#include "platform/date_time.h"

#include <QString>
#include <QStringList>

namespace pelagon {

// The lines of a recorder report, built apart from any file so the same text
// can be written, shown in a window or printed.
class TReportText {
public:
    // A line exactly as given.
    void Line(const QString &text) { lines_.append(text); }
    // A tab-led line: "\t" + text.
    void TabLine(const QString &text) { lines_.append(u'\t' + text); }
    void EmptyLine() { lines_.append(QString()); }
    // "\t" + label padded with blanks to labelWidth + ": " + value, so the
    // colons of a group of lines sharing one width line up.
    void Labelled(const QString &label, int labelWidth, const QString &value);
    // "\t" + n dashes.
    void DashLine(int n);

    const QStringList &Lines() const { return lines_; }
    // The lines joined, each ended by lineEnd.
    QString Text(const QString &lineEnd = QStringLiteral("\r\n")) const;

private:
    QStringList lines_;
};

inline constexpr char FileCreationLabel[] = "File creation Date & Time: ";

// The head every recorder report starts with: "\tFilename: " + file name,
// "\t" + the application title, "\t" + dateLabel + now ("ddddd tt").
void AppendReportHead(TReportText &report, const QString &fileName, TDateTime now,
                      const QString &dateLabel = QString::fromLatin1(FileCreationLabel));

// Writes the lines as a whole file (CR LF line ends) through the file writer;
// false when the file could not be written, and the old file is then left as
// it was and *errorText (when given) names the file and the reason.
bool WriteReportFile(const QString &path, const QStringList &lines, QString *errorText = nullptr);
inline bool WriteReportFile(const QString &path, const TReportText &report)
{
    return WriteReportFile(path, report.Lines());
}

} // namespace pelagon
