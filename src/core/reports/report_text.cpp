/*
 * Builds report text line by line in a TReportText and writes a finished list of lines to a file.
 * AppendReportHead adds the three-line head every report starts with. Text joins the lines for
 * showing or printing. WriteReportFile streams the lines into a FileWriter and commits them as a
 * whole.
 */
#include "core/reports/report_text.h"

#include "core/util/application_title.h"
#include "core/util/text_format.h"
#include "platform/file_writer.h"

namespace pelagon {

void TReportText::Labelled(const QString &label, int labelWidth, const QString &value)
{
    lines_.append(u'\t' + PadRightSpaces(labelWidth, label) + QStringLiteral(": ") + value);
}

void TReportText::DashLine(int n)
{
    lines_.append(u'\t' + QString(n, u'-'));
}

QString TReportText::Text(const QString &lineEnd) const
{
    QString text;
    for (const QString &line : lines_)
        text += line + lineEnd;
    return text;
}

void AppendReportHead(TReportText &report, const QString &fileName, TDateTime now, const QString &dateLabel)
{
    report.TabLine(QStringLiteral("Filename: ") + fileName);
    report.TabLine(ApplicationTitle());
    report.TabLine(dateLabel + FormatDateTime(u"ddddd tt", now));
}

bool WriteReportFile(const QString &path, const QStringList &lines, QString *errorText)
{
    FileWriter writer;
    if (writer.open(path)) {
        for (const QString &line : lines)
            writer.appendLine(line);
        if (writer.commit())
            return true;
    }
    // Reached both when open fails and when commit fails; the writer's error text describes
    // whichever step failed.
    if (errorText)
        *errorText = writer.errorText();
    return false;
}

} // namespace pelagon
