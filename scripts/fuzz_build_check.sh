#!/usr/bin/env bash
# Configures and builds every libFuzzer target with clang, and runs none, so
# that a target that no longer builds shows up at once. scripts/fuzz.sh runs
# them after this. Usage: scripts/fuzz_build_check.sh [jobs] [build-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs="${1:-$(nproc)}"
build="${2:-build/fuzz}"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# PELAGON_FUZZ adds libFuzzer's coverage to every object.
flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DPELAGON_TESTS=OFF -DPELAGON_FUZZ=ON "${launcher[@]}"
targets=()
for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
cmake --build "$build" -j"$jobs" --target "${targets[@]}"
