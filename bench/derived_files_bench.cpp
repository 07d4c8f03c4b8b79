/*
 * Times building the derived TSD and ROC outputs from an in-memory data file of rows one minute
 * apart. MinuteRows builds that input once per benchmark, outside the timed loop. DefaultFormat
 * supplies the row format from default preferences, which both makers take. Throughput is counted
 * in input rows.
 */
#include "conversion/derived/roc_file.h"
#include "conversion/derived/tsd_file.h"
#include "core/util/text_format.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

namespace {

// A .DAT of rows one minute apart with two channels, as the conversion
// writes it with the default format.
QByteArray MinuteRows(int rows)
{
    // Two channel header lines come ahead of the rows.
    QByteArray dat = "#9\tChannel 1:\tTemperature(C)\tTemp(C)\t3\t1\r\n#10\tChannel 2:\tDepth(m)\tDepth(m)\t2\t2\r\n";
    const pelagon::TFormatSettings format =
        pelagon::BuildDataFileFormatSettings(pelagon::TDataFilePrefs{}).DataFileFormat;
    const pelagon::TDateTime start = pelagon::EncodeDateTime(2024, 2, 1, 0, 0, 0, 0);
    for (int n = 0; n < rows; ++n) {
        // n / 1440 of a day is n minutes, so row 1440 falls one day after the start.
        const pelagon::TDateTime when(start.value + n / 1440.0);
        // Temperature cycles 10.00 to 10.99 every 100 rows and depth 5.0 to 5.6 every 7 rows, both
        // with ',' as the decimal point. For example, n = 57 gives "10,570" and "5,10".
        dat += QByteArray::number(n + 1) + '\t' + pelagon::FormatDateTime(u"ddddd tt", when, format).toLatin1() +
               '\t' + QByteArray::number(10 + (n % 100) / 100.0, 'f', 3).replace('.', ',') + '\t' +
               QByteArray::number(5 + (n % 7) / 10.0, 'f', 2).replace('.', ',') + "\r\n";
    }
    return dat;
}

pelagon::TDatRowFormat DefaultFormat()
{
    pelagon::TDatRowFormat format;
    format.Format = pelagon::BuildDataFileFormatSettings(pelagon::TDataFilePrefs{}).DataFileFormat;
    return format;
}

} // namespace

// A day's minute rows onto the 10-minute grid, per row in items processed.
static void BM_MakeTsdFile(benchmark::State &state)
{
    const QByteArray dat = MinuteRows(static_cast<int>(state.range(0)));
    const pelagon::TDatRowFormat format = DefaultFormat();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            pelagon::MakeTsdFile(dat, QStringLiteral("B.DAT"), {true, 1}, format, QStringLiteral("____")).Output.size());
    // Items are the input rows; Arg(100000) is about 69 days of minute rows.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MakeTsdFile)->Arg(100000);

static void BM_MakeRocFile(benchmark::State &state)
{
    const QByteArray dat = MinuteRows(static_cast<int>(state.range(0)));
    const pelagon::TDatRowFormat format = DefaultFormat();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            pelagon::MakeRocFile(dat, QStringLiteral("B.DAT"), {}, {}, format, QStringLiteral("____")).Output.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MakeRocFile)->Arg(100000);
