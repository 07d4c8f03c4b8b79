#include "conversion/derived/dat_rows.h"

#include "core/state/core_state.h"
#include "core/util/text_format.h"

#include <charconv>
#include <cmath>
#include <string>

namespace pelagon {

namespace {

// An unsigned number of 1..maxDigits digits at pos.
bool ReadDigits(QByteArrayView text, qsizetype &pos, int maxDigits, int &value, int &digits)
{
    value = 0;
    digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < maxDigits) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits > 0;
}

char Latin1(QChar c)
{
    return c.unicode() < 256 ? static_cast<char>(c.unicode()) : '\0';
}

// Read once: the clock is slow to ask for every row, and the century window
// is 50 years wide.
int CurrentYear()
{
    static const int current = [] {
        int year = 0;
        int month = 0;
        int day = 0;
        DecodeDate(Now(), year, month, day);
        return year;
    }();
    return current;
}

} // namespace

TDatRowFormat DatRowFormatFromSettings()
{
    BuildDataFileFormatSettings();
    const CoreState &core = Core();
    TDatRowFormat format;
    format.Separator = Latin1(core.DataFormat.DataColumnSeparator);
    format.SeparateDateTime = !core.DataFormat.JoinedDateTime;
    format.MonthFirst = core.DataFilePrefs.DateOrderPref == 1;
    format.Format = core.DataFormat.DataFileFormat;
    return format;
}

std::optional<TDateTime> ReadDatDate(QByteArrayView text, const TDatRowFormat &format)
{
    text = text.trimmed();
    const char separator = Latin1(format.Format.DateSeparator);
    int parts[3] = {};
    int digits[3] = {};
    qsizetype pos = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != separator)
                return std::nullopt;
            ++pos;
        }
        if (!ReadDigits(text, pos, i == 2 ? 4 : 2, parts[i], digits[i]))
            return std::nullopt;
    }
    if (pos != text.size() || digits[2] == 3)
        return std::nullopt;
    int year = parts[2];
    if (digits[2] <= 2) {
        const int window = format.Format.TwoDigitYearCenturyWindow;
        const int current = CurrentYear();
        if (window > 0) {
            const int threshold = current - window;
            year += threshold / 100 * 100;
            if (year < threshold)
                year += 100;
        } else {
            year += current / 100 * 100;
        }
    }
    const int month = format.MonthFirst ? parts[0] : parts[1];
    const int day = format.MonthFirst ? parts[1] : parts[0];
    TDateTime date;
    if (!TryEncodeDate(year, month, day, date))
        return std::nullopt;
    return date;
}

std::optional<TDateTime> ReadDatTime(QByteArrayView text, const TDatRowFormat &format)
{
    text = text.trimmed();
    const char separator = Latin1(format.Format.TimeSeparator);
    int parts[3] = {};
    int digits = 0;
    qsizetype pos = 0;
    int count = 0;
    for (; count < 3 && pos < text.size(); ++count) {
        if (count > 0) {
            if (text[pos] != separator)
                break;
            ++pos;
        }
        if (!ReadDigits(text, pos, 2, parts[count], digits))
            return std::nullopt;
    }
    if (count < 2)
        return std::nullopt;
    int milliseconds = 0;
    if (count == 3 && pos < text.size() && text[pos] == Latin1(format.Format.DecimalSeparator)) {
        ++pos;
        if (!ReadDigits(text, pos, 3, milliseconds, digits) || digits != 3)
            return std::nullopt;
    }
    if (pos != text.size())
        return std::nullopt;
    TDateTime time;
    if (!TryEncodeTime(parts[0], parts[1], parts[2], milliseconds, time))
        return std::nullopt;
    return time;
}

std::optional<long double> ReadDatNumber(QByteArrayView text, const TDatRowFormat &format)
{
    std::string number(text.trimmed().data(), static_cast<std::size_t>(text.trimmed().size()));
    const char decimal = Latin1(format.Format.DecimalSeparator);
    for (char &c : number)
        if (c == decimal)
            c = '.';
    if (!number.empty() && number.front() == '+')
        number.erase(0, 1);
    long double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || error != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QList<QByteArray> DatLines(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

QString DatLineError(const QString &fileName, qsizetype line, const char *what)
{
    return fileName + QStringLiteral(", line ") + QString::number(line) + QStringLiteral(": ") +
           QString::fromLatin1(what);
}

} // namespace pelagon
