#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package of a build and checks what a distribution checks: the desktop file,
# the AppStream description and the package itself, each without an error.
#   scripts/package-check.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
source_dir=$PWD

cmake --build "$build" >/dev/null
rm -f "$build"/questrel_*.deb
(cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log"; exit 1; }
deb=$(ls "$build"/questrel_*.deb)
echo "package: $(basename "$deb") ($(du -h "$deb" | cut -f1))"

echo "desktop-file-validate data/desktop/questrel.desktop"
desktop-file-validate "$source_dir/data/desktop/questrel.desktop"
echo "desktop-file-validate: ok"

metainfo=$(ls "$build"/*.metainfo.xml)
# --no-net: the addresses it names are not fetched (the tests stay on this machine).
echo "appstreamcli validate --no-net $(basename "$metainfo")"
appstreamcli validate --no-net "$metainfo"

# Errors fail the run; warnings are shown.
echo "lintian $(basename "$deb")"
lintian --fail-on error "$deb"
echo "lintian: no errors"
