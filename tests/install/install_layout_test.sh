#!/usr/bin/env bash
# Installs the build into a temporary prefix made read-only and runs the programs from there
# with a fresh home: program files (languages, help, the default engine library) are read from
# the prefix, the user's files go to the XDG folders (or to --data-dir), the log to the state
# folder, and nothing below the prefix is ever written. Then installs again with a changed help
# page and changed engines: the new files reach the user, the user's own files stay.
#
# Mode bits do not bind root: as root the programs run as the unprivileged user "nobody", for
# whom the read-only prefix really is read-only. In every case the prefix's files (names, sizes,
# modes, contents) are compared before and after the runs.
set -euo pipefail
build=$1
cmake=${2:-cmake}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

work=$(mktemp -d)
gui_pid=
trap '[ -z "$gui_pid" ] || kill -KILL "$gui_pid" 2>/dev/null; chmod -R u+w "$work" 2>/dev/null || true; rm -rf "$work"' EXIT
chmod 755 "$work"
prefix=$work/prefix
home=$work/home
out=$work/out
other=$work/other
mkdir -p "$home" "$out" "$other"

run_as=()
if [ "$(id -u)" = 0 ]; then
  run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  chown -R 65534:65534 "$home" "$out" "$other"
fi

# A fresh session: nothing of the caller's environment but the path.
session=(env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen "${run_as[@]}")
run() {
  "${session[@]}" "$@"
}

# json_set IN OUT KEY VALUE...: a copy of a JSON object with fields replaced.
json_set() {
  python3 -c 'import json, sys
d = json.load(open(sys.argv[1]))
d.update(zip(sys.argv[3::2], sys.argv[4::2]))
json.dump(d, open(sys.argv[2], "w"))' "$@"
}
# json_get EXPRESSION < JSON: a value of the object read (Python expression over "d").
json_get() {
  python3 -c 'import json, sys; d = json.load(sys.stdin); print(eval(sys.argv[1]))' "$1"
}

snapshot() {
  (cd "$prefix" && find . -printf '%p %y %s %m\n' | sort && find . -type f -exec sha256sum {} + | sort)
}

install_build() {
  [ -d "$prefix" ] && chmod -R u+w "$prefix"
  "$cmake" --install "$build" --prefix "$prefix" >/dev/null
}

install_build
share=$prefix/share/questrel
cli=$prefix/bin/questrel-cli
gui=$prefix/bin/questrel
for f in LNG/English.lng Help/English/main.htm Data/Engines/Categories.ini Data/Engines/Standard/Google.vse; do
  [ -f "$share/$f" ] || fail "$f is not installed below $share"
done
chmod -R a-w "$prefix"
! run touch "$share/probe" 2>/dev/null || fail "the prefix is writable for the user the programs run as"
before=$(snapshot)

user=$home/.local/share/Questrel
state=$home/.local/state/Questrel

# The installed library is found from the installed program, whatever the home holds.
run "$cli" package make --category 'Standard\Web' --name Web -o "$out/web.vnp" >/dev/null ||
  fail "package make of an installed category"
run "$cli" package show "$out/web.vnp" --json | grep -q 'Google.vse' || fail "the installed engines are not packaged"
[ -d "$user/Data/Engines/UserMade" ] || fail "the user's library was not made in $user"
for f in LNG Help Data/Engines/Standard Data/Engines/Categories.ini questrel.log; do
  [ ! -e "$user/$f" ] || fail "$f was copied into the user's folder"
done

