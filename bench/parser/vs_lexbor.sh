#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole processes, warm page cache: `questrel-cli parse` of a 7.7 MB result page (14 copies of the
# recorded Brave page, read by the Brave engine) beside Lexbor's HTML document parse of the same
# file and nothing else. The two run in turn, ROUNDS times; the medians of their wall times and the
# load average before and after are printed.
#
# The anchor needs Lexbor, which Debian 12 does not ship; unpack the two packages of a newer
# release into one folder (not installed) and configure with it:
#
#   for p in liblexbor3_3.0.1-1_amd64.deb liblexbor-dev_3.0.1-1_amd64.deb; do
#       curl -fsSLO http://deb.debian.org/debian/pool/main/l/lexbor/$p && dpkg -x $p /tmp/lexbor; done
#   cmake -S . -B build -DLEXBOR_ROOT=/tmp/lexbor && cmake --build build --target questrel-cli engine_library lexbor_parse
#   bench/parser/vs_lexbor.sh [BUILD_DIR] [ROUNDS] [FIXTURES_DIR]
#
# OTHER_CLI=path/to/questrel-cli adds another build of the program to the same rounds (the one
# before a change, say), so that both figures come from one run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
rounds=${2:-21}
fixtures=${3:-$here/../../../shared/fixtures}
cli=$build/questrel-cli
lexbor=$build/bench/parser/lexbor_parse
engine="$build/Data/Engines/Standard/Brave Search.vse"
for need in "$cli" "$lexbor" "$engine" "$fixtures/serp/brave/1.html"; do
    if [[ ! -e $need ]]; then
        echo "vs_lexbor.sh: $need is missing (see the head of this script)" >&2
        exit 1
    fi
done

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
page=$dir/brave-x14.html
for ((k = 0; k < 14; k++)); do cat "$fixtures/serp/brave/1.html"; done >"$page"
cat "$page" >/dev/null # page cache

# Wall time of one run in microseconds; the shell's own clock, so that no timer process is started.
run_us() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null
    local end=$EPOCHREALTIME
    echo $(((${end/./} - ${start/./})))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One run of each first, not counted: the programs' own pages come into the cache.
"$cli" parse --engine "$engine" "$page" >"$dir/results.txt"
"$lexbor" "$page"
other=${OTHER_CLI:-}
if [[ -n $other ]]; then "$other" parse --engine "$engine" "$page" >"$dir/other-results.txt"; fi
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
: >"$dir/cli" && : >"$dir/lexbor" && : >"$dir/other"
for ((r = 0; r < rounds; r++)); do
    run_us "$lexbor" "$page" >>"$dir/lexbor"
    run_us "$cli" parse --engine "$engine" "$page" >>"$dir/cli"
    if [[ -n $other ]]; then run_us "$other" parse --engine "$engine" "$page" >>"$dir/other"; fi
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
cli_us=$(median <"$dir/cli")
lexbor_us=$(median <"$dir/lexbor")
echo "page: 14 copies of serp/brave/1.html, $(stat -c %s "$page") bytes; $(tail -1 "$dir/results.txt")"
echo "median of $rounds interleaved rounds; load average $load_before before, $load_after after"
awk -v c="$cli_us" -v l="$lexbor_us" 'BEGIN {
    printf "questrel-cli parse %8.1f ms\nlexbor parse only  %8.1f ms\nquestrel-cli is %.2fx as fast (goal >= 3)\n",
           c / 1000, l / 1000, l / c
}'
if [[ -n $other ]]; then
    other_us=$(median <"$dir/other")
    cmp -s "$dir/results.txt" "$dir/other-results.txt" && same="the same results" || same="OTHER RESULTS"
    awk -v c="$other_us" -v l="$lexbor_us" -v p="$other" -v s="$same" 'BEGIN {
        printf "%s %8.1f ms, %.2fx as fast as lexbor; %s\n", p, c / 1000, l / c, s
    }'
fi
