#include "conversion/derived/tsd_file.h"

#include "conversion/derived/derived_file_io.h"
#include "core/state/core_state.h"

#include <cmath>

namespace pelagon {

namespace {

constexpr long double SixSeconds = 6.0L / SecsPerDay;
// The number of backward steps the search for the grid start may take.
constexpr int SearchSteps = 101;
// A row dated centuries after the one before would otherwise fill the disk
// with empty cells.
constexpr long long MaxEmptyCells = 10'000'000;

// Minutes since the calendar's origin, to the nearest minute.
long long WholeMinutes(long double days)
{
    return std::llroundl(days * MinsPerDay);
}

long long FloorDiv(long long a, long long b)
{
    const long long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int MinuteOf(long double days)
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
    DecodeTime(TDateTime(static_cast<double>(days)), hour, minute, second, msec);
    return minute;
}

// Grid times and row times are compared to 10^-8 days, so the sums of the
// step do not drift past a row.
long long Compared(long double days)
{
    return std::llroundl(days * 1e8L);
}

struct TTsdRow {
    QByteArray Number;
    long double Time = 0;
};

// The record number, then the date (8 characters) and, one character on, the
// time, of which only "hh:mm" counts.
std::optional<TTsdRow> ReadTsdRow(const QByteArray &line, const TDatFields &fields)
{
    const qsizetype separator = line.indexOf(fields.Separator);
    if (separator < 0 || line.size() < separator + 1 + 8 + 1 + 5)
        return std::nullopt;
    const QByteArrayView row(line);
    const auto date = ReadDatDate(DatField(row.sliced(separator + 1, 8)), fields);
    const auto clock = ReadDatTime(DatField(row.sliced(separator + 1 + 9, 5)), fields);
    if (!date || !clock)
        return std::nullopt;
    return TTsdRow{line.left(separator), static_cast<long double>(date->value) + clock->value};
}

} // namespace

TTsdSettings TsdSettingsFromCore()
{
    const CoreState &core = Core();
    return {core.TsdIncludeEmptyCells, core.TsdSampleInterval};
}

int TsdStepMinutes(std::uint8_t sampleInterval)
{
    switch (sampleInterval) {
    case 1:
        return 10;
    case 2:
        return 5;
    case 3:
        return 1;
    default:
        return 60;
    }
}

TDerivedFileResult MakeTsdFile(const QByteArray &dat, const QString &fileName, const TTsdSettings &settings,
                               const TDatRowFormat &format, const QString &missingValueText)
{
    TDerivedFileResult result;
    const QList<QByteArray> lines = DatLines(dat);
    QByteArray &out = result.Output;

    qsizetype k = 0;
    for (; k < lines.size() && lines[k].contains('#'); ++k)
        out += lines[k] + "\r\n";

    const int stepMinutes = TsdStepMinutes(settings.SampleInterval);
    const long double step = static_cast<long double>(stepMinutes) / MinsPerDay;
    const char dateTimeGap = format.SeparateDateTime ? format.Separator : ' ';
    const QByteArray missing = missingValueText.toLatin1();
    const TDatFields fields = DatFieldsOf(format);

    bool first = true;
    long long emptyCells = 0;
    long long previousSlot = 0;
    long double grid = 0;
    for (; k < lines.size(); ++k) {
        const QByteArray &line = lines[k];
        if (line.trimmed().isEmpty())
            continue;
        const auto row = ReadTsdRow(line, fields);
        if (!row) {
            result.Error = DatLineError(fileName, k + 1, "the date and time do not read");
            result.Output.clear();
            return result;
        }
        const long long minutes = WholeMinutes(row->Time);
        const long long minuteOfHour = minutes - FloorDiv(minutes, 60) * 60;
        // The slot, not the bare minute or hour, tells a repeat: hourly rows on
        // a minute grid, or daily rows on the hour grid, share the minute but
        // not the slot.
        const long long slot = FloorDiv(minutes, stepMinutes);
        const bool gridMinute = minuteOfHour % stepMinutes == 0;
        const bool onGrid = gridMinute && (first || slot != previousSlot);

        if (first) {
            if (onGrid) {
                out += line + "\r\n";
                grid = row->Time + step;
            } else {
                long double t = row->Time;
                int minute = static_cast<int>(minuteOfHour);
                for (int n = 0; n < SearchSteps; ++n) {
                    const bool held = minute % stepMinutes == 0;
                    t -= SixSeconds;
                    minute = MinuteOf(t);
                    if (held)
                        break;
                }
                grid = t + step;
            }
        } else {
            // Without empty cells a long gap is crossed in one jump, up to the
            // last few steps.
            const long double behind = (row->Time - grid) / step;
            if (!settings.IncludeEmptyCells && behind > 2)
                grid += floorl(behind - 1) * step;
            while (Compared(grid) < Compared(row->Time)) {
                if (settings.IncludeEmptyCells) {
                    if (++emptyCells > MaxEmptyCells) {
                        result.Error = DatLineError(fileName, k + 1, "too many empty cells before the row");
                        result.Output.clear();
                        return result;
                    }
                    const TDateTime when(static_cast<double>(grid));
                    out += row->Number + format.Separator + FormatDateTime(u"ddddd", when, format.Format).toLatin1() +
                           dateTimeGap + FormatDateTime(u"tt", when, format.Format).toLatin1() + format.Separator +
                           missing + "\r\n";
                }
                grid += step;
            }
            if (onGrid) {
                out += line + "\r\n";
                grid += step;
            }
        }
        previousSlot = slot;
        first = false;
    }
    result.Ok = true;
    return result;
}

TDerivedFileResult ConvertDatToTsd(const QString &name)
{
    return ConvertDerivedFile(name, QStringLiteral(".TSD"), QStringLiteral("Terminating DAT->TSD conversion!"),
                              [](const QByteArray &dat, const QString &shownName, const TDatRowFormat &format) {
                                  return MakeTsdFile(dat, shownName, TsdSettingsFromCore(), format,
                                                     Core().MissingValueText);
                              });
}

} // namespace pelagon
