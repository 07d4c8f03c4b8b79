#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# Line tables only: sanitizer reports keep file and line, and the build
# stays well inside CI's time on two cores.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DPELAGON_SANITIZE=ON \
  -DPELAGON_TESTS=ON
cmake --build build/test -j"$(nproc)"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build/test
# Most test processes wait on a pseudo-terminal, a timer or a thread rather
# than compute, so several run per core.
ctest --output-on-failure -j"$(($(nproc) * 4))" "$@"
