#pragma once

#include "core/model/logger_type.h"
#include "platform/date_time.h"
#include "platform/format_settings.h"

#include <QChar>
#include <QString>

#include <cstdint>
#include <span>

namespace pelagon {

// Fixed-width fields of the reports and result files.

// The value right-aligned in at least width characters; a longer text stays whole.
QString Int64ToStrWidth(int width, std::int64_t value);
// The value with the decimals, right-aligned in the width, then with the
// data-file decimal point (ApplyDecimalSeparator).
QString FloatToStrWidth(int width, int decimals, long double value, int decimalPointPref);
// The same with the user's decimal-point preference.
QString FloatToStrWidth(int width, int decimals, long double value);
// decimalPointPref 1 asks for a point (the first "," becomes "."), any other
// value for a comma (the first "." becomes ",").
QString ApplyDecimalSeparator(const QString &text, int decimalPointPref);
QString ApplyDecimalSeparator(const QString &text);

// Fill up to n characters; a text that is already longer stays as it is.
QString PadLeftZeros(int n, const QString &text);
QString PadLeftSpaces(int n, const QString &text);
QString PadRightSpaces(int n, const QString &text);

QString IntToStr4(std::int64_t value);
QString IntToStr5(std::int64_t value);
// The value with the decimals, blank-padded on the left to 7 characters.
QString FloatToStr7(int decimals, long double value);
QString Spaces(int n);
// Two upper-case hexadecimal digits.
QString ByteToHex(std::uint8_t b);

long double DHMSToSeconds(long double days, long double hours, long double minutes, long double seconds);
// value when low <= value <= high, else low.
std::uint8_t ValidByteOrDefault(int value, std::uint8_t low, std::uint8_t high);

// The span from..to as "ddd:" + the long time format ("  2:03:00:00"), or four
// blanks + the time when it is shorter than a day. A span that is not positive
// counts as zero.
QString DurationText(TDateTime from, TDateTime to,
                     const TFormatSettings &settings = DefaultFormatSettings());
// Removes up to two occurrences each of ".", ":", "/", "_" and "-".
QString StripDateTimeSeparators(const QString &text);

// The option columns of a GPS recorder's interval flag byte.
QString GpsOptionsText(std::uint8_t flags);
// The primary-sensor column of an interval flag byte for a recorder type.
QString PrimarySensorText(std::uint8_t flags, TLoggerType type);
// For the current recorder.
QString PrimarySensorText(std::uint8_t flags);

// A raw reading with its sign bit toggled, less the zero reading, never below 0.
long double SignedRawAboveZero(long double zero, long double raw);

// The user's data-file format preferences, as stored with the program settings
// (all 0 at start).
struct TDataFilePrefs {
    std::uint8_t SeparateDateTimePref = 0; // 1 date and time in two columns, 0 one column
    std::uint8_t FieldSeparationPref = 0;  // 1 blank, else tab
    std::uint8_t DecimalPointPref = 0;     // 1 point, else comma
    std::uint8_t DateOrderPref = 0;        // 1 month first, else day first
    std::uint8_t DateSeparatorPref = 0;    // 1 "/", 2 "-", else "."
    std::uint8_t TimeSeparatorPref = 0;    // 1 ".", else ":"
};

// What the data files are written and read with.
struct TDataFileFormatSettings {
    TFormatSettings DataFileFormat;
    QChar DataDateSeparator = u'.';
    QChar DataTimeSeparator = u':';
    QChar DataColumnSeparator = u'\t';
    // Date and time in one column.
    bool JoinedDateTime = false;
};

TDataFileFormatSettings BuildDataFileFormatSettings(const TDataFilePrefs &prefs);
// Rebuilds the program's data-file format from the user's preferences and
// tells the main window whether date and time share one column.
void BuildDataFileFormatSettings();

// One interval of a measurement sequence.
struct TIntervalValues {
    int Hours = 0;
    int Minutes = 0;
    int Seconds = 0;
    std::int64_t Count = 0;
    // Every n-th measurement also takes the secondary (on the GPS recorder: GPS) one.
    std::int64_t SecondaryCount = 0;
};

// k + ". Measurement interval : hh:mm:ss      nnnnn" + CR, for interval k (1 or 2).
QString SingleIntervalText(int k, const TIntervalValues &interval);
// The same for row k (1..7) of the interval table; the GPS recorder adds its
// GPS count with three digits.
QString MultiIntervalText(int k, const TIntervalValues &row, TLoggerType type);
// The entries joined by "-".
QString IntervalSequenceText(std::span<const std::uint8_t> sequence);
// The smallest count not below count for which intervalSeconds x count is a
// whole number of minutes. The search gives up above 65535, so 65536 means no
// 16-bit count fits; a count that already lies beyond that comes back as it is.
std::uint32_t RoundCountToWholeMinutes(std::uint32_t intervalSeconds, std::uint32_t count);

} // namespace pelagon
