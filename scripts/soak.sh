#!/usr/bin/env bash
# The fault soak: seeded runs of the program's roads (connect, retrieval,
# sequence start, production test) against the software recorder with its
# faults, checked as the acceptance tests check them. Runs in the sanitizer
# build of scripts/test.sh unless PELAGON_SOAK_BUILD names another build
# folder (e.g. build/dev). Prints the seed, each failed run with the command
# that runs it again, and the figures of all runs.
# Usage: scripts/soak.sh [runs (default 200)] [seed (default: from the clock)]
# Env: PELAGON_SOAK_JOBS processes at a time (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-200}"
seed="${2:-${PELAGON_SOAK_SEED:-$(date +%s)}}"
build="${PELAGON_SOAK_BUILD:-build/test}"
jobs="${PELAGON_SOAK_JOBS:-4}"

if [ "$build" = build/test ]; then
  scripts/deps.sh
  scripts/test_build.sh
fi
cmake --build "$build" -j"$(nproc)" --target acceptance_tests

export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# As the tests run (tests/CMakeLists.txt): no scan of thread-local storage.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:use_tls=0"
export PELAGON_SOAK_SEED="$seed" PELAGON_SOAK_RUNS="$runs"
binary="$build/tests/acceptance_tests"
logs="$(mktemp -d)"
echo "soak: seed $seed, $runs runs, $jobs processes; logs in $logs"

start=$(date +%s)
pids=()
for ((shard = 0; shard < jobs; ++shard)); do
  GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard \
    "$binary" --gtest_filter='Soak/SoakTest.*' >"$logs/shard$shard.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done

# Each failed run, with how to take it again; sanitizer findings.
grep -h -A12 "Failure" "$logs"/shard*.log | grep -v "^\[" || true
grep -h -B2 -A20 "ERROR: AddressSanitizer\|runtime error:\|ERROR: LeakSanitizer" "$logs"/shard*.log || true

# The figures of all shards added up.
grep -h "^soak-figures:" "$logs"/shard*.log | awk '
  { for (i = 2; i <= NF; ++i) { split($i, kv, "="); sum[kv[1]] += kv[2]; if (!(kv[1] in seen)) { seen[kv[1]] = 1; order[n++] = kv[1] } } }
  END {
    printf "soak figures (seed '"$seed"'):\n"
    for (i = 0; i < n; ++i) printf "  %-28s %d\n", order[i], sum[order[i]]
    notfirst = sum["stopped"] + sum["failed"]
    if (notfirst > 0) printf "  road succeeded after a retry: %d of %d stopped or failed (%.0f%%)\n", sum["retry-succeeded"], notfirst, 100 * sum["retry-succeeded"] / notfirst
    if (sum["runs"] > 0) printf "  road succeeded in the end:   %.0f%% of runs\n", 100 * (sum["succeeded"] + sum["retry-succeeded"]) / sum["runs"]
  }'
echo "soak: $(( $(date +%s) - start )) s; $( [ $status = 0 ] && echo clean || echo 'FAILURES (see above)')"
exit $status
