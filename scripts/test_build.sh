#!/usr/bin/env bash
# Configures the sanitizer test build (scripts/test.sh, scripts/soak.sh) in
# build/test. clang, since it compiles this code in about half gcc's time, and
# with the libFuzzer targets, which then cost only their own file and a link
# each: a target that stopped building fails the tests' build.
# The benchmarks are built too, so that a change to an interface they use
# fails the tests' build rather than only a later scripts/bench.sh.
# Line tables only: sanitizer reports keep file and line, and the build
# stays well inside CI's time on two cores.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DPELAGON_SANITIZE=ON \
  -DPELAGON_TESTS=ON -DCMAKE_CXX_COMPILER=clang++ -DPELAGON_FUZZ=ON -DPELAGON_BENCH=ON "$@"
