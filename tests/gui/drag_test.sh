#!/usr/bin/env bash
# A picture dragged with the mouse next to another snaps to its edge and shows the guide while
# held; the board keeps the snapped place, and Ctrl+Z puts the picture back.
# usage: drag_test.sh QUIVERLEN_EXECUTABLE [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

# The x position of item $2 in board.json $1.
x_of() { tr -d ' \n' < "$1" | sed -n "s/.*\"id\":$2,\"file\":\"[^\"]*\",\"pos\":\[\([^,]*\),.*/\1/p"; }

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4
  start_quiverlen drag "$board"
  sleep 1.5
  # Picture 2 (board 500..700) is dragged left until its left edge is 4 points from picture 1's
  # right edge (300): it snaps there.
  xdotool mousemove --window "$wid" 600 175 mousedown 1
  # The press frame's movement belongs to no drag: under load the first steps would fall into it.
  sleep 0.3
  for x in 590 560 520 480 440 410 404; do
    xdotool mousemove --window "$wid" "$x" 178
    sleep 0.05
  done
  sleep 0.5
  import -window root "$shots/drag-held.png"
  xdotool mouseup 1
  sleep 1.5  # the autosave
  cp "$board/board.json" "$shots/drag-after-move.json"
  xdotool key --window "$wid" ctrl+z
  sleep 1.5
  import -window root "$shots/drag-undone.png"
  stop_quiverlen drag
  exit 0
fi

test_setup "$@"
echo '{"check_updates": false, "animations": false}' > "$XDG_CONFIG_HOME/quiverlen/settings.json"

board="$work/board"
mkdir -p "$board/images"
convert -size 400x300 gradient:teal-navy "$board/images/a.png"
convert -size 400x300 gradient:gold-firebrick "$board/images/b.png"
cat > "$board/board.json" <<'JSON'
{"items": [
 {"id": 1, "file": "a.png", "pos": [100.0, 100.0], "size": [200.0, 150.0]},
 {"id": 2, "file": "b.png", "pos": [500.0, 100.0], "size": [200.0, 150.0]}
], "view": {"offset": [0.0, 0.0], "zoom": 1.0}, "next_id": 3}
JSON
in_x "$exe" "$shots" "$board"

moved=$(x_of "$shots/drag-after-move.json" 2)
[ "$moved" = "300.0" ] || fail "the dragged picture stands at x = $moved, not snapped to 300"
back=$(x_of "$board/board.json" 2)
[ "$back" = "500.0" ] || fail "after Ctrl+Z the picture stands at x = $back, not 500"
# The centre lines line up: while held, the guide crosses picture 1 at screen y 175, which
# looks different there once the drag is over.
held=$(pixel "$shots/drag-held.png" 200 175)
after=$(pixel "$shots/drag-undone.png" 200 175)
[ "$held" != "$after" ] || fail "no snap guide along the centres: $held while held and after"
echo "drag: snapped to x = 300 with the guide, Ctrl+Z put it back; screenshots $shots/drag-*.png"
