#!/usr/bin/env bash
# Installs the Debian packages Questrel needs. One list, one place: every other script calls this one.
#   scripts/deps.sh        what building, running, testing and checking need (the test command's)
#   scripts/deps.sh --run  only what building and running the programs needs (a user's first start)
set -euo pipefail

RUN_PACKAGES=(
  # build
  cmake g++ make pkg-config ninja-build
  # Qt 6: core, widgets, svg, embedded browser
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-webengine-dev qt6-tools-dev-tools
  # bookmark import from Firefox's places database
  libqt6sql6-sqlite
  # network, packages, spelling
  libcurl4-openssl-dev libssl-dev libzip-dev zlib1g-dev libhunspell-dev hunspell-en-us hunspell-ru
  # Qt's own texts (standard buttons, context menus) in the interface language
  qt6-translations-l10n
)
TEST_PACKAGES=(
  # a compiler cache, so that a second build from another clone reuses the first one's work
  ccache
  # the static checks take the files to check from the checkout's index
  git
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev python3 python3-pyftpdlib
  tinyproxy libxml2-dev libgumbo-dev
  # the local search benchmark's yardstick
  ripgrep
  # fuzzing and sanitizer runs (clang's libFuzzer runtime), formatting and static checks
  clang libclang-rt-14-dev clang-format clang-tidy clazy
  # a newer clang-tidy that skips system headers, three times faster (from bookworm-security)
  clang-tidy-22
  # looking at the program: virtual display and screenshots
  xvfb xauth imagemagick x11-utils
  # the Debian package and its checks: dpkg-shlibdeps finds its dependencies, then the desktop
  # file, the AppStream description and the package itself are validated
  dpkg-dev fakeroot desktop-file-utils appstream lintian
)

PACKAGES=("${RUN_PACKAGES[@]}")
if [ "${1:-}" != "--run" ]; then
  PACKAGES+=("${TEST_PACKAGES[@]}")
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
