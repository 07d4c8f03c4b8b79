#pragma once

#include <QApplication>

#include <functional>

namespace pelagon::bench {

// The one application every benchmark that needs Qt shares (two would
// clash): drawn offscreen unless QT_QPA_PLATFORM says otherwise, made on
// first use and ended when the benchmarks have run, before main returns.
QApplication &BenchApplication();

// Runs release when the benchmarks have run, before the application goes:
// a widget kept across benchmarks must not outlive it.
void BeforeApplicationEnds(std::function<void()> release);

// Runs what was kept and ends the application; the program's main calls it
// when the benchmarks have run.
void EndApplication();

// A benchmark that measures a first read in a fresh process starts this
// program again with FirstReadVariable set; main then runs only that read
// (FirstReadChild, in data_file_read_bench.cpp) and returns its status.
inline constexpr const char *FirstReadVariable = "PELAGON_BENCH_FIRST_READ";
int FirstReadChild(const char *order);

} // namespace pelagon::bench
