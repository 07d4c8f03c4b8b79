#pragma once

#include "platform/format_settings.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace pelagon {

// Days since 1899-12-30 with the time of day as the fraction, the recorders'
// and the data files' own date-time representation. Before 1899-12-30 the
// integer part counts the days back and the fraction's magnitude is still the
// time of day: -1.25 is 1899-12-29 06:00.
struct TDateTime {
    double value = 0.0;

    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : value(days) {}

    constexpr auto operator<=>(const TDateTime &) const = default;
};

inline constexpr int HoursPerDay = 24;
inline constexpr int MinsPerHour = 60;
inline constexpr int SecsPerMin = 60;
inline constexpr int MSecsPerSec = 1000;
inline constexpr int MinsPerDay = HoursPerDay * MinsPerHour;
inline constexpr int SecsPerDay = MinsPerDay * SecsPerMin;
inline constexpr int MSecsPerDay = SecsPerDay * MSecsPerSec;

bool IsLeapYear(int year);

// The full year of a two-digit year, as every date the program writes with
// two digits is read back: 92 to 99 are 1992 to 1999, 0 to 91 are 2000 to
// 2091. The one rule for the measurement clock's dates and for the data
// files, tables and charts that show them.
inline constexpr int FirstTwoDigitYearOf1900s = 92;
constexpr int FullYearOfTwoDigits(int twoDigitYear)
{
    return twoDigitYear < FirstTwoDigitYearOf1900s ? 2000 + twoDigitYear : 1900 + twoDigitYear;
}

// Years 1..9999. The throwing forms raise std::invalid_argument.
bool TryEncodeDate(int year, int month, int day, TDateTime &result);
TDateTime EncodeDate(int year, int month, int day);
// Hour 0..23, Min and Sec 0..59, MSec 0..999.
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &result);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec,
                       TDateTime &result);
// A date of TryEncodeDate and a time of TryEncodeTime as one value, as
// TryEncodeDateTime joins them.
TDateTime JoinDateAndTime(TDateTime date, TDateTime time);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);

// The value is first rounded to the nearest millisecond, so a time a hair
// before midnight decodes as 00:00:00.000 of the next day. A value before
// 0001-01-01 decodes as year, month and day 0 (its time still decodes); one
// that is not finite or lies beyond 1e11 days decodes as all zeros.
void DecodeDate(TDateTime dateTime, int &year, int &month, int &day);
void DecodeTime(TDateTime dateTime, int &hour, int &min, int &sec, int &msec);
void DecodeDateTime(TDateTime dateTime, int &year, int &month, int &day, int &hour, int &min,
                    int &sec, int &msec);

// 1 = Sunday .. 7 = Saturday; 0 for a value that decodes as all zeros.
int DayOfWeek(TDateTime dateTime);

// The local wall-clock date and time.
TDateTime Now();

// The calendar fields as they are, without any time-zone meaning: the
// QDateTime is given in UTC only so that no daylight-saving gap can alter it.
// A value that decodes to no valid date gives an invalid QDateTime.
QDateTime ToQDateTime(TDateTime dateTime);
// Takes the date and time fields as the QDateTime shows them in its own time
// zone setting; throws std::invalid_argument for an invalid one or a year outside 1..9999.
TDateTime FromQDateTime(const QDateTime &dateTime);

// Date-time patterns, case-insensitive: d dd (day), ddd dddd aaa aaaa (day name),
// ddddd (short date format), dddddd (long date format), m mm (month, or the
// minutes right after an h), mmm mmmm (month name), yy yyyy, h hh, n nn, s ss,
// z zzz, t (short time format), tt (long time format), am/pm a/p (12-hour
// clock, written as cased in the pattern), ampm (TimeAMString/TimePMString),
// c (short date, then the long time unless it is midnight), "/" and ":"
// (the separators), text in '...' or "..." as it is. Everything else is copied.
// An empty pattern means "c".
QString FormatDateTime(QStringView format, TDateTime dateTime,
                       const TFormatSettings &settings = DefaultFormatSettings());
// The same text appended to out in UTF-8, for writers of large files.
void AppendFormatDateTime(std::string &out, QStringView format, TDateTime dateTime,
                          const TFormatSettings &settings = DefaultFormatSettings());

// A pattern read once for formatting many values, such as the time column of
// a table of millions of rows: Append writes exactly AppendFormatDateTime's
// text. Patterns of two-digit fields, four-digit years, the short date and
// long time formats and separators are prepared ahead; any other pattern
// goes through AppendFormatDateTime for each value.
class TDateTimePattern {
public:
    TDateTimePattern(QStringView format, const TFormatSettings &settings);

    void Append(std::string &out, TDateTime dateTime) const;

private:
    enum class TField : std::uint8_t { Text, Year2, Year4, Month, Day, Hour, Minute, Second };
    struct TPart {
        TField Field = TField::Text;
        std::string Text; // UTF-8, for Text
    };

    // Where a field goes in the prepared text.
    struct TSlot {
        std::size_t At = 0;
        TField Field = TField::Text;
    };

    bool Prepare(QStringView format, int level);
    // The parts one after the other, each field as zeros of its width.
    void MakeTemplate();

    QString format_;
    TFormatSettings settings_;
    std::vector<TPart> parts_;
    bool prepared_ = false;
    // The whole text with its fields as zeros: a value is this text with
    // its digits put in, for a year of four digits.
    std::string template_;
    std::vector<TSlot> slots_;
};

} // namespace pelagon
