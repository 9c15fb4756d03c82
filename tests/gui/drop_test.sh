#!/usr/bin/env bash
# Files dropped on the window from another program (over X11 drag and drop) land on the board,
# where they were dropped even with the pointer elsewhere, are stored under images/ by their
# hash and are in board.json after the autosave.
# usage: drop_test.sh QUIVERLEN_EXECUTABLE XDND_DROP [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 drop=$3 shots=$4 board=$5 files=$6
  start_quiverlen drop "$board"
  sleep 1
  # Mid-drag, for a look at the drop frame; then the drop itself.
  XDND_HOLD_SECONDS=1.5 "$drop" "$wid" 640 400 "$files/red.png" "$files/blue.jpg" "$files/set" &
  dropper=$!
  sleep 1.6
  import -window root "$shots/drop-dragging.png"
  wait "$dropper" || fail "the window did not take the drop"
  sleep 2  # the autosave comes 0.8 s after the change
  import -window root "$shots/drop.png"
  # The drag source holds the pointer during a drag: the window's last pointer is elsewhere.
  xdotool mousemove --window "$wid" 1100 650
  sleep 0.3
  "$drop" "$wid" 300 150 "$files/green.png" || fail "the window did not take the second drop"
  sleep 2
  import -window root "$shots/drop-point.png"
  stop_quiverlen drop
  exit 0
fi

exe=$(readlink -f "$1")
drop=$(readlink -f "$2")
shots=${3:-$(mktemp -d)}
mkdir -p "$shots"
new_user

files="$work/files"
mkdir -p "$files/set/nested"
convert -size 400x300 gradient:red-yellow "$files/red.png"
convert -size 300x400 gradient:blue-cyan "$files/blue.jpg"
convert -size 200x200 plasma:fractal "$files/set/one.png"
convert -size 200x200 xc:green "$files/set/nested/two.png"
convert -size 120x80 xc:lime "$files/green.png"
echo "not a picture" > "$files/set/readme.txt"
board="$work/board"
in_x "$exe" "$drop" "$shots" "$board" "$files"

json="$board/board.json"
[ -f "$json" ] || fail "board.json was not written"
count=$(grep -c '"type": "Image"' "$json" || true)
[ "$count" -eq 5 ] || fail "board.json holds $count pictures, not 5: $(cat "$json")"
stored=$(find "$board/images" -type f | wc -l)
[ "$stored" -eq 5 ] || fail "images/ holds $stored files, not 5"
for f in $(sed -n 's/.*"file": "\([^"]*\)".*/\1/p' "$json"); do
  [ -z "$f" ] || [ -f "$board/images/$f" ] || fail "board.json names $f, which images/ lacks"
done
# The last picture came down at the drop point, (300, 150) on the screen.
python3 - "$json" <<'PY'
import json, sys
board = json.load(open(sys.argv[1]))
item = board["items"][-1]
view = board["view"]
centre = [view["offset"][i] + (item["pos"][i] + item["size"][i] / 2) * view["zoom"] for i in (0, 1)]
if abs(centre[0] - 300) > 2 or abs(centre[1] - 150) > 2:
    sys.exit("FAIL: the second drop landed at %r, not at (300, 150)" % centre)
PY
echo "drop: 5 pictures on the board and in images/, the last at its drop point; screenshots $shots/drop*.png"
