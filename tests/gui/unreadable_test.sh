#!/usr/bin/env bash
# A board whose board.json this version cannot read opens with the notice and is never
# written over: board.json stays byte for byte, the first copy of it is kept beside it.
# usage: unreadable_test.sh QUIVERLEN_EXECUTABLE [SCREENSHOT_DIR]
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4
  "$exe" "$board" > "$shots/unreadable-stdout.txt" 2> "$shots/unreadable-stderr.txt" &
  pid=$!
  wid=$(timeout 30 xdotool search --sync --name '^Quiverlen 0\.5\.0' | head -n 1) || fail "no window appeared"
  sleep 1.5
  import -window root "$shots/unreadable.png"
  # Without a window manager there is no close button; SIGTERM takes the same road (SDL's quit).
  kill -TERM "$pid"
  rc=0
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc: $(cat "$shots/unreadable-stderr.txt")"
  exit 0
fi

exe=$(readlink -f "$1")
shots=${2:-$(mktemp -d)}
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/quiverlen"
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=C.UTF-8
echo '{"check_updates": false}' > "$XDG_CONFIG_HOME/quiverlen/settings.json"

board="$work/board"
mkdir -p "$board"
printf '{}' > "$board/board.json"
xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" --inside-x "$exe" "$shots" "$board"
[ "$(cat "$board/board.json")" = "{}" ] || fail "board.json was written over: $(cat "$board/board.json")"
[ -f "$board/board.json.unreadable-backup" ] || fail "no board.json.unreadable-backup"
[ "$(cat "$board/board.json.unreadable-backup")" = "{}" ] || fail "the backup is not the unreadable file"
echo "unreadable: board.json kept, its backup written; screenshot $shots/unreadable.png"
