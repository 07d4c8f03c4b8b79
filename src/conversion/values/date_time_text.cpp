/*
 * Formats and reads back the date and time texts of result rows. It pads time parts to two digits,
 * joins date and time as the data-format setting says, and parses fixed-position fields into a
 * TDateTime, where any bad field falls back to 0 instead of failing.
 */
#include "conversion/values/date_time_text.h"

#include "core/state/core_state.h"

namespace pelagon {

namespace {

// The number in characters from..to (counted from 1); 0 when they are
// missing or not all digits.
int Field(QStringView text, int from, int to)
{
    // "from" counts from 1 and "to" is inclusive, and a text shorter than "to" gives 0; for
    // example, "12.03.2024" read over 7..10 gives 2024.
    if (text.size() < to)
        return 0;
    int value = 0;
    for (int i = from - 1; i < to; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

QString TwoDigitTimeText(int n)
{
    QString text = QString::number(n);
    // Only one-character texts are padded: 7 gives "07", 12 stays "12" and -5 stays "-5".
    if (text.size() == 1)
        text.prepend(u'0');
    return text;
}

QString JoinDateTime(const QString &dateText, const QString &timeText)
{
    const TDataFileFormatSettings &format = Core().DataFormat;
    const QChar separator = format.JoinedDateTime ? QChar(u' ') : format.DataColumnSeparator;
    return dateText + separator + timeText;
}

TDateTime ParseDateTimeText(QStringView dateText, QStringView timeText, bool monthFirst)
{
    const QStringView date = dateText.trimmed();
    const QStringView time = timeText.trimmed();

    const int first = Field(date, 1, 2);
    const int second = Field(date, 4, 5);
    const int month = monthFirst ? first : second;
    const int day = monthFirst ? second : first;
    int year = 0;
    // Only a 10-character date holds a four-digit year; a date of any other length reads a
    // two-digit year from characters 7-8.
    if (date.size() == 10) {
        year = Field(date, 7, 10);
    } else {
        year = FullYearOfTwoDigits(Field(date, 7, 8));
    }

    TDateTime datePart;
    if (!TryEncodeDate(year, month, day, datePart))
        datePart = TDateTime();
    TDateTime timePart;
    if (!TryEncodeTime(Field(time, 1, 2), Field(time, 4, 5), Field(time, 7, 8), 0, timePart))
        timePart = TDateTime();
    // Before 1899-12-30 the fraction still counts forward in the day.
    return TDateTime(datePart.value < 0 ? datePart.value - timePart.value : datePart.value + timePart.value);
}

} // namespace pelagon
