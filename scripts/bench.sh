#!/usr/bin/env bash
# Builds Release and runs the benchmarks; extra arguments go to the benchmark program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELAGON_TESTS=OFF -DPELAGON_BENCH=ON
cmake --build build/bench -j"$(nproc)" --target pelagon_bench
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
exec build/bench/bench/pelagon_bench "$@"
