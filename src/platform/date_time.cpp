/*
 * Converts between calendar fields and TDateTime, a double counting days since 1899-12-30 with the
 * time of day as its fraction, and formats such values through letter patterns. ToTimeStamp splits
 * a value into a whole day and milliseconds, DateOfDay turns the day into a date through 400-,
 * 100- and 4-year cycles, and FieldsOf gathers every field a pattern can name. TPatternReader
 * splits a pattern into tokens. DateTimeWriter writes those tokens into any sink offering Text,
 * Char and Ascii. TDateTimePattern reads the same tokens once into a template with digit slots,
 * and leaves patterns it cannot prepare to the writer.
 */
#include "platform/date_time.h"

#include "platform/short_copy.h"
#include "platform/text_sink.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace pelagon {

namespace {

// Days in a 400-, 100- and 4-year cycle of the Gregorian calendar, and in a common year.
constexpr int DaysPer400Years = 146097;
constexpr int DaysPer100Years = 36524;
constexpr int DaysPer4Years = 1461;
constexpr int DaysPerYear = 365;
// Day number of 0001-01-01 counted from 1899-12-30.
constexpr long long FirstCalendarDay = -693593;
// Far beyond any calendar, yet small enough that the millisecond count fits 64 bits.
constexpr double MaxDays = 1e11;

// Days per month; row 1 is for leap years.
constexpr int MonthDays[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

// A date-time split into whole days since 1899-12-30 and milliseconds of the day.
struct TimeStamp {
    // False for a value that is not finite or lies beyond MaxDays days; day and msec are then 0.
    bool valid = false;
    long long day = 0;
    int msec = 0;
};

TimeStamp ToTimeStamp(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > MaxDays)
        return {};
    // The product is rounded in 80-bit precision and then to the nearest
    // millisecond, ties to even, so a value stored in a data file shows the
    // same clock fields as when it was written.
    const long double product = static_cast<long double>(value) * MSecsPerDay;
    // One rounding instruction; a cast of the rounded value would switch
    // the FPU's rounding mode there and back for every value.
    const long long total = std::llrint(product);
    // Split on the magnitude so that the time of day counts away from zero, as JoinDateAndTime
    // builds it: -1.25 gives day -1 with a quarter day, 06:00, as its milliseconds.
    const long long magnitude = total < 0 ? -total : total;
    long long day = magnitude / MSecsPerDay;
    if (total < 0)
        day = -day;
    return {true, day, static_cast<int>(magnitude % MSecsPerDay)};
}

long long DaysBeforeYear(long long year)
{
    // Days in the years 1 to year-1 of the proleptic Gregorian calendar: year 2001 has 2000*365 +
    // 500 - 20 + 5 = 730485 days before it.
    const long long y = year - 1;
    return y * DaysPerYear + y / 4 - y / 100 + y / 400;
}

// Day number since 1899-12-30 of a date already checked to exist.
long long DayNumber(int year, int month, int day)
{
    long long days = DaysBeforeYear(year);
    const int *table = MonthDays[IsLeapYear(year) ? 1 : 0];
    for (int m = 1; m < month; ++m)
        days += table[m - 1];
    // Example: 1900-01-01 is 693595 days after 0001-01-01, so its day number is 693595 - 693593 =
    // 2; 1899-12-30 comes out as 0.
    return days + day - 1 + FirstCalendarDay;
}

struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

CalendarDate ComputeDateOfDay(long long dayNumber)
{
    // Days before 0001-01-01 have no date: all fields 0, which callers read as invalid through
    // year 0.
    if (dayNumber < FirstCalendarDay)
        return {};
    long long rest = dayNumber - FirstCalendarDay;
    long long year = 1 + 400 * (rest / DaysPer400Years);
    rest %= DaysPer400Years;
    // The last day of a 400-year cycle belongs to its fourth century, and the
    // last day of a 4-year cycle to its fourth year.
    long long centuries = rest / DaysPer100Years;
    // Example: rest 146096, the cycle's last day, would give century 4; as century 3 it leaves
    // 36524 days, which end as year 400 of the cycle, day 366, December 31.
    if (centuries == 4)
        centuries = 3;
    rest -= centuries * DaysPer100Years;
    year += 100 * centuries + 4 * (rest / DaysPer4Years);
    rest %= DaysPer4Years;
    long long years = rest / DaysPerYear;
    if (years == 4)
        years = 3;
    rest -= years * DaysPerYear;
    year += years;

    CalendarDate date;
    date.year = static_cast<int>(year);
    const int *table = MonthDays[IsLeapYear(date.year) ? 1 : 0];
    int month = 1;
    // rest is the 0-based day of the year; whole months are taken off until it falls inside one.
    while (rest >= table[month - 1]) {
        rest -= table[month - 1];
        ++month;
    }
    date.month = month;
    date.day = static_cast<int>(rest) + 1;
    return date;
}

// Rows of a table are mostly in the same day as the row before: the last
// answer is kept so that formatting a long table skips the calendar walk.
CalendarDate DateOfDay(long long dayNumber)
{
    // Per thread, so concurrent formatting shares no cache; it starts filled with the date of day
    // 0.
    thread_local long long lastDay = 0;
    thread_local CalendarDate lastDate = ComputeDateOfDay(0);
    if (dayNumber != lastDay) {
        lastDate = ComputeDateOfDay(dayNumber);
        lastDay = dayNumber;
    }
    return lastDate;
}

bool DateIsValid(int year, int month, int day)
{
    // Years 1 to 9999; the day is checked against the month's length in that year, so 2023-02-29
    // is refused and 2024-02-29 taken.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1
           && day <= MonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

bool TimeIsValid(int hour, int min, int sec, int msec)
{
    return hour >= 0 && hour < HoursPerDay && min >= 0 && min < MinsPerHour && sec >= 0
           && sec < SecsPerMin && msec >= 0 && msec < MSecsPerSec;
}

// Worked out in 80-bit precision and rounded once into the double, so that
// the value is bit for bit the one the data files hold for that time.
double TimeFraction(int hour, int min, int sec, int msec)
{
    const long long ms = ((static_cast<long long>(hour) * MinsPerHour + min) * SecsPerMin + sec)
                             * MSecsPerSec
                         + msec;
    // Example: 12:00:00.000 is half the milliseconds of a day and gives exactly 0.5.
    return static_cast<double>(static_cast<long double>(ms) / MSecsPerDay);
}

int WeekdayOfDay(long long dayNumber)
{
    // 1899-12-30 was a Saturday.
    const long long weekday = (dayNumber + 6) % 7;
    // 1 is Sunday and 7 Saturday: day 0 gives (0+6)%7+1 = 7, day 1 gives 1. The remainder keeps
    // the dividend's sign, so day -7 gives -1, moved up to 6, and again 7.
    return static_cast<int>(weekday < 0 ? weekday + 7 : weekday) + 1;
}

struct DateTimeFields {
    CalendarDate date;
    int hour = 0;
    int min = 0;
    int sec = 0;
    int msec = 0;
    int dayOfWeek = 0;
};

DateTimeFields FieldsOf(TDateTime dateTime)
{
    DateTimeFields fields;
    const TimeStamp stamp = ToTimeStamp(dateTime.value);
    // An invalid value leaves every field 0.
    if (!stamp.valid)
        return fields;
    fields.date = DateOfDay(stamp.day);
    fields.hour = stamp.msec / 3600000;
    fields.min = stamp.msec / 60000 % MinsPerHour;
    fields.sec = stamp.msec / MSecsPerSec % SecsPerMin;
    fields.msec = stamp.msec % MSecsPerSec;
    // Year 0 marks a day before 0001-01-01; it gets no weekday, so day names write nothing.
    if (fields.date.year != 0)
        fields.dayOfWeek = WeekdayOfDay(stamp.day);
    return fields;
}

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Characters copied without any meaning in a date-time pattern.
bool IsPlainChar(char16_t c)
{
    // Slash, colon and the quotes have meaning without being letters; every other non-letter is
    // copied.
    return !IsAsciiLetter(c) && c != u'/' && c != u':' && c != u'\'' && c != u'"';
}

bool StartsWithNoCase(QStringView text, qsizetype pos, QStringView prefix)
{
    // False when fewer characters than the prefix remain.
    return text.size() - pos >= prefix.size()
           && text.mid(pos, prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// One piece of a date-time pattern. The writer and the prepared pattern
// read patterns through the same reader, so they cannot read one apart.
struct TPatternToken {
    enum class TKind : std::uint8_t {
        Text, // copied as it stands: plain characters, quoted text, a letter of no meaning
        Year,
        Month, // the number, Count 1 or 2
        MonthName,
        Day, // the number, Count 1 or 2
        DayName,
        ShortDate,
        LongDate,
        Hour,
        Minute,
        Second,
        Millisecond,
        ShortTime,
        LongTime,
        AmPm,         // "am/pm" or "a/p" as written: Text before noon, Afternoon after
        AmPmSettings, // "ampm": the settings' texts
        DateAndTime,  // "c"
        DateSeparator,
        TimeSeparator,
    };
    TKind Kind = TKind::Text;
    // Letters of the token.
    int Count = 0;
    // Names: the long form.
    bool Long = false;
    // Hour: on the 12-hour clock.
    bool TwelveHour = false;
    // The text of a Text token, and the before-noon marker of AmPm; views into the pattern, which
    // must outlive the token.
    QStringView Text;
    // The after-noon marker of AmPm.
    QStringView Afternoon;
};

class TPatternReader {
public:
    explicit TPatternReader(QStringView format) : format_(format) {}

    // False at the end of the pattern.
    bool Next(TPatternToken &token)
    {
        using TKind = TPatternToken::TKind;
        const qsizetype size = format_.size();
        if (pos_ >= size)
            return false;
        // Reset so that no field of the previous token is carried over.
        token = TPatternToken{};
        const char16_t starter = format_[pos_].unicode();
        const qsizetype start = pos_++;
        // A run of plain characters is one Text token.
        if (IsPlainChar(starter)) {
            while (pos_ < size && IsPlainChar(format_[pos_].unicode()))
                ++pos_;
            token.Text = format_.mid(start, pos_ - start);
            return true;
        }
        // Counts the run of exactly the starter character, so "mM" is two tokens of count 1.
        const auto count = [&] {
            while (pos_ < size && format_[pos_].unicode() == starter)
                ++pos_;
            return static_cast<int>(pos_ - start);
        };
        char16_t letter = starter;
        if (IsAsciiLetter(letter)) {
            // Letters are matched without case.
            if (letter >= u'a')
                letter = letter - u'a' + u'A';
            // "m" right after an hour means minutes.
            if (letter == u'M' && lastLetter_ == u'H')
                letter = u'N';
            // Set for every letter token, letters of no meaning too: in "hh:mm" the colon is no
            // letter, so mm is minutes, while in "hhxmm" mm is a month.
            lastLetter_ = letter;
        }
        switch (letter) {
        case u'Y':
            token.Kind = TKind::Year;
            token.Count = count();
            break;
        case u'M':
            token.Count = count();
            // Count 1 or 2 is the number, 3 the short name, 4 or more the long name.
            token.Kind = token.Count <= 2 ? TKind::Month : TKind::MonthName;
            token.Long = token.Count > 3;
            break;
        case u'D':
            token.Count = count();
            // Count 1 or 2 is the number, 3 the short day name, 4 the long one, 5 the short date
            // format, 6 or more the long date format.
            token.Kind = token.Count <= 2   ? TKind::Day
                         : token.Count <= 4 ? TKind::DayName
                         : token.Count == 5 ? TKind::ShortDate
                                            : TKind::LongDate;
            token.Long = token.Count == 4;
            break;
        case u'H':
            token.Kind = TKind::Hour;
            token.Count = count();
            // A marker later in the pattern sets twelveHour_ for this hour and every hour after
            // it.
            if (ClockSuffixFollows())
                twelveHour_ = true;
            token.TwelveHour = twelveHour_;
            break;
        case u'N':
            token.Kind = TKind::Minute;
            token.Count = count();
            break;
        case u'S':
            token.Kind = TKind::Second;
            token.Count = count();
            break;
        case u'Z':
            token.Kind = TKind::Millisecond;
            token.Count = count();
            break;
        case u'T':
            token.Count = count();
            // One t is the short time format; two or more the long one.
            token.Kind = token.Count == 1 ? TKind::ShortTime : TKind::LongTime;
            break;
        case u'A':
            ReadA(token, start);
            break;
        case u'C':
            token.Kind = TKind::DateAndTime;
            token.Count = count();
            break;
        case u'/':
            token.Kind = TKind::DateSeparator;
            break;
        case u':':
            token.Kind = TKind::TimeSeparator;
            break;
        case u'\'':
        case u'"':
            // Quoted text runs to the matching quote, or to the end when there is none; the quotes
            // themselves are not written.
            while (pos_ < size && format_[pos_].unicode() != starter)
                ++pos_;
            token.Text = format_.mid(start + 1, pos_ - start - 1);
            if (pos_ < size)
                ++pos_;
            break;
        default:
            // Any other character starting a token, such as a letter of no meaning, is copied on
            // its own.
            token.Text = format_.mid(start, 1);
            break;
        }
        return true;
    }

private:
    // The tokens that start with "a": the am/pm markers and the day names;
    // any other "a" is a letter of its own.
    void ReadA(TPatternToken &token, qsizetype start)
    {
        using TKind = TPatternToken::TKind;
        // Longer forms are tried before their prefixes: "aaaa" before "aaa", else a long day name
        // would read as a short one followed by a lone a.
        if (StartsWithNoCase(format_, start, u"am/pm")) {
            token.Kind = TKind::AmPm;
            // The markers keep the case written in the pattern: "AM/pm" writes AM before noon and
            // pm after.
            token.Text = format_.mid(start, 2);
            token.Afternoon = format_.mid(start + 3, 2);
            // Overrides the advance made in Next, which moved past the first letter only.
            pos_ = start + 5;
            twelveHour_ = true;
        } else if (StartsWithNoCase(format_, start, u"a/p")) {
            token.Kind = TKind::AmPm;
            token.Text = format_.mid(start, 1);
            token.Afternoon = format_.mid(start + 2, 1);
            pos_ = start + 3;
            twelveHour_ = true;
        } else if (StartsWithNoCase(format_, start, u"ampm")) {
            token.Kind = TKind::AmPmSettings;
            pos_ = start + 4;
            twelveHour_ = true;
        } else if (StartsWithNoCase(format_, start, u"aaaa")) {
            token.Kind = TKind::DayName;
            token.Long = true;
            pos_ = start + 4;
        } else if (StartsWithNoCase(format_, start, u"aaa")) {
            token.Kind = TKind::DayName;
            pos_ = start + 3;
        } else {
            token.Text = format_.mid(start, 1);
        }
    }

    // Whether an am/pm marker comes before the next hour, so the hour just
    // read is written on the 12-hour clock.
    bool ClockSuffixFollows() const
    {
        bool betweenQuotes = false;
        for (qsizetype pos = pos_; pos < format_.size(); ++pos) {
            const char16_t c = format_[pos].unicode();
            // Stops at the first unquoted a: only a marker there counts, so "aaa" after the hour
            // does not make it 12-hour.
            if ((c == u'A' || c == u'a') && !betweenQuotes)
                return StartsWithNoCase(format_, pos, u"am/pm") || StartsWithNoCase(format_, pos, u"a/p")
                       || StartsWithNoCase(format_, pos, u"ampm");
            // A marker after a later hour belongs to that hour.
            if (c == u'H' || c == u'h')
                return false;
            // Letters between quotes are text and are passed over.
            if (c == u'\'' || c == u'"')
                betweenQuotes = !betweenQuotes;
        }
        return false;
    }

    QStringView format_;
    qsizetype pos_ = 0;
    char16_t lastLetter_ = u' ';
    // Once a marker or an hour before one is read, hours are on the 12-hour clock.
    bool twelveHour_ = false;
};

template <class Sink>
class DateTimeWriter {
public:
    DateTimeWriter(Sink &sink, const DateTimeFields &fields, const TFormatSettings &settings)
        : sink_(sink), fields_(fields), settings_(settings)
    {
    }

    // A pattern may name the short or long formats of the settings, which
    // are expanded one level deep only, so a format naming itself ends.
    void Append(QStringView format, int level = 0)
    {
        using TKind = TPatternToken::TKind;
        // WriteDateTime calls with level 0, read here as level 1; a settings format is read at
        // level 2, where a named format inside it returns at once and writes nothing.
        if (level >= 2)
            return;
        ++level;
        TPatternReader reader(format);
        TPatternToken token;
        while (reader.Next(token)) {
            switch (token.Kind) {
            case TKind::Text:
                sink_.Text(token.Text);
                break;
            case TKind::Year:
                // One or two y write the last two digits of the year, three or more the whole year
                // with a width of 4.
                if (token.Count <= 2)
                    detail::AppendDecimal(sink_, fields_.date.year % 100, 2);
                else
                    detail::AppendDecimal(sink_, fields_.date.year, 4);
                break;
            case TKind::Month:
                detail::AppendDecimal(sink_, fields_.date.month, token.Count);
                break;
            case TKind::MonthName:
                // Month 0 marks an invalid value; names are then left out.
                if (fields_.date.month >= 1)
                    sink_.Text((token.Long ? settings_.LongMonthNames
                                           : settings_.ShortMonthNames)[fields_.date.month - 1]);
                break;
            case TKind::Day:
                detail::AppendDecimal(sink_, fields_.date.day, token.Count);
                break;
            case TKind::DayName:
                if (fields_.dayOfWeek >= 1)
                    sink_.Text((token.Long ? settings_.LongDayNames : settings_.ShortDayNames)[fields_.dayOfWeek - 1]);
                break;
            case TKind::ShortDate:
                Append(settings_.ShortDateFormat, level);
                break;
            case TKind::LongDate:
                Append(settings_.LongDateFormat, level);
                break;
            case TKind::Hour: {
                int hour = fields_.hour;
                if (token.TwelveHour) {
                    // Hour 0 becomes 12 and 13 to 23 become 1 to 11: 00:30 writes 12:30 and 13:05
                    // writes 01:05 with a count of 2.
                    if (hour == 0)
                        hour = 12;
                    else if (hour > 12)
                        hour -= 12;
                }
                // Counts above 2 are written as 2.
                detail::AppendDecimal(sink_, hour, std::min(token.Count, 2));
                break;
            }
            case TKind::Minute:
                detail::AppendDecimal(sink_, fields_.min, std::min(token.Count, 2));
                break;
            case TKind::Second:
                detail::AppendDecimal(sink_, fields_.sec, std::min(token.Count, 2));
                break;
            case TKind::Millisecond:
                detail::AppendDecimal(sink_, fields_.msec, std::min(token.Count, 3));
                break;
            case TKind::ShortTime:
                Append(settings_.ShortTimeFormat, level);
                break;
            case TKind::LongTime:
                Append(settings_.LongTimeFormat, level);
                break;
            case TKind::AmPm:
                // Noon itself counts as after noon.
                sink_.Text(fields_.hour >= 12 ? token.Afternoon : token.Text);
                break;
            case TKind::AmPmSettings:
                sink_.Text(fields_.hour < 12 ? settings_.TimeAMString : settings_.TimePMString);
                break;
            case TKind::DateAndTime:
                Append(settings_.ShortDateFormat, level);
                // The time is left out when hours, minutes and seconds are all 0; milliseconds
                // alone do not bring it in.
                if (fields_.hour != 0 || fields_.min != 0 || fields_.sec != 0) {
                    sink_.Ascii(' ');
                    Append(settings_.LongTimeFormat, level);
                }
                break;
            case TKind::DateSeparator:
                // A null separator in the settings writes nothing.
                if (!settings_.DateSeparator.isNull())
                    sink_.Char(settings_.DateSeparator);
                break;
            case TKind::TimeSeparator:
                if (!settings_.TimeSeparator.isNull())
                    sink_.Char(settings_.TimeSeparator);
                break;
            }
        }
    }

private:
    Sink &sink_;
    const DateTimeFields &fields_;
    const TFormatSettings &settings_;
};

template <class Sink>
void WriteDateTime(Sink &sink, QStringView format, TDateTime dateTime, const TFormatSettings &settings)
{
    const DateTimeFields fields = FieldsOf(dateTime);
    DateTimeWriter<Sink> writer(sink, fields, settings);
    // An empty pattern means "c": the short date, and the long time when it is not midnight.
    writer.Append(format.isEmpty() ? QStringView(u"c") : format);
}

} // namespace

bool IsLeapYear(int year)
{
    // 2000 and 2024 are leap years, 1900 is not.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

bool TryEncodeDate(int year, int month, int day, TDateTime &result)
{
    if (!DateIsValid(year, month, day))
        return false;
    // A date alone is a whole day number with no fraction.
    result = TDateTime(static_cast<double>(DayNumber(year, month, day)));
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime result;
    if (!TryEncodeDate(year, month, day, result))
        throw std::invalid_argument("Invalid argument to date encode");
    return result;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &result)
{
    if (!TimeIsValid(hour, min, sec, msec))
        return false;
    result = TDateTime(TimeFraction(hour, min, sec, msec));
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime result;
    if (!TryEncodeTime(hour, min, sec, msec, result))
        throw std::invalid_argument("Invalid argument to time encode");
    return result;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec,
                       TDateTime &result)
{
    TDateTime date;
    TDateTime time;
    // Date and time are checked apart; either one invalid refuses the whole.
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, min, sec, msec, time))
        return false;
    result = JoinDateAndTime(date, time);
    return true;
}

TDateTime JoinDateAndTime(TDateTime date, TDateTime time)
{
    // Before 1899-12-30 the time of day counts away from zero as well.
    const long double days = static_cast<long double>(date.value);
    const long double fraction = static_cast<long double>(time.value);
    // Example: 1899-12-29 (day -1) at 06:00 is -1.25, not -0.75; ToTimeStamp reads it back the
    // same way.
    return TDateTime(static_cast<double>(date.value >= 0 ? days + fraction : days - fraction));
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
    TDateTime result;
    if (!TryEncodeDateTime(year, month, day, hour, min, sec, msec, result))
        throw std::invalid_argument("Invalid argument to date encode");
    return result;
}

void DecodeDate(TDateTime dateTime, int &year, int &month, int &day)
{
    const TimeStamp stamp = ToTimeStamp(dateTime.value);
    // Invalid values decode to year, month and day 0.
    const CalendarDate date = stamp.valid ? DateOfDay(stamp.day) : CalendarDate{};
    year = date.year;
    month = date.month;
    day = date.day;
}

void DecodeTime(TDateTime dateTime, int &hour, int &min, int &sec, int &msec)
{
    const TimeStamp stamp = ToTimeStamp(dateTime.value);
    // An invalid value has msec 0 and so decodes as 00:00:00.000.
    hour = stamp.msec / 3600000;
    min = stamp.msec / 60000 % MinsPerHour;
    sec = stamp.msec / MSecsPerSec % SecsPerMin;
    msec = stamp.msec % MSecsPerSec;
}

void DecodeDateTime(TDateTime dateTime, int &year, int &month, int &day, int &hour, int &min,
                    int &sec, int &msec)
{
    DecodeDate(dateTime, year, month, day);
    DecodeTime(dateTime, hour, min, sec, msec);
}

int DayOfWeek(TDateTime dateTime)
{
    const TimeStamp stamp = ToTimeStamp(dateTime.value);
    // 0 for an invalid value; otherwise 1 is Sunday.
    return stamp.valid ? WeekdayOfDay(stamp.day) : 0;
}

TDateTime Now()
{
    // currentDateTime is local time, and FromQDateTime takes its fields as they stand.
    return FromQDateTime(QDateTime::currentDateTime());
}

QDateTime ToQDateTime(TDateTime dateTime)
{
    int year, month, day, hour, min, sec, msec;
    DecodeDateTime(dateTime, year, month, day, hour, min, sec, msec);
    // Year 0 means an invalid value or a day before 0001-01-01; the result is an invalid
    // QDateTime.
    if (year == 0)
        return {};
    // Built in UTC so the fields are taken as they are, with no local-time adjustment.
    return QDateTime(QDate(year, month, day), QTime(hour, min, sec, msec), Qt::UTC);
}

TDateTime FromQDateTime(const QDateTime &dateTime)
{
    // Throws, as EncodeDateTime below does for a year outside 1 to 9999.
    if (!dateTime.isValid())
        throw std::invalid_argument("Invalid argument to date encode");
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    return EncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                          time.second(), time.msec());
}

QString FormatDateTime(QStringView format, TDateTime dateTime, const TFormatSettings &settings)
{
    QString result;
    // Room for the pattern plus some growth; expanded names and formats may still reallocate.
    result.reserve(format.size() + 16);
    detail::Utf16Sink sink(result);
    WriteDateTime(sink, format, dateTime, settings);
    return result;
}

void AppendFormatDateTime(std::string &out, QStringView format, TDateTime dateTime,
                          const TFormatSettings &settings)
{
    detail::Utf8Sink sink(out);
    WriteDateTime(sink, format, dateTime, settings);
}

TDateTimePattern::TDateTimePattern(QStringView format, const TFormatSettings &settings)
    : format_(format.toString()), settings_(settings)
{
    // An empty pattern is prepared as "c", which Prepare does not take, so such a pattern is
    // always written by the general writer.
    prepared_ = Prepare(format.isEmpty() ? QStringView(u"c") : format, 0);
    if (!prepared_)
        parts_.clear();
    else
        MakeTemplate();
}

void TDateTimePattern::MakeTemplate()
{
    for (const TPart &part : parts_) {
        if (part.Field == TField::Text) {
            template_ += part.Text;
            continue;
        }
        // Example: "yyyy-mm-dd" gives the template "0000-00-00" with a Year4 slot at 0, Month at 5
        // and Day at 8.
        slots_.push_back(TSlot{template_.size(), part.Field});
        // Year4 takes four placeholder digits, every other field two.
        template_.append(part.Field == TField::Year4 ? 4 : 2, '0');
    }
}

// Reads the pattern as the writer does, giving up on every token that is not
// a plain two-digit field, a year, text, a separator or a named format of
// such tokens: those are left to the writer.
bool TDateTimePattern::Prepare(QStringView format, int level)
{
    using TKind = TPatternToken::TKind;
    // Matches the writer's depth rule: a named format nested in a settings format adds nothing
    // here either.
    if (level >= 2)
        return true;
    ++level;
    // Runs of text, separators included, merge into one Text part, so the template holds one piece
    // of text between fields.
    const auto addText = [this](const auto &write) {
        if (parts_.empty() || parts_.back().Field != TField::Text)
            parts_.push_back(TPart{});
        std::string &text = parts_.back().Text;
        detail::Utf8Sink sink(text);
        write(sink);
    };
    const auto addField = [this](TField field) { parts_.push_back(TPart{field, {}}); };
    TPatternReader reader(format);
    TPatternToken token;
    while (reader.Next(token)) {
        switch (token.Kind) {
        case TKind::Text:
            addText([&](detail::Utf8Sink &sink) { sink.Text(token.Text); });
            break;
        case TKind::Year:
            addField(token.Count <= 2 ? TField::Year2 : TField::Year4);
            break;
        case TKind::Month:
        case TKind::Day:
            // A one-digit month or day varies in width and cannot have a fixed slot.
            if (token.Count != 2)
                return false;
            addField(token.Kind == TKind::Month ? TField::Month : TField::Day);
            break;
        case TKind::Hour:
        case TKind::Minute:
        case TKind::Second:
            // One-digit fields vary in width, and a 12-hour hour needs the clock conversion only
            // the writer does.
            if (token.Count < 2 || token.TwelveHour)
                return false;
            addField(token.Kind == TKind::Hour     ? TField::Hour
                     : token.Kind == TKind::Minute ? TField::Minute
                                                   : TField::Second);
            break;
        // Only the short date format is expanded here; the long one falls to default and is left
        // to the writer.
        case TKind::ShortDate:
            if (!Prepare(settings_.ShortDateFormat, level))
                return false;
            break;
        case TKind::ShortTime:
        case TKind::LongTime:
            if (!Prepare(token.Kind == TKind::ShortTime ? settings_.ShortTimeFormat : settings_.LongTimeFormat, level))
                return false;
            break;
        case TKind::DateSeparator:
            if (!settings_.DateSeparator.isNull())
                addText([&](detail::Utf8Sink &sink) { sink.Char(settings_.DateSeparator); });
            break;
        case TKind::TimeSeparator:
            if (!settings_.TimeSeparator.isNull())
                addText([&](detail::Utf8Sink &sink) { sink.Char(settings_.TimeSeparator); });
            break;
        default:
            // Names, markers, milliseconds, "c" and the long date make the pattern unprepared.
            return false;
        }
    }
    return true;
}

void TDateTimePattern::Append(std::string &out, TDateTime dateTime) const
{
    // Unprepared patterns take the general writer every time.
    if (!prepared_) {
        AppendFormatDateTime(out, format_, dateTime, settings_);
        return;
    }
    const DateTimeFields f = FieldsOf(dateTime);
    // The usual case: the text as prepared, its digits put in place. Every
    // field but the year has two digits whatever the time; a year of four
    // digits fills its fields as prepared.
    if (f.date.year >= 1000 && f.date.year <= 9999) {
        const std::size_t start = out.size();
        // The template is appended first, then each slot's placeholders are overwritten through a
        // pointer into out.
        out += template_;
        // Taken after the append, which may have moved the buffer.
        char *const text = out.data() + start;
        const auto put = [](char *at, int value) {
            at[0] = static_cast<char>('0' + value / 10);
            at[1] = static_cast<char>('0' + value % 10);
        };
        for (const TSlot &slot : slots_) {
            char *const at = text + slot.At;
            switch (slot.Field) {
            case TField::Year2:
                put(at, f.date.year % 100);
                break;
            case TField::Year4:
                // Example: year 2024 writes 20 and then 24.
                put(at, f.date.year / 100);
                put(at + 2, f.date.year % 100);
                break;
            case TField::Month:
                put(at, f.date.month);
                break;
            case TField::Day:
                put(at, f.date.day);
                break;
            case TField::Hour:
                put(at, f.hour);
                break;
            case TField::Minute:
                put(at, f.min);
                break;
            case TField::Second:
                put(at, f.sec);
                break;
            case TField::Text:
                break;
            }
        }
        return;
    }
    // Put together on the stack and appended at once; a year outside
    // 1000..9999 takes the general path.
    char text[128];
    // Count of bytes in text still waiting to be appended to out.
    std::size_t n = 0;
    const auto flush = [&] {
        out.append(text, n);
        n = 0;
    };
    const auto twoDigits = [&](int value) {
        // Values outside 0 to 99 do not fit two digits; what waits is flushed first so that the
        // order is kept.
        if (value >= 0 && value <= 99) {
            text[n++] = static_cast<char>('0' + value / 10);
            text[n++] = static_cast<char>('0' + value % 10);
        } else {
            flush();
            detail::Utf8Sink sink(out);
            detail::AppendDecimal(sink, static_cast<unsigned long long>(value), 2);
        }
    };
    for (const TPart &part : parts_) {
        // Flushes when the part's text plus up to four digits might not fit; a text longer than
        // the buffer thus meets an empty buffer and goes straight into out.
        if (n + part.Text.size() + 4 > sizeof text)
            flush();
        switch (part.Field) {
        case TField::Text:
            if (part.Text.size() > sizeof text) {
                out += part.Text;
            } else {
                // CopyShort's result is taken as the end of the copy, so n becomes the new fill.
                n = static_cast<std::size_t>(CopyShort(text + n, part.Text) - text);
            }
            break;
        case TField::Year2:
            twoDigits(f.date.year % 100);
            break;
        case TField::Year4:
            if (f.date.year >= 1000 && f.date.year <= 9999) {
                twoDigits(f.date.year / 100);
                twoDigits(f.date.year % 100);
            } else {
                flush();
                detail::Utf8Sink sink(out);
                detail::AppendDecimal(sink, static_cast<unsigned long long>(f.date.year), 4);
            }
            break;
        case TField::Month:
            twoDigits(f.date.month);
            break;
        case TField::Day:
            twoDigits(f.date.day);
            break;
        case TField::Hour:
            twoDigits(f.hour);
            break;
        case TField::Minute:
            twoDigits(f.min);
            break;
        case TField::Second:
            twoDigits(f.sec);
            break;
        }
    }
    // Bytes still waiting go out at the end.
    flush();
}

} // namespace pelagon
