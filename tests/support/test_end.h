#pragma once

// The one end of a test program that the harness ends (tests/support/
// test_main.cpp defines it): whatever ends it, every program the process
// started is ended before the process, so that none holds ctest's output
// open past the line that names why.
namespace pelagon::test {

// Writes line (whole, with its newline) to the errors, ends every program
// the process started that still runs, and ends the process with status 1.
// Another thread's end that came first is waited for instead. Only calls a
// signal handler may make.
[[noreturn]] void EndTestProgram(const char *line);

} // namespace pelagon::test
