#pragma once

#include "platform/date_time.h"
#include "platform/format_settings.h"

#include <QString>

#include <array>
#include <functional>

namespace pelagon {

// One measurement interval and how many measurements it takes.
struct TIntervalCount {
    int Hours = 0;
    int Minutes = 0;
    int Seconds = 0;
    int Count = 0;
};

// The summary boxes shown before a sequence starts or a reconversion runs:
// the planned start and its intervals. The texts are built here, lines
// separated by CR; the dates and times use the program's short date and long
// time formats.
QString StartTimeMessageText(const QString &line1, const QString &line2, TDateTime start,
                             const TFormatSettings &settings = DefaultFormatSettings());
QString StartTimeIntervalMessageText(const QString &line1, const QString &line2, int hours, int minutes, int seconds,
                                     TDateTime start, const TFormatSettings &settings = DefaultFormatSettings());
QString StartTimeTwoIntervalsMessageText(const QString &line1, const QString &line2, TDateTime start,
                                         const TIntervalCount &first, const TIntervalCount &second,
                                         const TFormatSettings &settings = DefaultFormatSettings());
// rows: the seven rows of the interval table as the interval-text helper
// writes them, each ending with its own CR; sequence: the interval sequence text.
QString StartTimeMultiIntervalMessageText(const QString &line1, const QString &line2, TDateTime start,
                                          const std::array<QString, 7> &rows, const QString &sequence,
                                          const TFormatSettings &settings = DefaultFormatSettings());

// The summary boxes: information boxes brought to the foreground.

void ShowStartTimeMessage(const QString &caption, const QString &line1, const QString &line2, TDateTime start);
void ShowStartTimeIntervalMessage(const QString &caption, const QString &line1, const QString &line2, int hours,
                                  int minutes, int seconds, TDateTime start);
void ShowStartTimeTwoIntervalsMessage(const QString &caption, const QString &line1, const QString &line2,
                                      TDateTime start, const TIntervalCount &first, const TIntervalCount &second);
void ShowStartTimeMultiIntervalMessage(const QString &caption, const QString &line1, const QString &line2,
                                       TDateTime start, const std::array<QString, 7> &rows, const QString &sequence);

} // namespace pelagon
