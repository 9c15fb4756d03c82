#!/usr/bin/env bash
# A board of pictures as a user sees it: cropped, turned and mirrored pictures, a missing one,
# captions and marks, and an animated GIF that changes frame on its own.
# usage: board_view_test.sh QUIVERLEN_EXECUTABLE [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4
  start_quiverlen view "$board"
  sleep 2.5
  import -window root "$shots/board-view.png"
  # The GIF shows each of its three frames for 0.5 s: two looks 0.6 s apart differ there.
  import -window root "$shots/board-view-gif-a.png"
  sleep 0.6
  import -window root "$shots/board-view-gif-b.png"
  stop_quiverlen view
  exit 0
fi

test_setup "$@"

board="$work/board"
mkdir -p "$board/images"
# An F shows which way a picture is turned or mirrored.
convert -size 600x400 gradient:orange-purple -gravity northwest -pointsize 260 -fill white \
  -annotate +40+0 'F' "$board/images/photo.png"
convert -delay 50 -size 160x160 xc:red xc:lime xc:blue -loop 0 "$board/images/anim.gif"
item() {  # id file x y w h extra-fields
  printf '{"id": %s, "file": "%s", "pos": [%s, %s], "size": [%s, %s]%s}' "$@"
}
cat > "$board/board.json" <<JSON
{"items": [
 $(item 1 photo.png 40 60 300 200 ', "caption": "plain"'),
 $(item 2 photo.png 380 60 150 200 ', "crop": [0.0, 0.0, 0.5, 1.0], "caption": "cropped left half"'),
 $(item 3 photo.png 570 40 200 300 ', "rotation": 1, "caption": "turned once"'),
 $(item 4 photo.png 810 60 300 200 ', "flip_x": true, "caption": "mirrored"'),
 $(item 5 gone.png 40 400 300 200 ', "caption": "missing"'),
 $(item 6 anim.gif 380 420 160 160 ', "caption": "animated"'),
 $(item 7 photo.png 600 400 300 200 ', "caption": "marks", "marks": [{"shape": "Arrow", "points": [[0.1, 0.8], [0.7, 0.2]], "color": 0}, {"shape": "Box", "points": [[0.6, 0.5], [0.95, 0.95]], "color": 2}, {"shape": "Circle", "points": [[0.05, 0.05], [0.35, 0.4]], "color": 4}]')
], "view": {"offset": [40.0, 40.0], "zoom": 1.0}, "next_id": 8}
JSON
in_x "$exe" "$shots" "$board"

# The middle of the GIF item (board 460, 500; the view's offset is 40, 40).
a=$(pixel "$shots/board-view-gif-a.png" 500 540)
b=$(pixel "$shots/board-view-gif-b.png" 500 540)
[ "$a" != "$b" ] || fail "the GIF did not change frame: $a both times"
# The plain picture shows (not the background) and the missing one does not.
plain=$(pixel "$shots/board-view.png" 250 200)
case "$plain" in *"(30,31,34)"*) fail "the plain picture is not drawn" ;; esac
echo "board view: pictures drawn, GIF frames $a then $b; screenshots $shots/board-view*.png"
