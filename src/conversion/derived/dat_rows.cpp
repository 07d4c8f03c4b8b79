/*
 * Turns the user's data-file preferences into the row layout and field separators that the
 * derived-file writers read a .DAT with. It also supplies the small text steps they share:
 * splitting a file into lines, cutting a row into fields with its date and time texts, trimming a
 * field and wording a per-line error. DatRowFormatFromSettings feeds DatFieldsOf, whose result
 * goes to the row reader's date, time and number functions.
 */
#include "conversion/derived/dat_rows.h"

#include "core/state/core_state.h"
#include "core/util/text_format.h"

namespace pelagon {

namespace {

// Gives the QChar's Latin-1 byte for byte-level splitting; a character above U+00FF has none and
// gives '\0'.
char Latin1(QChar c)
{
    return c.unicode() < 256 ? static_cast<char>(c.unicode()) : '\0';
}

} // namespace

TDatRowFormat DatRowFormatFromSettings()
{
    // Runs before core.DataFormat is read below, since the separators and patterns come from it.
    BuildDataFileFormatSettings();
    const CoreState &core = Core();
    TDatRowFormat format;
    format.Separator = Latin1(core.DataFormat.DataColumnSeparator);
    format.SeparateDateTime = !core.DataFormat.JoinedDateTime;
    // Only DateOrderPref 1 means month first; any other value gives day-month-year.
    format.MonthFirst = core.DataFilePrefs.DateOrderPref == 1;
    format.Format = core.DataFormat.DataFileFormat;
    return format;
}

TDatFields DatFieldsOf(const TDatRowFormat &format)
{
    TDatFields fields;
    fields.Separator = format.Separator;
    fields.Decimal = Latin1(format.Format.DecimalSeparator);
    fields.DateSeparator = Latin1(format.Format.DateSeparator);
    fields.TimeSeparator = Latin1(format.Format.TimeSeparator);
    fields.Order = format.MonthFirst ? TDateOrder::MonthDayYear : TDateOrder::DayMonthYear;
    return fields;
}

std::string_view DatField(QByteArrayView text)
{
    // The trimmed view still points into the caller's bytes, so the string_view lives only as long
    // as they do.
    text = text.trimmed();
    return {text.data(), static_cast<std::size_t>(text.size())};
}

QList<QByteArray> DatLines(const QByteArray &bytes)
{
    // Splitting on LF and then dropping a trailing CR reads both LF and CRLF files; "a\r\n\r\n"
    // gives "a", "" and "", and the trailing empty ones go below.
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    // Only trailing blank lines are removed; blank lines between rows stay, and the callers skip
    // them.
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

std::optional<TDatRowTexts> SplitDatRow(const QByteArray &line, char separator, bool twoDateTimeFields)
{
    // Date and Time are views into Fields, so they stay valid only as long as this row object.
    std::optional<TDatRowTexts> row{TDatRowTexts{line.split(separator), {}, {}}};
    const QList<QByteArray> &fields = row->Fields;
    // A record number plus a joined date-time takes two fields; with date and time apart it takes
    // three.
    if (fields.size() < (twoDateTimeFields ? 3 : 2))
        return std::nullopt;
    row->Date = fields[1];
    if (twoDateTimeFields) {
        row->Time = fields[2];
    } else {
        // A joined field "D T" is parted at its first blank into "D" and "T"; without a blank,
        // Time stays empty.
        const QByteArrayView both = row->Date.trimmed();
        const qsizetype blank = both.indexOf(' ');
        if (blank >= 0) {
            row->Date = both.first(blank);
            row->Time = both.sliced(blank + 1);
        }
    }
    return row;
}

QString DatLineError(const QString &fileName, qsizetype line, const char *what)
{
    return fileName + QStringLiteral(", line ") + QString::number(line) + QStringLiteral(": ") +
           QString::fromLatin1(what);
}

} // namespace pelagon
