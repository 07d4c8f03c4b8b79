#include "core/results/dat_row_reader.h"

#include "platform/number_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace pelagon {

namespace {

// Digits of a value read without from_chars: below 2^53, so exact in a double.
constexpr std::ptrdiff_t MaxPlainDigits = 15;
constexpr double PowersOfTen[MaxPlainDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// An unsigned number of 1..maxDigits digits at pos.
bool ReadDigits(std::string_view text, std::size_t &pos, int maxDigits, int &value, int &digits)
{
    value = 0;
    digits = 0;
    while (pos < text.size() && IsDigit(text[pos]) && digits < maxDigits) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits > 0;
}

// The whole field as a number with an optional "+": a whole number, or one
// whose decimal separator is a point.
template <typename T>
bool ReadPointNumber(std::string_view text, T &value)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if constexpr (std::is_floating_point_v<T>) {
        return ReadFiniteNumber(text, value);
    } else {
        if (text.empty())
            return false;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size();
    }
}

template <typename T>
bool ReadNumber(std::string_view text, const TDatFields &fields, T &value)
{
    const std::size_t separator = text.find(fields.Decimal);
    if (separator == std::string_view::npos && fields.Tolerant) {
        std::int64_t whole = 0;
        if (!ReadPointNumber(text, whole))
            return false;
        value = static_cast<T>(whole);
        return true;
    }
    if (separator == std::string_view::npos || fields.Decimal == '.')
        return ReadPointNumber(text, value);
    // A second separator leaves the number unread either way.
    char copy[64];
    if (text.size() <= sizeof copy) {
        std::memcpy(copy, text.data(), text.size());
        copy[separator] = '.';
        return ReadPointNumber(std::string_view(copy, text.size()), value);
    }
    std::string longer(text);
    longer[separator] = '.';
    return ReadPointNumber(std::string_view(longer), value);
}

} // namespace

std::string_view TrimDatField(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

bool ReadDatDate(std::string_view text, std::size_t &pos, const TDatFields &fields, TDateTime &date)
{
    const int yearAt = fields.Order == TDateOrder::YearMonthDay ? 0 : 2;
    const int monthAt = fields.Order == TDateOrder::MonthDayYear ? 0 : 1;
    const int dayAt = fields.Order == TDateOrder::DayMonthYear ? 0 : fields.Order == TDateOrder::MonthDayYear ? 1 : 2;
    int parts[3] = {};
    int digits[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != fields.DateSeparator)
                return false;
            ++pos;
        }
        if (!ReadDigits(text, pos, fields.Tolerant || i == yearAt ? 4 : 2, parts[i], digits[i]))
            return false;
    }
    if (!fields.Tolerant && digits[yearAt] == 3)
        return false;
    const int year = digits[yearAt] <= 2 ? FullYearOfTwoDigits(parts[yearAt]) : parts[yearAt];
    return TryEncodeDate(year, parts[monthAt], parts[dayAt], date);
}

std::optional<TDateTime> ReadDatDate(std::string_view text, const TDatFields &fields)
{
    std::size_t pos = 0;
    TDateTime date;
    if (!ReadDatDate(text, pos, fields, date) || pos != text.size())
        return std::nullopt;
    return date;
}

std::optional<TDateTime> ReadDatTime(std::string_view text, const TDatFields &fields)
{
    std::size_t pos = 0;
    int parts[3] = {};
    int digits = 0;
    int count = 0;
    for (; count < 3; ++count) {
        if (count > 0) {
            if (pos >= text.size() || text[pos] != fields.TimeSeparator)
                break;
            ++pos;
        }
        if (!ReadDigits(text, pos, 2, parts[count], digits))
            return std::nullopt;
    }
    if (count < 2)
        return std::nullopt;
    int milliseconds = 0;
    if (count == 3 && pos < text.size() &&
        (text[pos] == fields.Decimal || (fields.Tolerant && text[pos] == '.'))) {
        ++pos;
        if (!ReadDigits(text, pos, 3, milliseconds, digits) || (!fields.Tolerant && digits != 3))
            return std::nullopt;
        for (; digits < 3; ++digits)
            milliseconds *= 10;
    }
    if (pos != text.size())
        return std::nullopt;
    TDateTime time;
    if (!TryEncodeTime(parts[0], parts[1], parts[2], milliseconds, time))
        return std::nullopt;
    return time;
}

bool ReadDatNumber(std::string_view text, const TDatFields &fields, double &value)
{
    return ReadNumber(text, fields, value);
}

bool ReadDatNumber(std::string_view text, const TDatFields &fields, long double &value)
{
    return ReadNumber(text, fields, value);
}

