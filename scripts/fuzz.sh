#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short, bounded time.
# Usage: scripts/fuzz.sh [seconds-per-target] [target-name...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
shift || true
scripts/fuzz_build_check.sh
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
for t in "${targets[@]}"; do
  corpus="fuzz/corpus/${t#fuzz_}"
  work="build/fuzz/work/${t#fuzz_}"
  mkdir -p "$corpus" "$work"
  echo "== $t for ${seconds}s"
  # New inputs go to the scratch folder; a crash lands in the saved corpus so CTest replays it.
  build/fuzz/fuzz/"$t" -max_total_time="$seconds" -max_len=65536 \
    -artifact_prefix="$corpus/" "$work" "$corpus"
done
