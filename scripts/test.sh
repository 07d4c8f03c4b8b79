#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan (and the
# libFuzzer targets, which it builds but does not run) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/test_build.sh
cmake --build build/test -j"$(nproc)"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build/test
# Most test processes wait on a pseudo-terminal, a timer or a thread rather
# than compute, so several run per core. Every test carries ctest's
# time-out (tests/CMakeLists.txt), an hour only a failed watch reaches: a
# suite's main ends a process that hangs, naming the test (nothing of it nor
# of a program it started worked or waited to run for 240 s, or the test took
# 240 s of processor time), with every program it started, and lets one that
# is only slow on a busy machine run on.
ctest --output-on-failure -j"$(($(nproc) * 4))" "$@"
