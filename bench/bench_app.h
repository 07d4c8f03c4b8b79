#pragma once

#include <QApplication>

#include <functional>

namespace pelagon::bench {

// The one application every benchmark that needs Qt shares (two would
// clash): drawn offscreen unless QT_QPA_PLATFORM says otherwise, made on
// first use and ended when the program ends.
QApplication &BenchApplication();

// Runs release when the program ends, before the application goes: a widget
// kept across benchmarks must not outlive it.
void BeforeApplicationEnds(std::function<void()> release);

} // namespace pelagon::bench
