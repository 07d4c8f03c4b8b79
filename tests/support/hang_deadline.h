#pragma once

#include <chrono>

namespace pelagon::test {

// The deadline of every wait of a test for what comes by itself (another
// thread's or process's step, the program's answer, a child's start): it
// only ends a hang, and the test then fails naming what it waited for. A
// busy machine makes such waits long, never wrong; what a wait's length
// would say of a fault is checked by looking at the fault itself.
// Measured with every suite's processes run sixteen at a time on four
// cores that each also ran a busy loop (load average about 30, other
// builds beside): the longest of these waits that ended took 12.8 s (a
// holding copy's start and first word), the next 10.9 s (a copy's exit)
// and 6.1 s (a connect's second attempt). Where each of those four cores
// also ran two busy loops in sessions of their own, the sixteen processes
// together got two thirds of a core, and the longest case took 220-266 s
// where it takes 21 s alone; no wait came near this deadline in three such
// runs.
inline constexpr std::chrono::seconds HangDeadline{180};
inline constexpr int HangDeadlineMs = static_cast<int>(std::chrono::milliseconds(HangDeadline).count());

} // namespace pelagon::test
