#pragma once

#include "platform/date_time.h"
#include "platform/format_settings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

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

// A date as the data files write it: day, month (the other way round when
// month first) and a two- or four-digit year, parted by the format's date
// separator. A two-digit year goes to the century the format's window gives.
std::optional<TDateTime> ReadDatDate(QByteArrayView text, const TDatRowFormat &format);
// A time "hh<t>mm", optionally "<t>ss" and a decimal separator with three
// millisecond digits, t the format's time separator.
std::optional<TDateTime> ReadDatTime(QByteArrayView text, const TDatRowFormat &format);

// A number with the format's decimal separator; nothing when the field is no
// finite number.
std::optional<long double> ReadDatNumber(QByteArrayView text, const TDatRowFormat &format);

// The lines of a file without their line ends, and without the empty lines
// an editor leaves at the end.
QList<QByteArray> DatLines(const QByteArray &bytes);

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
