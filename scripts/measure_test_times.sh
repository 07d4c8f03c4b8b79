#!/usr/bin/env bash
# Measures how long each test of the sharded suites takes and writes the
# tables that split them between their ctest processes
# (tests/shard_times/<suite>.txt, tests/support/shard_plan.h). Run it after
# tests were added or changed much: each suite runs whole, in one process, a
# few suites at a time.
# A test's weight in the table is what it would take where its process got a
# tenth of a core: its real time and nine times its processor time (the test
# main writes both, support/test_main.cpp). On a busy machine the processor
# time is what stretches; the real time alone balanced shards that then took
# four to nine times one another there. Processor time does not depend on
# what else the machine does, so the tables come out alike wherever they are
# measured.
# Usage: scripts/measure_test_times.sh [build folder (default build/test)] [suites at a time (default: cores / 2)]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/test}"
jobs="${2:-$(($(nproc) / 2 > 0 ? $(nproc) / 2 : 1))}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:use_tls=0"
out="$(mktemp -d)"
echo "measuring in $out, $jobs suites at a time"

suites=()
for program in "$build"/tests/*_tests; do
  name="$(basename "$program")"
  # The acceptance suite runs a process per case, not in shards.
  [ "$name" = acceptance_tests ] || suites+=("$name")
done

printf '%s\n' "${suites[@]}" | xargs -P "$jobs" -I{} sh -c \
  'PELAGON_TEST_CPU_TIMES="$1/{}.times" "$0/tests/{}" --gtest_brief=1 >"$1/{}.log" 2>&1 || echo "{}: failed, see $1/{}.log"' \
  "$build" "$out"

mkdir -p tests/shard_times
for name in "${suites[@]}"; do
  python3 - "$out/$name.times" "tests/shard_times/$name.txt" <<'PY'
import sys
rows = []
cpu_total = real_total = 0.0
for line in open(sys.argv[1]):
    cpu, real, name = line.split()
    cpu, real = float(cpu), float(real)
    cpu_total += cpu
    real_total += real
    rows.append((real + 9 * cpu, name))
rows.sort(key=lambda r: (-r[0], r[1]))
with open(sys.argv[2], "w") as f:
    f.write("# Each test's real time and nine times its processor time, in seconds, measured by\n"
            "# scripts/measure_test_times.sh; the shards split by them.\n")
    for seconds, name in rows:
        f.write("%.3f %s\n" % (seconds, name))
print("%s: %d tests, %.0f s real, %.0f s processor, %.0f s weighed" % (
    sys.argv[2], len(rows), real_total, cpu_total, sum(r[0] for r in rows)))
PY
done
