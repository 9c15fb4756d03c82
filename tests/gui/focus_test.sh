#!/usr/bin/env bash
# The focus view as a user drives it: Enter over a picture with vanishing points, stepping,
# comparing two selected pictures, the overlay, gesture practice paused, and a surprise from the
# one recent board when the open board is empty.
# usage: focus_test.sh QUIVERLEN_EXECUTABLE [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

shot() { import -window root "$shots/focus-$1.png"; }
keys() { xdotool key --window "$wid" "$@"; }

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4 empty=$5
  start_quiverlen focus "$board"
  xdotool windowfocus --sync "$wid"
  sleep 1.5
  # Over picture 1 (board 40..340 × 60..260, the view moved by 40, 40).
  xdotool mousemove --window "$wid" 230 200
  keys Return
  sleep 1
  shot single
  keys Right
  sleep 0.6
  shot stepped
  keys Escape
  sleep 0.6
  # Pictures 2 and 4, the second with Shift.
  xdotool mousemove --window "$wid" 570 200 click 1
  xdotool keydown shift mousemove --window "$wid" 230 480 click 1 keyup shift
  keys Return
  sleep 1
  shot compare
  keys o
  sleep 0.6
  shot overlay
  keys Escape
  sleep 0.6
  keys shift+s
  sleep 0.6
  keys space
  sleep 0.6
  shot paused
  stop_quiverlen focus

  start_quiverlen surprise "$empty"
  xdotool windowfocus --sync "$wid"
  sleep 1.5
  keys s
  sleep 1
  shot surprise
  xdotool getwindowname "$wid" > "$shots/focus-surprise-title.txt"
  stop_quiverlen surprise
  exit 0
fi

test_setup "$@"

board="$work/board"
mkdir -p "$board/images"
colours=(orange teal purple olive crimson)
for i in 1 2 3 4 5; do
  convert -size 600x400 "gradient:${colours[$((i - 1))]}-white" -gravity center -pointsize 220 -fill black \
    -annotate +0+0 "$i" "$board/images/p$i.png"
done
item() {  # id x y extra-fields
  printf '{"id": %s, "file": "p%s.png", "pos": [%s, %s], "size": [300, 200]%s}' "$1" "$1" "$2" "$3" "${4:-}"
}
cat > "$board/board.json" <<JSON
{"items": [
 $(item 1 40 60 ', "caption": "with vanishing points", "vanishing": [[0.15, 0.3], [1.6, 0.4]]'),
 $(item 2 380 60 ', "caption": "second"'),
 $(item 3 720 60),
 $(item 4 40 340 ', "caption": "fourth"'),
 $(item 5 380 340)
], "view": {"offset": [40.0, 40.0], "zoom": 1.0}, "next_id": 6}
JSON
empty="$work/empty"
in_x "$exe" "$shots" "$board" "$empty"

# The backdrop darkens the board around the picture; the board's own grey is (30,31,34).
corner=$(pixel "$shots/focus-single.png" 10 400)
case "$corner" in *"(30,31,34)"*) fail "no backdrop in the focus view: $corner" ;; esac
[ "$(pixel "$shots/focus-single.png" 640 400)" != "$(pixel "$shots/focus-stepped.png" 640 400)" ] ||
  fail "→ did not change the picture"
grep -q -- "— $board\$" "$shots/focus-surprise-title.txt" ||
  fail "the surprise did not switch to the board with pictures: $(cat "$shots/focus-surprise-title.txt")"
echo "focus view: single, stepped, compare, overlay, paused ring and surprise; screenshots $shots/focus-*.png"
