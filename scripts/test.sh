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
# than compute, so several run per core. A test process that hangs is
# ended after 600 s (the suites' own processes end themselves just before,
# naming the test that runs, tests/CMakeLists.txt): the longest (a shard of
# shell_tests) took 111 s with eight on two cores beside busy ones, and
# 200-250 s with sixteen on four cores that each also ran a busy loop.
ctest --output-on-failure -j"$(($(nproc) * 4))" --timeout 600 "$@"
