#!/usr/bin/env bash
# Runs the whole suite of a built folder N times in a row while two CPU-bound processes run
# beside it, to find tests that depend on how fast the machine is. Prints one line per run.
#   scripts/loaded-runs.sh [BUILD_DIR] [RUNS]
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="$(realpath "${1:-build}")"
RUNS="${2:-5}"
yes > /dev/null &
hog1=$!
yes > /dev/null &
hog2=$!
trap 'kill $hog1 $hog2 2>/dev/null' EXIT
failures=0
for run in $(seq "$RUNS"); do
  log="$BUILD_DIR/loaded-run-$run.log"
  started=$SECONDS
  if (cd "$BUILD_DIR" && ctest -j "$(nproc)" --timeout 600 --output-on-failure > "$log" 2>&1); then
    echo "run $run: passed in $((SECONDS - started)) s (load $(cut -d' ' -f1 /proc/loadavg))"
  else
    failures=$((failures + 1))
    echo "run $run: FAILED in $((SECONDS - started)) s; $log says:"
    grep -E '^\s+[0-9]+ - |\*\*\*Failed|Timeout' "$log" | head -20
  fi
done
echo "$failures of $RUNS runs failed"
[ "$failures" -eq 0 ]
