#!/usr/bin/env bash
# Installs what building and running need, builds the programs only (no tests, no benchmarks)
# and starts Questrel with the arguments given.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --run
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUESTREL_BUILD_TESTS=OFF -DQUESTREL_BUILD_BENCH=OFF -DQUESTREL_CCACHE=ON -DQUESTREL_PCH=ON
cmake --build "$BUILD_DIR" -j "$(nproc)"
if [ -x "$BUILD_DIR/questrel" ]; then
  exec "$BUILD_DIR/questrel" "$@"
fi
exec "$BUILD_DIR/questrel-cli" --help
