#!/usr/bin/env bash
# Every kind of item with its own look: a picture with marks and a caption, a palette, notes in
# the five colours, a frame, image slots, file and link cards, a video link, drawings; locked,
# pinned, tagged and grouped items. Then Ctrl+A, a picture held over the empty slot, and the
# board zoomed out until the texts go.
# usage: looks_test.sh QUIVERLEN_EXECUTABLE [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4
  start_quiverlen looks "$board"
  sleep 2.5
  import -window root "$shots/looks-opened.png"
  xdotool key --window "$wid" ctrl+a
  sleep 0.5
  import -window root "$shots/looks-selected.png"
  # A click on empty board clears the selection; then the picture is held over the empty slot.
  xdotool mousemove --window "$wid" 700 260 click 1
  sleep 0.3
  xdotool mousemove --window "$wid" 160 120 mousedown 1
  for p in "180 160" "230 250" "300 340" "360 420" "400 460" "410 470"; do
    # shellcheck disable=SC2086
    xdotool mousemove --window "$wid" $p
    sleep 0.05
  done
  sleep 0.5
  import -window root "$shots/looks-held.png"
  xdotool mouseup 1
  sleep 0.5
  xdotool mousemove --window "$wid" 640 400
  for _ in $(seq 12); do
    xdotool click --window "$wid" 5
    sleep 0.05
  done
  sleep 1.5  # the autosave writes the view
  import -window root "$shots/looks-zoomed-out.png"
  cp "$board/board.json" "$shots/looks-after.json"
  stop_quiverlen looks
  exit 0
fi

test_setup "$@"
echo '{"check_updates": false, "animations": false}' > "$XDG_CONFIG_HOME/quiverlen/settings.json"

board="$work/board"
mkdir -p "$board/images"
convert -size 480x320 gradient:orange-purple "$board/images/photo.png"
convert -size 320x180 gradient:teal-navy "$board/images/thumb.png"
item() {  # id file x y w h extra-fields
  printf '{"id": %s, "file": "%s", "pos": [%s, %s], "size": [%s, %s]%s}' "$@"
}
kind() { printf ', "kind": {"type": "%s"%s}' "$@"; }
drawing() {  # shape from to
  kind Drawing ", \"mark\": {\"shape\": \"$1\", \"points\": [$2, $3], \"color\": $4}"
}
cat > "$board/board.json" <<JSON
{"items": [
 $(item 1 photo.png 40 40 240 160 ', "caption": "A caption under the picture", "tags": ["sky", "warm light"], "marks": [{"shape": "Arrow", "points": [[0.1, 0.8], [0.7, 0.2]], "color": 1}]'),
 $(item 2 "" 320 40 480 80 "$(kind Palette ', "colors": [[255, 255, 255], [20, 20, 20], [200, 40, 40], [40, 160, 60], [50, 90, 220], [240, 200, 40]]') , \"locked\": true"),
 $(item 3 "" 840 40 400 200 "$(kind Frame ', "title": "Frame\ttitle\nwith a break"')"),
 $(item 4 "" 40 280 150 70 "$(kind Note ', "text": "Warm light", "color": 0')"),
 $(item 5 "" 200 280 150 70 "$(kind Note ', "text": "Pink note with more words than fit", "color": 1')"),
 $(item 6 "" 360 280 150 70 "$(kind Note ', "text": "Blue", "color": 2')"),
 $(item 7 "" 520 280 150 70 "$(kind Note ', "text": "Green", "color": 3') , \"tags\": [\"todo\"]"),
 $(item 8 "" 680 280 150 70 "$(kind Note ', "text": "", "color": 4')"),
 $(item 9 "" 40 400 220 150 "$(kind Placeholder ', "label": "Hero shot"')"),
 $(item 10 "" 300 400 220 150 "$(kind Placeholder ', "label": ""')"),
 $(item 11 "" 560 400 300 76 "$(kind File ', "path": "/home/ana/refs/Layers.psd"') , \"group\": 1"),
 $(item 12 "" 880 400 300 76 "$(kind File ', "path": "/home/ana/refs/Report.final.PDF"') , \"group\": 1"),
 $(item 13 "" 560 490 300 76 "$(kind File ', "path": "/home/ana/refs", "folder": true')"),
 $(item 14 "" 880 490 300 76 "$(kind File ', "path": "/usr/share/applications/krita.desktop"')"),
 $(item 15 "" 560 580 300 76 "$(kind File ', "path": "/home/ana/README"')"),
 $(item 16 "" 880 580 300 76 "$(kind Link ', "url": "https://user:secret@www.example.org/page", "title": "Example page\nsecond line"')"),
 $(item 17 thumb.png 560 670 200 112 "$(kind Link ', "url": "https://www.youtube.com/watch?v=dQw4w9WgXcQ", "title": "A video"')"),
 $(item 18 "" 860 290 80 80 "$(drawing Pen '[0.1, 0.9]' '[0.5, 0.2], [0.9, 0.8]' 0)"),
 $(item 19 "" 950 290 80 80 "$(drawing Arrow '[0.1, 0.9]' '[0.9, 0.1]' 2) , \"locked\": true"),
 $(item 20 "" 1040 290 80 80 "$(drawing Circle '[0.1, 0.1]' '[0.9, 0.9]' 3)"),
 $(item 21 "" 1130 290 80 80 "$(drawing Box '[0.1, 0.1]' '[0.9, 0.9]' 4) , \"pinned\": [1180.0, 700.0, 80.0, 80.0], \"locked\": true"),
 $(item 22 "" 800 670 60 60 "$(drawing Circle '[0.0, 0.0]' '[1.0, 1.0]' 5) , \"pinned\": [1090.0, 700.0, 80.0, 80.0]")
], "view": {"offset": [0.0, 0.0], "zoom": 1.0}, "next_id": 23}
JSON
in_x "$exe" "$shots" "$board"

# The first note's body, below its one line of text.
body=$(pixel "$shots/looks-opened.png" 170 318)
[ "$body" = "srgb(247,226,124)" ] || fail "the yellow note's body is $body"
# The locked palette's badge disc darkens the white swatch beside its lock.
disc=$(pixel "$shots/looks-opened.png" 779 53)
case "$disc" in "srgb(8"*|"srgb(9"*) ;; *) fail "no badge disc on the locked palette: $disc" ;; esac
# The empty slot's accent ring shows while the picture is held over it, and only then.
plain_slot=$(pixel "$shots/looks-opened.png" 295 470)
held_slot=$(pixel "$shots/looks-held.png" 295 470)
[ "$held_slot" = "srgb(90,160,255)" ] || fail "the slot under the held picture is not lit: $held_slot"
[ "$plain_slot" != "$held_slot" ] || fail "the slot is lit before anything is held over it"
zoom=$(tr -d ' \n' < "$shots/looks-after.json" | sed -n 's/.*"zoom":\([0-9.]*\).*/\1/p')
awk -v z="$zoom" 'BEGIN { exit !(z > 0.25 && z < 0.35) }' || fail "the wheel zoomed to $zoom, not about 0.3"
echo "looks: note $body, badge disc $disc, slot $plain_slot then $held_slot, zoomed out to $zoom; screenshots $shots/looks-*.png"