TDatRowReader::TDatRowReader(const TDatFields &fields, bool joinedDateTime)
    : fields_(fields), joined_(joinedDateTime),
      // Numbers are read straight from the row only where no number can
      // run on into the separator.
      plainSeparator_(!std::isalnum(static_cast<unsigned char>(fields.Separator)) &&
                      std::string_view(".+-").find(fields.Separator) == std::string_view::npos)
{
}

bool TDatRowReader::ReadWhen(std::string_view date, std::string_view time, TDateTime &when)
{
    std::size_t pos = 0;
    TDateTime day;
    if (lastDateValid_ && date.starts_with(lastDateText_) &&
        (date.size() == lastDateEnd_ || !IsDigit(date[lastDateEnd_]))) {
        // The same date text as the row before, ending at the same place.
        day = lastDate_;
        pos = lastDateEnd_;
    } else {
        lastDateValid_ = false;
        if (!ReadDatDate(date, pos, fields_, day))
            return false;
        lastDateText_.assign(date.substr(0, pos));
        lastDateEnd_ = pos;
        lastDate_ = day;
        lastDateValid_ = true;
    }

    // The time may follow the date in the same text, after blanks.
    if (pos < date.size()) {
        if (!time.empty())
            return false;
        time = TrimDatField(date.substr(pos));
        if (time.size() == date.size() - pos)
            return false;
    }
    TDateTime clock;
    if (!time.empty()) {
        const std::optional<TDateTime> read = ReadDatTime(time, fields_);
        if (!read)
            return false;
        clock = *read;
    }
    when = TDateTime(day.value + (day.value < 0 ? -clock.value : clock.value));
    return true;
}

bool TDatRowReader::ReadValue(std::string_view field, std::size_t column)
{
    if (field.find('"') != std::string_view::npos)
        field = field.size() < 3 ? std::string_view("_") : field.substr(1, field.size() - 2);
    // Empty or "_": missing.
    if (field.empty() || field.find('_') != std::string_view::npos)
        return true;
    double value = 0;
    if (!ReadNumber(field, fields_, value)) {
        badField_ = field;
        return false;
    }
    Store(column, value);
    return true;
}

// The common case of a value, read straight from the row: a whole number or
// one with a point, of at most 15 digits, that ends at the separator or the
// row's end. Any other field (blanks, quotes, "_", a decimal comma, an
// exponent, more digits) is left to ReadValue, which reads it the same way.
bool TDatRowReader::ReadPlainValue(std::string_view line, std::size_t pos, std::size_t column, std::size_t &end)
{
    const char *begin = line.data() + pos;
    const char *stop = line.data() + line.size();
    if (begin == stop || !(IsDigit(*begin) || *begin == '-'))
        return false;
    // Digits, and those after a point, into one whole number.
    const bool negative = *begin == '-';
    const char *at = negative ? begin + 1 : begin;
    const char *digitsStart = at;
    std::uint64_t digits = 0;
    while (at < stop && IsDigit(*at) && at - digitsStart < MaxPlainDigits) {
        digits = digits * 10 + static_cast<unsigned>(*at - '0');
        ++at;
    }
    const std::ptrdiff_t wholeDigits = at - digitsStart;
    if (wholeDigits == 0 || (at < stop && IsDigit(*at)))
        return false;
    double value = 0;
    if (at == stop || *at == fields_.Separator) {
        // A whole number, read as one: "-0" is zero.
        const auto whole = static_cast<std::int64_t>(digits);
        value = static_cast<double>(negative ? -whole : whole);
    } else {
        if (*at != '.')
            return false;
        const char *fraction = ++at;
        while (at < stop && IsDigit(*at) && (at - fraction) + wholeDigits < MaxPlainDigits) {
            digits = digits * 10 + static_cast<unsigned>(*at - '0');
            ++at;
        }
        if (at < stop && *at != fields_.Separator)
            return false;
        // Both the digits and the power of ten are exact doubles, and one
        // division rounds once: the nearest double, as from_chars gives it.
        value = static_cast<double>(digits) / PowersOfTen[at - fraction];
        if (negative)
            value = -value;
    }
    Store(column, value);
    end = static_cast<std::size_t>(at - line.data());
    return true;
}

