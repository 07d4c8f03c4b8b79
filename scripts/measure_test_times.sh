#!/usr/bin/env bash
# Measures how long each test of the sharded suites takes and writes the
# tables that split them between their ctest processes
# (tests/shard_times/<suite>.txt, tests/support/shard_plan.h). Run it on a
# machine with cores to spare, after tests were added or changed much: each
# suite runs whole, in one process, a few suites at a time.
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
  '"$0/tests/{}" --gtest_brief=1 --gtest_output=json:"$1/{}.json" >"$1/{}.log" 2>&1 || echo "{}: failed, see $1/{}.log"' \
  "$build" "$out"

mkdir -p tests/shard_times
for name in "${suites[@]}"; do
  python3 - "$out/$name.json" "tests/shard_times/$name.txt" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
rows = []
for suite in report["testsuites"]:
    for test in suite["testsuite"]:
        rows.append((float(test["time"].rstrip("s")), suite["name"] + "." + test["name"]))
rows.sort(key=lambda r: (-r[0], r[1]))
with open(sys.argv[2], "w") as f:
    f.write("# Seconds each test took, measured by scripts/measure_test_times.sh; the shards split by them.\n")
    for seconds, name in rows:
        f.write("%.3f %s\n" % (seconds, name))
print("%s: %d tests, %.0f s" % (sys.argv[2], len(rows), sum(r[0] for r in rows)))
PY
done
