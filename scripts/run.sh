#!/usr/bin/env bash
# Installs what is missing, builds Questrel and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j "$(nproc)"
if [ -x "$BUILD_DIR/questrel" ]; then
  exec "$BUILD_DIR/questrel" "$@"
fi
exec "$BUILD_DIR/questrel-cli" --help
