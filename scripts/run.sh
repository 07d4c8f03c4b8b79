#!/usr/bin/env bash
# Installs what is missing, builds the program (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELAGON_TESTS=OFF
cmake --build build/release -j"$(nproc)" --target pelagon recorder-sim
exec build/release/pelagon "$@"
