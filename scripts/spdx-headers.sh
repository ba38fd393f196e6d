#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the licence line at the top of every C++ file of the project that lacks it.
#   scripts/spdx-headers.sh          adds the line where it is missing
#   scripts/spdx-headers.sh --check  lists the files without it and fails when there is one
set -euo pipefail
cd "$(dirname "$0")/.."
line='// SPDX-License-Identifier: GPL-3.0-or-later'
missing=()
while IFS= read -r -d '' f; do
  [ "$(head -n 1 "$f")" = "$line" ] || missing+=("$f")
done < <(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null | sort -z)

if [ "${1:-}" = "--check" ]; then
  if [ ${#missing[@]} -gt 0 ]; then
    printf '%s: no SPDX licence line (run scripts/spdx-headers.sh)\n' "${missing[@]}" >&2
    exit 1
  fi
  exit 0
fi
for f in "${missing[@]}"; do
  tmp=$(mktemp "$f.XXXXXX")
  { echo "$line"; cat "$f"; } >"$tmp"
  chmod --reference="$f" "$tmp"
  mv "$tmp" "$f"
done
echo "added the licence line to ${#missing[@]} files"