# The user's own engine and category, and an edited copy of an installed engine, written where
# the editors write them.
run "$cli" engine show "$share/Data/Engines/Standard/Google.vse" --json >"$work/google.json"
json_set "$work/google.json" "$work/mine.json" MainURL http://127.0.0.1:9/ Script 'http://127.0.0.1:9/?q=<%SEARCHKEYWORDS%>'
json_set "$work/google.json" "$work/users-bing.json" MainURL https://users-own.example/
echo '{"Description": "Mine", "engines": [{"EngineName": "Mine", "Used": true}]}' >"$work/mine-cat.json"
chmod a+r "$work"/*.json
run "$cli" engine write "$user/Data/Engines/UserMade/Mine.vse" --from "$work/mine.json" >/dev/null
run "$cli" category write "$user/Data/Engines/UserMade/Mine.vnc" --from "$work/mine-cat.json" >/dev/null
run mkdir -p "$user/Data/Engines/Standard"
run "$cli" engine write "$user/Data/Engines/Standard/Bing.vse" --from "$work/users-bing.json" >/dev/null
cp "$user/Data/Engines/UserMade/Mine.vse" "$work/mine-before.vse"

# A search over the user's category: its engine comes from the user's library (its server is
# a closed port on this machine, so the engine fails); the log goes to the state folder.
run "$cli" search --keywords k --category 'UserMade\Mine' --json --timeout 2 >"$work/search.json" 2>/dev/null || true
[ "$(json_get 'd["engines"][0]["path"]' <"$work/search.json")" = "$user/Data/Engines/UserMade/Mine.vse" ] ||
  fail "the user's engine was not taken from $user: $(cat "$work/search.json")"
[ -f "$state/questrel.log" ] || fail "no log in $state"

# --data-dir moves the user's files only: the installed library is still there.
run "$cli" package make --category 'UserMade\Mine' --name Mine -o "$out/mine.vnp" >/dev/null
run "$cli" package install "$out/mine.vnp" --data-dir "$other" >/dev/null || fail "package install --data-dir"
[ -f "$other/Data/Engines/Mine/Mine.vse" ] || fail "the package did not go to --data-dir"
[ ! -e "$user/Data/Engines/Mine" ] || fail "the package went to the XDG folder despite --data-dir"
run "$cli" package make --category 'Standard\Reference' --name Ref -o "$out/ref.vnp" --data-dir "$other" >/dev/null ||
  fail "the installed library is missing under --data-dir"

# The desktop program: a short start and a termination signal, once with each data folder. The
# folders are logged once the program answers the signal.
desktop_started='Program files:'
start_desktop() {
  local log=$state/questrel.log
  # Started directly (env and setpriv run it in their own process), so that the signal reaches it.
  "${session[@]}" "$gui" "$@" 2>"$work/gui.err" &
  gui_pid=$!
  for _ in $(seq 1 300); do
    grep -q "$desktop_started" "$log" 2>/dev/null && break
    sleep 0.2
  done
  grep -q "$desktop_started" "$log" 2>/dev/null || fail "the desktop program did not start ($(cat "$work/gui.err"))"
  kill -TERM "$gui_pid"
  for _ in $(seq 1 100); do
    kill -0 "$gui_pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$gui_pid" 2>/dev/null && fail "the desktop program did not end on a termination signal"
  local code=0
  wait "$gui_pid" || code=$?
  gui_pid=
  [ "$code" = 0 ] || fail "the desktop program ended with $code ($(cat "$work/gui.err"))"
}
if [ -x "$gui" ]; then
  mkdir -p "$home/.config/Tarnwell"
  printf '[General]\nProxy=\n' >"$home/.config/Tarnwell/Questrel.conf"
  [ "${#run_as[@]}" = 0 ] || chown -R 65534:65534 "$home/.config"
  run rm -f "$state/questrel.log"
  start_desktop
  grep -q "Program files: $share/; user files: $user/" "$state/questrel.log" ||
    fail "the desktop program's folders: $(grep 'Program files' "$state/questrel.log")"
  run rm -f "$state/questrel.log"
  start_desktop --data-dir "$other"
  grep -q "Program files: $share/; user files: $other/" "$state/questrel.log" ||
    fail "the desktop program's folders with --data-dir: $(grep 'Program files' "$state/questrel.log")"
  for f in LNG Help questrel.log; do
    [ ! -e "$other/$f" ] && [ ! -e "$user/$f" ] || fail "$f was written into a user's data folder"
  done
fi

[ "$(snapshot)" = "$before" ] || fail "a file below the prefix was written"

# An upgrade: installed again, with a new help page and new versions of two engines (one of
# which the user has an edited copy of).
install_build
echo '<p>new in this version</p>' >>"$share/Help/English/main.htm"
json_set "$work/google.json" "$work/new.json" MainURL https://new-version.example/
"$cli" engine write "$share/Data/Engines/Standard/Google.vse" --from "$work/new.json" >/dev/null
"$cli" engine write "$share/Data/Engines/Standard/Bing.vse" --from "$work/new.json" >/dev/null
chmod -R a-w "$prefix"
before=$(snapshot)

run "$cli" package make --category 'Standard\Web' --name Web -o "$out/web2.vnp" >/dev/null
mkdir "$work/unpacked"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$out/web2.vnp" "$work/unpacked"
[ "$("$cli" engine show "$work/unpacked/Google.vse" --json | json_get 'd["MainURL"]')" = https://new-version.example/ ] ||
  fail "the new version's engine did not reach the user"
[ "$("$cli" engine show "$work/unpacked/Bing.vse" --json | json_get 'd["MainURL"]')" = https://users-own.example/ ] ||
  fail "the user's edited copy of an installed engine was lost or hidden by the upgrade"
cmp -s "$user/Data/Engines/UserMade/Mine.vse" "$work/mine-before.vse" || fail "the user's own engine changed"
[ -f "$other/Data/Engines/Mine/Mine.vse" ] || fail "the package installed with --data-dir is gone"
[ ! -e "$user/Help" ] || fail "help pages were copied to the user"
if [ -x "$gui" ]; then
  run rm -f "$state/questrel.log"
  start_desktop
  # Its help pages, languages and library are those of the prefix, where the new page is.
  grep -q "Program files: $share/" "$state/questrel.log" || fail "the upgraded program does not read $share"
fi
[ "$(snapshot)" = "$before" ] || fail "a file below the prefix was written after the upgrade"
echo "install layout: ok (runs as $(if [ "${#run_as[@]}" = 0 ]; then id -un; else echo nobody; fi))"
