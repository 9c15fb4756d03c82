#!/usr/bin/env bash
# Drawing mode, crop, the measure tool, the magnifier and the minimap, driven by keys and the
# mouse: an arrow over a turned, mirrored picture and a pen line on empty board (the last taken
# back with Ctrl+Z), a crop by X and a drag, a unit and a measurement, the loupe held over a
# picture's edge, and a click on the minimap once zoomed in. Screenshots of each are kept.
# usage: drawing_test.sh QUIVERLEN_EXECUTABLE [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

click_at() { xdotool mousemove --window "$wid" "$1" "$2" click 1; sleep 0.3; }
key() { xdotool key --window "$wid" "$@"; sleep 0.4; }
shot() { sleep 0.8; import -window root "$shots/drawing-$1.png"; }
# A drag from x0,y0 to x1,y1 in six steps.
drag() {
  xdotool mousemove --window "$wid" "$1" "$2" mousedown 1
  sleep 0.2
  for step in 1 2 3 4 5 6; do
    xdotool mousemove --window "$wid" $(($1 + ($3 - $1) * step / 6)) $(($2 + ($4 - $2) * step / 6))
    sleep 0.05
  done
  sleep 0.2
  xdotool mouseup 1
  sleep 0.3
}

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4
  start_quiverlen drawing "$board"
  sleep 2
  xdotool windowfocus --sync "$wid"

  key d
  shot toolbar
  drag 150 160 340 270
  # The toolbar's first choice is the pen.
  click_at 445 26
  drag 200 620 520 560
  shot drawn
  key ctrl+z
  shot undone
  key Escape

  click_at 750 200
  key x
  drag 700 150 850 280
  shot crop
  key Return

  key k
  drag 100 700 300 700
  drag 400 700 500 700
  shot measure
  key Escape

  xdotool mousemove --window "$wid" 400 250
  xdotool keydown --window "$wid" z
  sleep 0.3
  xdotool mousemove --window "$wid" 402 250
  shot loupe
  xdotool keyup --window "$wid" z
  sleep 0.3

  for step in 1 2 3 4; do click_at 108 780; done
  sleep 0.5
  shot zoomed
  # Towards the map's bottom-right corner, where the far note lies.
  click_at 1200 720
  sleep 1
  shot glided
  stop_quiverlen drawing
  exit 0
fi

test_setup "$@"
board="$work/board"
mkdir -p "$board/images"
convert -size 300x200 gradient:red-blue "$board/images/turned.png"
convert -size 300x200 gradient:green-yellow "$board/images/crop.png"
item() {  # id file x y w h, then any more fields
  printf '{"id": %s, "file": "%s", "pos": [%s, %s], "size": [%s, %s]%s}' "$@"
}
cat > "$board/board.json" <<JSON
{"items": [
 $(item 1 turned.png 100 100 300 200 ', "rotation": 1, "flip_x": true'),
 $(item 2 crop.png 650 100 300 200 ''),
 $(item 3 "" 3000 2000 200 100 ', "kind": {"type": "Note", "text": "far away", "color": 2}')
], "view": {"offset": [0.0, 0.0], "zoom": 1.0}, "next_id": 4}
JSON
in_x "$exe" "$shots" "$board"

python3 - "$board/board.json" <<'PY'
import json, sys
board = json.load(open(sys.argv[1]))
items = {i["id"]: i for i in board["items"]}
def fail(text):
    sys.exit("FAIL: " + text)
marks = items[1].get("marks", [])
if len(marks) != 1 or marks[0]["shape"] != "Arrow": fail("marks of the turned picture: %r" % marks)
drawings = [i for i in board["items"] if isinstance(i.get("kind"), dict) and i["kind"].get("type") == "Drawing"]
if drawings: fail("Ctrl+Z left %d drawings" % len(drawings))
crop = items[2].get("crop", [0, 0, 1, 1])
if crop == [0, 0, 1, 1]: fail("no crop")
offset = board["view"]["offset"]
zoom = board["view"]["zoom"]
if not zoom > 1.5: fail("zoom %r" % zoom)
# The click on the map glided towards the far note: the view moved far right and down.
if not (offset[0] < -2000 and offset[1] < -1000): fail("the minimap click left the view at %r" % offset)
print("board: arrow %r, crop %r, view %r at %r" % (marks[0]["points"], crop, offset, zoom))
PY
echo "drawing: screenshots $shots/drawing-*.png"
