#!/usr/bin/env bash
# Static checks over the sources, with the compile commands of a built folder: clang-tidy
# (.clang-tidy) over the core and the CLI, clazy's Qt checks over everything. Any finding fails.
# Files found clean before, with the same includes and flags, are not checked again.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 scripts/lint.py "${1:-build}"
