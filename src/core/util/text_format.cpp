/*
 * Turns numbers, times, recorder flag bytes and interval settings into the fixed-width texts of
 * reports and result files, and builds the data-file format from the user's preferences. Most
 * helpers are pure and take their preference as a parameter. The overloads at the end read the
 * program-wide state from Core() on each call and pass it on. BuildDataFileFormatSettings() writes
 * the result into that state and tells the main window whether date and time share a column.
 */
#include "core/util/text_format.h"

#include "core/model/type_tables.h"
#include "core/state/core_state.h"
#include "core/services/main_window_services.h"

#include "platform/format_float.h"
#include "platform/utf8_text.h"

#include <algorithm>
#include <cmath>

namespace pelagon {

namespace {

// More decimals than this carry no digits of a long double anyway.
constexpr int MaxDecimals = 20;

QString DecimalPattern(int decimals)
{
    // Decimals are clamped to 0..20, so 3 gives "0.000" and a negative count gives "0".
    const int d = std::clamp(decimals, 0, MaxDecimals);
    if (d == 0)
        return QStringLiteral("0");
    return QStringLiteral("0.") + QString(d, u'0');
}

QString TwoDigits(int value)
{
    return PadLeftZeros(2, QString::number(value));
}

bool BitSet(std::uint8_t flags, int bit)
{
    // Bit 0 is the least significant bit of the byte.
    return (flags >> bit) & 1;
}

QString IntervalFields(int k, const TIntervalValues &interval)
{
    // For k 1 with 0 h 5 min 30 s and count 12, this gives "1. Measurement interval : 00:05:30
    // 00012".
    return QString::number(k) + QStringLiteral(". Measurement interval : ") + TwoDigits(interval.Hours)
           + u':' + TwoDigits(interval.Minutes) + u':' + TwoDigits(interval.Seconds)
           + QStringLiteral("      ") + PadLeftZeros(5, QString::number(interval.Count));
}

} // namespace

QString Int64ToStrWidth(int width, std::int64_t value)
{
    return PadLeftSpaces(width, QString::number(value));
}

QString FloatToStrWidth(int width, int decimals, long double value, int decimalPointPref)
{
    // Padding comes before the separator swap, and the swap replaces one character with one, so
    // the width holds.
    return ApplyDecimalSeparator(PadLeftSpaces(width, FormatFloat(DecimalPattern(decimals), value)),
                                 decimalPointPref);
}

QString ApplyDecimalSeparator(const QString &text, int decimalPointPref)
{
    // Only the first occurrence is swapped: with preference 0, "12.50" becomes "12,50" and "1,5"
    // stays unchanged.
    const QChar from = decimalPointPref == 1 ? u',' : u'.';
    const QChar to = decimalPointPref == 1 ? u'.' : u',';
    QString result = text;
    const qsizetype pos = result.indexOf(from);
    if (pos >= 0)
        result[pos] = to;
    return result;
}

QString PadLeftZeros(int n, const QString &text)
{
    return text.rightJustified(n, u'0');
}

QString PadLeftSpaces(int n, const QString &text)
{
    return text.rightJustified(n, u' ');
}

QString PadRightSpaces(int n, const QString &text)
{
    return text.leftJustified(n, u' ');
}

QString IntToStr4(std::int64_t value)
{
    return Int64ToStrWidth(4, value);
}

QString IntToStr5(std::int64_t value)
{
    return Int64ToStrWidth(5, value);
}

QString FloatToStr7(int decimals, long double value)
{
    const int d = std::clamp(decimals, 0, MaxDecimals);
    // The width is the rounded value's integer digits (a minus sign included), plus the decimals,
    // plus one for the point. For 3.14159 with 2 decimals that is 1 + 2 + 1 = 4, giving "   3.14"
    // after padding to 7. For 42 with 0 decimals, the width is 3, so the inner text is " 42".
    const qsizetype integerDigits = FormatFloat(u"0", std::nearbyint(value)).size();
    const int width = static_cast<int>(integerDigits) + d + 1;
    return PadLeftSpaces(7, PadLeftSpaces(width, FormatFloat(DecimalPattern(d), value)));
}

QString Spaces(int n)
{
    // A negative n gives an empty text.
    return QString(std::max(n, 0), u' ');
}

QString ByteToHex(std::uint8_t b)
{
    // 10 gives "0A".
    return PadLeftZeros(2, QString::number(b, 16).toUpper());
}

long double DHMSToSeconds(long double days, long double hours, long double minutes, long double seconds)
{
    // For example, 1 day and 2 hours give 86400 + 7200 = 93600 seconds.
    return days * 86400 + hours * 3600 + minutes * 60 + seconds;
}

std::uint8_t ValidByteOrDefault(int value, std::uint8_t low, std::uint8_t high)
{
    // The comparison is done in int, so 300 or -1 falls back to low instead of wrapping.
    if (value >= low && value <= high)
        return static_cast<std::uint8_t>(value);
    return low;
}

QString DurationText(TDateTime from, TDateTime to, const TFormatSettings &settings)
{
    // The span is in days. The negated test also catches NaN, which fails every comparison.
    long double span = static_cast<long double>(to.value) - from.value;
    if (!(span > 0) || !std::isfinite(span))
        span = 0;
    // Split on whole milliseconds, so a span a hair short of a day reads as one
    // day and not as 0 days and 24 hours.
    const long double totalMsec = std::nearbyint(span * MSecsPerDay);
    // For a span of 2.125 days: totalMsec is 183600000, days is 2 and msec is 10800000 (3 h),
    // giving "  2:" followed by the time.
    const long double days = std::floor(totalMsec / MSecsPerDay);
    const long double msec = totalMsec - days * MSecsPerDay;
    // PadLeftSpaces does not cut, so 1000 days or more widens the day field beyond three
    // characters.
    const QString dayPart = days >= 1 ? PadLeftSpaces(3, FormatFloat(u"0", days)) + u':' : Spaces(4);
    return dayPart + FormatDateTime(u"tt", TDateTime(static_cast<double>(msec / MSecsPerDay)), settings);
}

QString StripDateTimeSeparators(const QString &text)
{
    QString result = text;
    // Each separator is removed at most twice, searching from the left, so "10:20:30" gives
    // "102030", while "1-2-3-4" gives "123-4".
    for (const QChar separator : {u'.', u':', u'/', u'_', u'-'}) {
        for (int i = 0; i < 2; ++i) {
            const qsizetype pos = result.indexOf(separator);
            if (pos < 0)
                break;
            result.remove(pos, 1);
        }
    }
    return result;
}

QString GpsOptionsText(std::uint8_t flags)
{
    // Each column is padded with trailing blanks to a fixed width. In the third column, bit 6 wins
    // over bit 5.
    QString text = BitSet(flags, 3) ? QStringLiteral("On        ") : QStringLiteral("Off       ");
    if (!BitSet(flags, 4))
        text += QStringLiteral("No       ");
    else if (BitSet(flags, 7))
        text += QStringLiteral("Once     ");
    else
        text += QStringLiteral("Yes      ");
    if (BitSet(flags, 6))
        text += QStringLiteral("Swap P & S     ");
    else if (BitSet(flags, 5))
        text += QStringLiteral("Stop GPS meas. ");
    else
        text += QStringLiteral("Continue as is");
    return text;
}

QString PrimarySensorText(std::uint8_t flags, TLoggerType type)
{
    // The tables are indexed by recorder type. Bit 3 chooses a special text, and bit 4 then
    // chooses between the two special tables.
    if (!BitSet(flags, 3))
        return Utf8ToQString(PrimarySensorNormal[type]);
    return Utf8ToQString(BitSet(flags, 4) ? SecondaryAsPrimary[type] : PrimarySensorOnly[type]);
}

long double SignedRawAboveZero(long double zero, long double raw)
{
    // The 0x8000 bit is toggled: raw 40000 becomes 7232, and raw 1000 becomes 33768. The zero
    // reading is then subtracted, and the result is kept at 0 or above.
    const long double toggled = raw >= 32768 ? std::nearbyint(raw - 32768) : std::nearbyint(raw + 32768);
    const long double result = toggled - zero;
    return result > 0 ? result : 0;
}

TDataFileFormatSettings BuildDataFileFormatSettings(const TDataFilePrefs &prefs)
{
    TDataFileFormatSettings result;
    // Each last branch covers every other value, including the default 0.
    result.DataDateSeparator = prefs.DateSeparatorPref == 1 ? u'/' : prefs.DateSeparatorPref == 2 ? u'-' : u'.';
    result.DataTimeSeparator = prefs.TimeSeparatorPref == 1 ? u'.' : u':';
    result.DataColumnSeparator = prefs.FieldSeparationPref == 1 ? u' ' : u'\t';
    // Only preference 0 joins date and time; any other value splits them into two columns.
    result.JoinedDateTime = prefs.SeparateDateTimePref == 0;

    const QChar s = result.DataDateSeparator;
    const QChar t = result.DataTimeSeparator;
    TFormatSettings &format = result.DataFileFormat;
    // The fields start from the defaults, so anything not set below keeps its default value. For
    // example, DateOrderPref 1 with "/" gives "mm/dd/yy".
    format = DefaultFormatSettings();
    format.DateSeparator = s;
    format.TimeSeparator = t;
    format.ShortDateFormat = prefs.DateOrderPref == 1 ? QStringLiteral("mm") + s + QStringLiteral("dd") + s + QStringLiteral("yy")
                                                      : QStringLiteral("dd") + s + QStringLiteral("mm") + s + QStringLiteral("yy");
    format.DecimalSeparator = prefs.DecimalPointPref == 1 ? u'.' : u',';
    format.LongTimeFormat = QStringLiteral("hh") + t + QStringLiteral("mm") + t + QStringLiteral("ss");
    return result;
}

QString SingleIntervalText(int k, const TIntervalValues &interval)
{
    // Lines end with CR alone, with no LF.
    return IntervalFields(k, interval) + u'\r';
}

QString MultiIntervalText(int k, const TIntervalValues &row, TLoggerType type)
{
    QString text = IntervalFields(k, row);
    // Only the TesselGPSNr type gets the extra column, with its secondary count padded to three
    // digits.
    if (type == TesselGPSNr)
        text += QStringLiteral("     ") + PadLeftZeros(3, QString::number(row.SecondaryCount));
    return text + u'\r';
}

QString IntervalSequenceText(std::span<const std::uint8_t> sequence)
{
    QString text;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        // For example, {2,5,1} gives "2-5-1", and an empty span gives "".
        if (i > 0)
            text += u'-';
        text += QString::number(sequence[i]);
    }
    return text;
}