// The common case of a joined date and time: the date of the row before,
// one blank and "hh:mm:ss", up to the separator or the row's end. Anything
// else is left to ReadWhen, which reads it the same way.
bool TDatRowReader::ReadPlainWhen(std::string_view line, std::size_t pos, TDateTime &when, std::size_t &end) const
{
    if (!lastDateValid_ || !plainSeparator_ || fields_.Separator == ' ' || fields_.Separator == fields_.TimeSeparator ||
        line.size() - pos < lastDateEnd_ + 9 || line.compare(pos, lastDateEnd_, lastDateText_) != 0)
        return false;
    const char *at = line.data() + pos + lastDateEnd_;
    const std::size_t after = pos + lastDateEnd_ + 9;
    if (at[0] != ' ' || at[3] != fields_.TimeSeparator || at[6] != fields_.TimeSeparator ||
        (after < line.size() && line[after] != fields_.Separator))
        return false;
    for (const int k : {1, 2, 4, 5, 7, 8})
        if (!IsDigit(at[k]))
            return false;
    TDateTime clock;
    if (!TryEncodeTime((at[1] - '0') * 10 + (at[2] - '0'), (at[4] - '0') * 10 + (at[5] - '0'),
                       (at[7] - '0') * 10 + (at[8] - '0'), 0, clock))
        return false;
    when = TDateTime(lastDate_.value + (lastDate_.value < 0 ? -clock.value : clock.value));
    end = after;
    return true;
}

// The record number, read straight from the row when it is digits alone.
bool TDatRowReader::ReadPlainRecord(std::string_view line, std::uint32_t &recordNumber, std::size_t &end) const
{
    const char *begin = line.data();
    const char *stop = begin + line.size();
    if (begin == stop || !IsDigit(*begin))
        return false;
    std::int64_t value = 0;
    const auto [after, error] = std::from_chars(begin, stop, value);
    if (error != std::errc() || (after != stop && *after != fields_.Separator))
        return false;
    if (value <= std::numeric_limits<std::uint32_t>::max())
        recordNumber = static_cast<std::uint32_t>(value);
    end = static_cast<std::size_t>(after - begin);
    return true;
}

TDatRowReader::TResult TDatRowReader::Read(std::string_view line, TData &table)
{
    const std::size_t firstValue = joined_ ? 2 : 3;
    const auto columns = static_cast<std::size_t>(table.ColumnCount());
    if (numbers_.size() != columns) {
        numbers_.resize(columns);
        rowOf_.assign(columns, 0);
    }
    ++row_;
    stored_ = 0;
    std::uint32_t recordNumber = MissingRecordNumber;
    std::string_view date;
    std::string_view time;
    TDateTime when;
    bool timeRead = false;
    bool numbers = true;
    const bool plainValues = plainSeparator_ && fields_.Decimal == '.';
    std::size_t index = 0;
    std::size_t pos = 0;
    // One pass over the row: each field is read as it is cut. The count of
    // fields is checked before any value's error is told.
    while (pos <= line.size()) {
        if (index >= firstValue + MaxRowValues)
            return TResult::TooManyValues;
        std::size_t end = 0;
        bool plain = false;
        if (index >= firstValue)
            plain = numbers && plainValues && ReadPlainValue(line, pos, index - firstValue, end);
        else if (index == 0)
            plain = plainSeparator_ && ReadPlainRecord(line, recordNumber, end);
        else if (joined_)
            plain = timeRead = ReadPlainWhen(line, pos, when, end);
        if (plain) {
            ++index;
            pos = end + 1;
            continue;
        }
        const char *found = pos < line.size()
                                ? static_cast<const char *>(std::memchr(line.data() + pos, fields_.Separator,
                                                                        line.size() - pos))
                                : nullptr;
        const std::size_t next = found ? static_cast<std::size_t>(found - line.data()) : line.size();
        const bool last = next == pos && pos < line.size();
        const std::string_view field = TrimDatField(last ? line.substr(pos) : line.substr(pos, next - pos));
        if (index == 0) {
            std::int64_t value = 0;
            if (field.find('_') == std::string_view::npos && ReadPointNumber(field, value) && value >= 0 &&
                value <= std::numeric_limits<std::uint32_t>::max())
                recordNumber = static_cast<std::uint32_t>(value);
        } else if (index == 1) {
            date = field;
        } else if (index < firstValue) {
            time = field;
        } else if (numbers) {
            numbers = ReadValue(field, index - firstValue);
        }
        ++index;
        if (last)
            break;
        pos = next + 1;
    }
    if (!numbers)
        return TResult::NoNumber;
    if (!timeRead && !ReadWhen(date, time, when))
        when = Now();
    if (stored_ == columns) {
        table.AddFullRow(recordNumber, when, numbers_);
        return TResult::Row;
    }
    values_.resize(columns);
    for (std::size_t column = 0; column < columns; ++column)
        values_[column] = rowOf_[column] == row_ ? TDataValue(numbers_[column]) : TDataValue();
    table.AddRow(recordNumber, when, values_);
    return TResult::Row;
}

} // namespace pelagon
