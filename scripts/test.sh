#!/usr/bin/env bash
# Installs what is missing, builds Questrel and runs the whole test suite, then the habits CI
# enforces: static checks, and the core, search and command-line tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
BUILD_DIR="${BUILD_DIR:-build}"
JOBS="$(nproc)"
# Line tables are all the debug information a failing test's stack needs, at a fraction of the
# compile and link time of full -g; the headers most files include are precompiled.
FLAGS=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  -DQUESTREL_ASSERTIONS=ON -DQUESTREL_CCACHE=ON -DQUESTREL_PCH=ON)

phase_started=$SECONDS
phase() { # prints how long the phase before took, so that a slow run shows where
  echo "== $1 (previous phase: $((SECONDS - phase_started)) s, load: $(cut -d' ' -f1-3 /proc/loadavg))"
  phase_started=$SECONDS
}

phase "build"
cmake -S . -B "$BUILD_DIR" "${FLAGS[@]}"
cmake --build "$BUILD_DIR" -j "$JOBS"

phase "static checks"
scripts/lint.sh "$BUILD_DIR"

phase "sanitizer build"
SAN_DIR="$BUILD_DIR-asan"
cmake -S . -B "$SAN_DIR" "${FLAGS[@]}" -DQUESTREL_SANITIZE=ON -DQUESTREL_BUILD_GUI=OFF \
  -DQUESTREL_BUILD_BENCH=OFF
cmake --build "$SAN_DIR" -j "$JOBS"

phase "sanitizer tests"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
if [ -f tests/lsan.supp ]; then
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
fi
(cd "$SAN_DIR" && ctest --output-on-failure -j "$JOBS" --timeout 600 -E '^Habits\.')
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

phase "package"
scripts/package-check.sh "$BUILD_DIR"

# The whole suite last, so that its summary closes the run.
phase "whole suite"
cd "$BUILD_DIR"
ctest --output-on-failure -j "$JOBS" --timeout 600
