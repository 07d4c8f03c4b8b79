/*
 * Builds the texts of the start-time summary boxes and shows them as information boxes. Each text
 * opens with the caller's two lines, a rule, and the start date and time formatted with the given
 * settings. The interval variants then append one interval, two numbered intervals, or the
 * caller's seven preformatted table rows followed by the sequence text. The Show functions build
 * their text with the default format settings and pass it to ShowKelvaraMessage with OK, the
 * information icon and set-foreground. They discard the answer and block as that function does
 * when called from a worker thread.
 */
#include "core/services/start_time_boxes.h"

#include "core/services/message_box.h"

#include <mutex>
#include <utility>

namespace pelagon {

namespace {

// Lines are separated by CR alone, not CR LF.
const QString CR = QStringLiteral("\r");
const QString Rule = QStringLiteral("------------------------");

QString TwoDigits(int value)
{
    // The minimum width is two, filled with '0': 5 gives "05", and 123 keeps all three digits.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString HoursMinutesSeconds(int hours, int minutes, int seconds)
{
    // For example, 1, 5, 0 gives "01:05:00".
    return TwoDigits(hours) + u':' + TwoDigits(minutes) + u':' + TwoDigits(seconds);
}

QString IntervalLine(int number, const TIntervalCount &interval)
{
    // For example, number 2 with interval 0:10:0 and count 30 gives "2. Meas. interval: 00:10:00
    // Numb.: 30". There are two spaces before "Numb.".
    return QString::number(number) + QStringLiteral(". Meas. interval: ") +
           HoursMinutesSeconds(interval.Hours, interval.Minutes, interval.Seconds) + QStringLiteral("  Numb.: ") +
           QString::number(interval.Count);
}

void Show(const QString &text, const QString &caption)
{
    // The returned button is dropped. An OK-only box has nothing to decide.
    ShowKelvaraMessage(text, caption, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

} // namespace

QString StartTimeMessageText(const QString &line1, const QString &line2, TDateTime start,
                             const TFormatSettings &settings)
{
    // The date uses "ddddd" and the time uses "tt". Nothing follows the time, so the variants
    // append CR before their own lines.
    return line1 + CR + line2 + CR + Rule + CR + QStringLiteral("Start date: ") +
           FormatDateTime(u"ddddd", start, settings) + CR + QStringLiteral("Start time: ") +
           FormatDateTime(u"tt", start, settings);
}

QString StartTimeIntervalMessageText(const QString &line1, const QString &line2, int hours, int minutes, int seconds,
                                     TDateTime start, const TFormatSettings &settings)
{
    return StartTimeMessageText(line1, line2, start, settings) + CR + QStringLiteral("Meas. interval: ") +
           HoursMinutesSeconds(hours, minutes, seconds);
}

QString StartTimeTwoIntervalsMessageText(const QString &line1, const QString &line2, TDateTime start,
                                         const TIntervalCount &first, const TIntervalCount &second,
                                         const TFormatSettings &settings)
{
    return StartTimeMessageText(line1, line2, start, settings) + CR + IntervalLine(1, first) + CR +
           IntervalLine(2, second);
}

QString StartTimeMultiIntervalMessageText(const QString &line1, const QString &line2, TDateTime start,
                                          const std::array<QString, 7> &rows, const QString &sequence,
                                          const TFormatSettings &settings)
{
    // This layout indents the date lines by two spaces and adds a table header ending in CR. The
    // shared opening is not reused here.
    QString text = line1 + CR + line2 + CR + Rule + CR + QStringLiteral("  Start date: ") +
                   FormatDateTime(u"ddddd", start, settings) + CR + QStringLiteral("  Start time: ") +
                   FormatDateTime(u"tt", start, settings) + CR +
                   QStringLiteral("  Recorder settings    : [hh:mm:ss] x  number") + CR +
                   QStringLiteral("---------------------------------------------") + CR;
    // No separator is added between rows, so each row must carry its own trailing CR. Otherwise
    // rows and the sequence line run together.
    for (const QString &row : rows)
        text += row;
    // The sequence line follows the last row directly and ends without CR.
    return text + QStringLiteral("  Measurement interval sequence: ") + sequence;
}

void ShowStartTimeMessage(const QString &caption, const QString &line1, const QString &line2, TDateTime start)
{
    // No settings argument is passed, so the header's DefaultFormatSettings() formats the date and
    // time.
    Show(StartTimeMessageText(line1, line2, start), caption);
}

void ShowStartTimeIntervalMessage(const QString &caption, const QString &line1, const QString &line2, int hours,
                                  int minutes, int seconds, TDateTime start)
{
    Show(StartTimeIntervalMessageText(line1, line2, hours, minutes, seconds, start), caption);
}

void ShowStartTimeTwoIntervalsMessage(const QString &caption, const QString &line1, const QString &line2,
                                      TDateTime start, const TIntervalCount &first, const TIntervalCount &second)
{
    Show(StartTimeTwoIntervalsMessageText(line1, line2, start, first, second), caption);
}

void ShowStartTimeMultiIntervalMessage(const QString &caption, const QString &line1, const QString &line2,
                                       TDateTime start, const std::array<QString, 7> &rows, const QString &sequence)
{
    Show(StartTimeMultiIntervalMessageText(line1, line2, start, rows, sequence), caption);
}

} // namespace pelagon
