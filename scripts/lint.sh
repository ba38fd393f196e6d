#!/usr/bin/env bash
# Static checks over the sources, with the compile commands of a configured build folder:
# clang-tidy (.clang-tidy) over the core and the command-line tool, and clazy's Qt checks
# over every layer. Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
JOBS="$(nproc)"

echo "clang-tidy: src/core, src/cli"
run-clang-tidy -p "$BUILD_DIR" -j "$JOBS" -quiet "$PWD/src/(core|cli)/.*\.cpp$" > "$BUILD_DIR/clang-tidy.log" 2>&1 || {
  grep -E "(warning|error):" "$BUILD_DIR/clang-tidy.log" | sort -u
  echo "clang-tidy found problems (full output: $BUILD_DIR/clang-tidy.log)"
  exit 1
}

# The Qt habits: every lambda given to connect has a context object, connects name signals,
# no detaching or dangling Qt containers.
CLAZY_CHECKS=connect-3arg-lambda,lambda-in-connect,connect-non-signal,old-style-connect,incorrect-emit,container-anti-pattern,temporary-iterator,mutable-container-key,returning-data-from-temporary,strict-iterators
echo "clazy: src"
mapfile -t sources < <(git ls-files 'src/*.cpp')
printf '%s\n' "${sources[@]}" | xargs -P "$JOBS" -n 4 clazy-standalone -checks="$CLAZY_CHECKS" -p "$BUILD_DIR" \
  > "$BUILD_DIR/clazy.log" 2>&1 || true
if grep -E "(warning|error):" "$BUILD_DIR/clazy.log" | grep -v "^/usr/" | sort -u | grep .; then
  echo "clazy found problems (full output: $BUILD_DIR/clazy.log)"
  exit 1
fi
echo "static checks: clean"
