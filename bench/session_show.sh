#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole processes, warm page cache: `questrel-cli session show --summary` on a session of
# RECORDS records beside `cat` of the same file, best of ROUNDS; then the command's peak memory
# beside the file's size.
#
#   bench/session_show.sh [BUILD_DIR] [RECORDS] [ROUNDS]
set -euo pipefail
build=${1:-build}
records=${2:-300000}
rounds=${3:-7}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
file=$dir/bench.vns
"$build/bench/bench_session_io" --write "$file" "$records"
cat "$file" >/dev/null # page cache

best() { # best wall time in ms of ROUNDS runs of the command
    local best=999999999 start end ms
    for ((r = 0; r < rounds; r++)); do
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        ms=$(((end - start) / 1000))
        ((ms < best)) && best=$ms
    done
    echo "$best"
}

cli=$(best "$build/questrel-cli" session show --summary "$file")
cat_us=$(best cat "$file")
size=$(stat -c %s "$file")
peak_kb=$(/usr/bin/time -f %M "$build/questrel-cli" session show --summary "$file" 2>&1 >/dev/null | tail -1)
echo "session of $records records, $((size / 1000000)) MB; load average $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v c="$cli" -v k="$cat_us" -v p="$peak_kb" -v s="$size" 'BEGIN {
    printf "session show --summary %8.1f ms   cat %8.1f ms   ratio %.2f (goal <= 3)\n", c / 1000, k / 1000, c / k
    printf "peak memory %.1f MB, %.2fx the file (goal <= 1.1)\n", p * 1024 / 1e6, p * 1024 / s
}'
