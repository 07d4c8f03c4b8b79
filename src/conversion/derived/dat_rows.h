#pragma once

#include "core/results/dat_row_reader.h"
#include "platform/date_time.h"
#include "platform/format_settings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <string_view>

namespace pelagon {

// How the rows of a .DAT are laid out, for the files derived from it.
struct TDatRowFormat {
    char Separator = '\t';
    // The data files keep date and time in two columns.
    bool SeparateDateTime = false;
    bool MonthFirst = false;
    // Separators, the date and time patterns and the decimal separator.
    TFormatSettings Format = DefaultFormatSettings();

    // Date and time stand in two fields of a row: always so with a blank
    // separator, since the one-column date-time text holds a blank itself.
    bool TwoDateTimeFields() const { return SeparateDateTime || Separator == ' '; }
};

// The program's data-file format, rebuilt from the user's preferences.
TDatRowFormat DatRowFormatFromSettings();

// The fields of the rows as the program writes them, for the row reader.
TDatFields DatFieldsOf(const TDatRowFormat &format);

// A field of a row without the blanks around it.
std::string_view DatField(QByteArrayView text);

// The lines of a file without their line ends, and without the empty lines
// an editor leaves at the end.
QList<QByteArray> DatLines(const QByteArray &bytes);

// A data row cut at the separator, with its date and time texts: the second
// and third fields, or the second parted at its first blank (the time empty
// when it has none). Date and Time look into Fields.
struct TDatRowTexts {
    QList<QByteArray> Fields;
    QByteArrayView Date;
    QByteArrayView Time;
};

// Nothing when the row has fewer fields than a record number, a date and a
// time take.
std::optional<TDatRowTexts> SplitDatRow(const QByteArray &line, char separator, bool twoDateTimeFields);

// "<fileName>, line <n>: <what>"
QString DatLineError(const QString &fileName, qsizetype line, const char *what);

// What a derived-file writer made of a .DAT: the whole new file, or why
// there is none.
struct TDerivedFileResult {
    bool Ok = false;
    QString Error;
    QByteArray Output;
};

} // namespace pelagon