std::uint32_t RoundCountToWholeMinutes(std::uint32_t intervalSeconds, std::uint32_t count)
{
    // The product is computed in 64 bits so that it cannot overflow. For 45 s and count 3, 135 %
    // 60 is not 0, but 4 gives 180 and is returned. An interval of 0 returns count unchanged.
    std::uint64_t n = count;
    while (n <= 65535 && (std::uint64_t(intervalSeconds) * n) % 60 != 0)
        ++n;
    return static_cast<std::uint32_t>(n);
}

// The same helpers on the program-wide settings.

QString FloatToStrWidth(int width, int decimals, long double value)
{
    // Core() is read on every call, so a changed preference takes effect at the next call.
    return FloatToStrWidth(width, decimals, value, Core().DataFilePrefs.DecimalPointPref);
}

QString ApplyDecimalSeparator(const QString &text)
{
    return ApplyDecimalSeparator(text, Core().DataFilePrefs.DecimalPointPref);
}

QString PrimarySensorText(std::uint8_t flags)
{
    return PrimarySensorText(flags, Core().CurrentLogger.GetLoggerType());
}

void BuildDataFileFormatSettings()
{
    CoreState &core = Core();
    // The settings are stored before the main window is told, so the window sees the new format.
    core.DataFormat = BuildDataFileFormatSettings(core.DataFilePrefs);
    MainWindow().SetDateTimeInOneColumn(core.DataFormat.JoinedDateTime);
}

} // namespace pelagon
