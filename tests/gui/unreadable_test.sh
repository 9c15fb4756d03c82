#!/usr/bin/env bash
# A board whose board.json this version cannot read opens with the notice and is never
# written over: board.json stays byte for byte, the first copy of it is kept beside it.
# usage: unreadable_test.sh QUIVERLEN_EXECUTABLE [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4
  start_quiverlen unreadable "$board"
  sleep 1.5
  import -window root "$shots/unreadable.png"
  # Without a window manager there is no close button; SIGTERM takes the same road.
  stop_quiverlen unreadable
  exit 0
fi

test_setup "$@"
board="$work/board"
mkdir -p "$board"
printf '{}' > "$board/board.json"
in_x "$exe" "$shots" "$board"
[ "$(cat "$board/board.json")" = "{}" ] || fail "board.json was written over: $(cat "$board/board.json")"
[ -f "$board/board.json.unreadable-backup" ] || fail "no board.json.unreadable-backup"
[ "$(cat "$board/board.json.unreadable-backup")" = "{}" ] || fail "the backup is not the unreadable file"
echo "unreadable: board.json kept, its backup written; screenshot $shots/unreadable.png"
