// Reading a converted data file into a table for the chart window, at
// 155,000 rows (about 9.4 MB) times 1, 4 and 16 (about 150 MB), with and
// without the header's row count; and the floor to hold it against: a bare
// loop that reads the same file with from_chars into arrays of the file's
// row count, obtained as the table obtains its columns (and its read buffer
// as the line reader does). Reported in MB/s of the file. The FirstRead
// cases time the first read of a fresh process, as the program's window
// reads a file, from 37 MB up and with and without the row count.
#include "bench_app.h"
#include "core/results/data_table.h"
#include "platform/large_arrays.h"
#include "shell/data_files/view_data_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace pelagon;

constexpr int Series = 5;
constexpr int RowsPerSize = 155'000;

struct TBenchFile {
    QString Name;
    qint64 Bytes = 0;
    int Rows = 0;
};

// The recording's day: from 1 January 2026 on, a row a second, so that the
// dates only ever rise, across month and year ends alike.
struct TBenchDate {
    int Year = 2026;
    int Month = 1;
    int Day = 1;

    void NextDay()
    {
        static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
        const int inMonth = Days[Month - 1] + (Month == 2 && leap ? 1 : 0);
        if (++Day <= inMonth)
            return;
        Day = 1;
        if (++Month <= 12)
            return;
        Month = 1;
        ++Year;
    }
};

// The file of factor times the rows, made once; withCount gives it the
// "#D" line a conversion writes.
const TBenchFile &DataFile(int factor, bool withCount)
{
    static QTemporaryDir dir;
    static std::map<std::pair<int, bool>, TBenchFile> files;
    TBenchFile &file = files[{factor, withCount}];
    if (!file.Name.isEmpty())
        return file;
    file.Rows = RowsPerSize * factor;
    file.Name = dir.filePath(QStringLiteral("1T%1%2.DAT").arg(factor, 3, 10, QLatin1Char('0')).arg(withCount ? 1 : 0));
    QFile out(file.Name);
    if (!out.open(QIODevice::WriteOnly))
        return file;
    std::string text = "#0\tDate-time:\t01.01.26 00:00:00\r\n#1\tRecorder:\t1T0001\r\n#2\tDate & Time:\t1\r\n"
                       "#5\tField separation:\t0\r\n#6\tDecimal point:\t1\r\n#7\tDate def.:\t0\t0\r\n"
                       "#8\tTime def.:\t0\r\n";
    if (withCount)
        text += "#D\tData:\t" + std::to_string(file.Rows) + "\r\n";
    for (int s = 0; s < Series; ++s)
        text += "##\tSeries\t" + std::to_string(s) + "\tS\tclRed\t0\tS\t3\r\n";
    char line[160];
    TBenchDate date;
    for (int row = 0; row < file.Rows; ++row) {
        const int sec = row % 60, min = row / 60 % 60, hour = row / 3600 % 24;
        if (row > 0 && row % 86400 == 0)
            date.NextDay();
        std::snprintf(line, sizeof line, "%d\t%02d.%02d.%02d %02d:%02d:%02d\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\r\n",
                      row + 1, date.Day, date.Month, date.Year % 100, hour, min, sec, 12.345 + row % 100 * 0.01, 2.5,
                      -1.25, 100.125, 0.001 * (row % 1000));
        text += line;
        if (text.size() > 32 << 20) {
            out.write(text.data(), static_cast<qint64>(text.size()));
            text.clear();
        }
    }
    out.write(text.data(), static_cast<qint64>(text.size()));
    // On disk before any read is timed, so that no read shares the machine
    // with the writing back of the file it reads.
    out.flush();
    ::fsync(out.handle());
    out.close();
    file.Bytes = QFile(file.Name).size();
    return file;
}

