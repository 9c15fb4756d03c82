#!/usr/bin/env bash
# Two program runs on one board: the second shows it read-only and leaves it as it is; the
# first, which opened it first, is the one that saves and prunes it.
# usage: two_windows_test.sh QUIVERLEN_EXECUTABLE [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

orphan=000000000000000f.png

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4
  start_quiverlen first "$board"
  first=$pid
  "$exe" "$board" > "$shots/second-stdout.txt" 2> "$shots/second-stderr.txt" &
  pid=$!
  for _ in $(seq 600); do
    grep -q "is open in another window" "$shots/second-stderr.txt" && break
    sleep 0.1
  done
  grep -q "quiverlen: $board is open in another window; it opens read-only here" "$shots/second-stderr.txt" ||
    fail "the second window did not say the board is open elsewhere: $(cat "$shots/second-stderr.txt")"
  sleep 1.5
  import -window root "$shots/two-windows.png"
  stop_quiverlen second
  [ "$(cat "$board/board.json")" = "$(cat "$board.before")" ] || fail "the second window wrote board.json"
  [ -f "$board/images/$orphan" ] || fail "the second window pruned the board"
  pid=$first
  stop_quiverlen first
  exit 0
fi

test_setup "$@"
board="$work/board"
mkdir -p "$board/images"
printf '{"items": [], "view": {"offset": [0, 0], "zoom": 1}, "next_id": 0}' > "$board/board.json"
cp "$board/board.json" "$board.before"
printf 'x' > "$board/images/$orphan"
in_x "$exe" "$shots" "$board"
[ ! -e "$board/images/$orphan" ] || fail "the first window did not prune the board when it closed"
grep -q '"next_id": 0' "$board/board.json" || fail "the first window did not save the board"
! grep -q "open in another window" "$shots/first-stderr.txt" || fail "the first window thought the board taken"
echo "two windows: the second showed the board read-only and wrote nothing; screenshot $shots/two-windows.png"
