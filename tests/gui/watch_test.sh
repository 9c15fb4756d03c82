#!/usr/bin/env bash
# A folder typed into the boards window's field and watched: a PNG saved there afterwards
# appears on the board inside the "Watching: …" frame one or two scans later.
# usage: watch_test.sh QUIVERLEN_EXECUTABLE [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

# Seconds since the epoch, with a fraction.
now() { date +%s.%N; }

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4 folder=$5
  start_quiverlen watch "$board"
  sleep 1
  xdotool windowfocus --sync "$wid"
  xdotool key F1  # a new board shows the help over the right half
  xdotool mousemove --window "$wid" 640 400
  xdotool key ctrl+o
  sleep 1
  # The path field of "Watch a folder", then its Watch button.
  xdotool mousemove --window "$wid" 640 414 click 1
  sleep 0.3
  xdotool type --delay 20 "$folder"
  sleep 0.5
  import -window root "$shots/watch-typed.png"
  xdotool mousemove --window "$wid" 755 414 click 1
  sleep 0.5
  import -window root "$shots/watch-started.png"
  xdotool key Escape
  sleep 1.2  # the autosave of the new watch record
  grep -q '"watch": {' "$board/board.json" || fail "Watch did not start watching: $(cat "$board/board.json")"

  convert -size 600x400 gradient:orange-purple "$folder/render.png"
  written=$(now)
  shown=""
  for _ in $(seq 1 40); do
    sleep 0.2
    if grep -q '"type": "Image"' "$board/board.json"; then
      shown=$(now)
      break
    fi
  done
  [ -n "$shown" ] || fail "the new picture did not reach the board in 8 s"
  import -window root "$shots/watch.png"
  stop_quiverlen watch
  # One scan sees the file, the next at least 0.9 s later takes it (scans 1.5 s apart), then
  # the autosave follows 0.8 s after the change.
  elapsed=$(awk -v a="$written" -v b="$shown" 'BEGIN { printf "%.2f", b - a }')
  echo "watch: the picture was in board.json ${elapsed} s after it was written"
  awk -v e="$elapsed" 'BEGIN { exit !(e >= 1.5 && e <= 4.6) }' || fail "the picture came after ${elapsed} s, not 1.5–3 s (+ the autosave)"
  exit 0
fi

test_setup "$@"

folder="$work/shots"
mkdir -p "$folder"
convert -size 50x50 xc:gray "$folder/already-there.png"
board="$work/board"
in_x "$exe" "$shots" "$board" "$folder"

json="$board/board.json"
grep -q '"title": "Watching: shots"' "$json" || fail "no frame titled Watching: shots: $(cat "$json")"
count=$(grep -c '"type": "Image"' "$json" || true)
[ "$count" -eq 1 ] || fail "board.json holds $count pictures, not 1 (the one already there stays out)"
echo "watch: the new PNG is on the board in its frame; screenshots $shots/watch-typed.png, $shots/watch.png"