void ReportBytes(benchmark::State &state, qint64 bytes)
{
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

void ReadForView(benchmark::State &state, bool withCount)
{
    const TBenchFile &file = DataFile(static_cast<int>(state.range(0)), withCount);
    TDataFileViewContext context;
    context.Prefs.DecimalPointPref = 1;
    // One read untimed first, as the floor does: the first large arrays a
    // process takes cost the system more, whichever benchmark runs first.
    {
        TDataFileReading format;
        benchmark::DoNotOptimize(ReadDataFileForView(file.Name, 1, format, context).get());
    }
    for (auto _ : state) {
        TDataFileReading format;
        auto table = ReadDataFileForView(file.Name, 1, format, context);
        benchmark::DoNotOptimize(table.get());
        if (!table || table->RowCount() != file.Rows) {
            state.SkipWithError("the file was not read whole");
            break;
        }
        // The recording runs forward a second a row, as the chart expects.
        state.PauseTiming();
        const auto times = table->GetTimes();
        const double span = (times.back().value - times.front().value) * 86400;
        const bool rising = std::ranges::is_sorted(times, {}, &TDateTime::value);
        if (!rising || std::abs(span - (file.Rows - 1)) > 0.5)
            state.SkipWithError("the recording does not run forward a second a row");
        state.ResumeTiming();
    }
    ReportBytes(state, file.Bytes);
}

void BM_ReadDataFile(benchmark::State &state)
{
    ReadForView(state, false);
}
BENCHMARK(BM_ReadDataFile)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadDataFileWithRowCount(benchmark::State &state)
{
    ReadForView(state, true);
}
BENCHMARK(BM_ReadDataFileWithRowCount)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the same bytes read in blocks of 1 MiB, split into lines and
// fields, the record number, date, time and values read with from_chars
// and appended to arrays with room for the file's row count, known up
// front. The room is taken as the table takes it (reserved, on huge pages,
// never cleared first): zeroing the arrays ahead would make the floor pay
// for a first touch of every page that the table does not pay.
struct TBareTable {
    TLargeArray<std::uint32_t> Numbers;
    TLargeArray<double> Times;
    std::vector<TLargeArray<double>> Values;
};

int TwoDigits(const char *at)
{
    return (at[0] - '0') * 10 + (at[1] - '0');
}

// Days since 30 December 1899 of a date of this century.
double DayNumber(int year, int month, int day)
{
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 693899;
}

bool BareRow(const char *begin, const char *end, TBareTable &table)
{
    std::uint32_t number = 0;
    auto [at, error] = std::from_chars(begin, end, number);
    if (error != std::errc() || at == end || *at != '\t' || end - at < 19)
        return false;
    ++at;
    const int day = TwoDigits(at), month = TwoDigits(at + 3), year = 2000 + TwoDigits(at + 6);
    const int hour = TwoDigits(at + 9), minute = TwoDigits(at + 12), second = TwoDigits(at + 15);
    at += 17;
    table.Numbers.push_back(number);
    table.Times.push_back(DayNumber(year, month, day) + (hour * 3600 + minute * 60 + second) / 86400.0);
    for (TLargeArray<double> &column : table.Values) {
        if (at == end || *at != '\t')
            return false;
        ++at;
        double value = 0;
        const auto parsed = std::from_chars(at, end, value);
        if (parsed.ec != std::errc())
            return false;
        column.push_back(value);
        at = parsed.ptr;
    }
    return true;
}

// The floor's read of a file of rows rows; false when it was not read whole.
bool BareRead(const QString &name, int rowCount)
{
    TBareTable table;
    const auto rows = static_cast<std::size_t>(rowCount);
    ReserveLargeArray(table.Numbers, rows);
    ReserveLargeArray(table.Times, rows);
    table.Values.resize(Series);
    for (TLargeArray<double> &column : table.Values)
        ReserveLargeArray(column, rows);
    QFile in(name);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The block the program's line reader reads into, taken the same way.
    TLargeBuffer buffer(LargeBlockBytes);
    std::size_t kept = 0;
    std::size_t row = 0;
    bool ok = true;
    for (;;) {
        const qint64 read = in.read(buffer.data() + kept, static_cast<qint64>(buffer.size() - kept));
        if (read <= 0)
            break;
        const char *at = buffer.data();
        const char *end = at + kept + read;
        while (const char *lineEnd = static_cast<const char *>(std::memchr(at, '\n', end - at))) {
            const char *last = lineEnd > at && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
            if (*at != '#') {
                ok = ok && row < rows && BareRow(at, last, table);
                ++row;
            }
            at = lineEnd + 1;
        }
        kept = static_cast<std::size_t>(end - at);
        std::memmove(buffer.data(), at, kept);
    }
    benchmark::DoNotOptimize(table.Values.back().data());
    return ok && row == rows;
}

void BM_ReadDataFileBareLoop(benchmark::State &state)
{
    const TBenchFile &file = DataFile(static_cast<int>(state.range(0)), false);
    // Untimed first, as the program's read is: see ReadForView.
    bool ok = BareRead(file.Name, file.Rows);
    for (auto _ : state)
        ok = BareRead(file.Name, file.Rows) && ok;
    if (!ok)
        state.SkipWithError("the bare loop did not read the file whole");
    ReportBytes(state, file.Bytes);
}
BENCHMARK(BM_ReadDataFileBareLoop)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first read of a file in a fresh process, as the program's window
// reads it: each timed read runs in a child process of its own (this
// program started again with FirstReadVariable set), which reads the file
// once and reports the processor time and page faults of that read alone,
// without the process's start. Timed as the child's processor time (user
// and system); faults per read and the elapsed time are counters.
struct TFirstRead {
    double CpuSeconds = 0;
    double WallSeconds = 0;
    long Faults = 0;
    bool Ok = false;
};

double CpuSeconds(const rusage &usage)
{
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

TFirstRead FirstReadInChild(const char *kind, const TBenchFile &file)
{
    TFirstRead result;
    // Made before the child starts: nothing but the start runs between.
    const std::string variable = std::string(bench::FirstReadVariable) + "=" + kind + " " +
        std::to_string(file.Rows) + " " + file.Name.toStdString();
    std::vector<char *> environment;
    for (char **e = environ; *e != nullptr; ++e)
        environment.push_back(*e);
    environment.push_back(const_cast<char *>(variable.c_str()));
    environment.push_back(nullptr);
    char name[] = "pelagon_bench";
    char *arguments[] = {name, nullptr};
    int out[2];
    if (pipe(out) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char chunk[256];
    for (ssize_t n; spawned == 0 && (n = read(out[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return result;
    int ok = 0;
    result.Ok = std::sscanf(text.c_str(), "%lf %lf %ld %d", &result.CpuSeconds, &result.WallSeconds, &result.Faults,
                            &ok) == 4 &&
        ok == 1;
    return result;
}

// range(0): the file's size in 155,000 rows; range(1): 1 with the "#D" row
// count a conversion writes.
void FirstRead(benchmark::State &state, const char *kind)
{
    const TBenchFile &file = DataFile(static_cast<int>(state.range(0)), state.range(1) == 1);
    double faults = 0;
    double wall = 0;
    for (auto _ : state) {
        const TFirstRead read = FirstReadInChild(kind, file);
        if (!read.Ok) {
            state.SkipWithError("the child did not read the file whole");
            break;
        }
        state.SetIterationTime(read.CpuSeconds);
        faults += static_cast<double>(read.Faults);
        wall += read.WallSeconds;
    }
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["faults"] = faults / n;
    state.counters["wall_ms"] = wall * 1e3 / n;
    ReportBytes(state, file.Bytes);
}

void BM_FirstReadDataFile(benchmark::State &state)
{
    FirstRead(state, "program");
}
BENCHMARK(BM_FirstReadDataFile)
    ->Args({4, 0})
    ->Args({4, 1})
    ->Args({16, 0})
    ->Args({16, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_FirstReadDataFileBareLoop(benchmark::State &state)
{
    FirstRead(state, "floor");
}
BENCHMARK(BM_FirstReadDataFileBareLoop)
    ->Args({4, 0})
    ->Args({16, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

// In the child: "program|floor <rows> <file>" read once; the figures go to
// standard output.
int pelagon::bench::FirstReadChild(const char *order)
{
    char kind[16] = {};
    int rows = 0;
    char path[4096] = {};
    if (std::sscanf(order, "%15s %d %4095[^\n]", kind, &rows, path) != 3)
        return 2;
    const QString name = QString::fromLocal8Bit(path);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    if (std::strcmp(kind, "floor") == 0) {
        ok = BareRead(name, rows);
    } else {
        TDataFileViewContext context;
        context.Prefs.DecimalPointPref = 1;
        TDataFileReading format;
        const auto table = ReadDataFileForView(name, 1, format, context);
        ok = table && table->RowCount() == rows;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::printf("%.9f %.9f %ld %d\n", CpuSeconds(after) - CpuSeconds(before), wall,
                after.ru_minflt + after.ru_majflt - before.ru_minflt - before.ru_majflt, ok ? 1 : 0);
    return ok ? 0 : 1;
}
