#!/usr/bin/env bash
# The study tools on a board of coloured pictures, driven by keys and the mouse: a values view,
# the whole board in values, the golden spiral, a palette card, three items aligned and spaced,
# the colour picker's readout and a crop. Screenshots of each are kept for a look.
# usage: study_test.sh QUIVERLEN_EXECUTABLE [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

click_at() { xdotool mousemove --window "$wid" "$1" "$2" click 1; sleep 0.3; }
key() { xdotool key --window "$wid" "$@"; sleep 0.4; }
shot() { sleep 0.8; import -window root "$shots/study-$1.png"; }

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4
  start_quiverlen study "$board"
  sleep 2
  xdotool windowfocus --sync "$wid"

  click_at 190 160
  key v
  shot values
  key shift+b
  shot board-values
  key shift+b shift+b

  click_at 550 160
  key c c c
  shot spiral

  click_at 190 160
  key p
  sleep 1
  shot palette

  click_at 810 100
  xdotool keydown shift
  click_at 950 160
  click_at 1150 70
  xdotool keyup shift
  key alt+Down alt+h
  shot row

  key Escape i
  xdotool mousemove --window "$wid" 140 555
  shot picker
  click_at 140 555
  shot copied
  key i

  click_at 550 550
  key x
  xdotool mousemove --window "$wid" 430 470 mousedown 1
  for step in 1 2 3 4 5 6; do
    xdotool mousemove --window "$wid" $((430 + step * 30)) $((470 + step * 22))
    sleep 0.05
  done
  shot crop-drag
  xdotool mouseup 1
  shot crop
  key Return
  stop_quiverlen study
  exit 0
fi

test_setup "$@"

board="$work/board"
mkdir -p "$board/images"
convert -size 600x400 gradient:red-yellow "$board/images/warm.png"
convert -size 600x400 gradient:navy-cyan "$board/images/cool.png"
convert -size 100x100 xc:'#3c8c50' "$board/images/green.png"
convert -size 100x100 xc:red "$board/images/red.png"
convert -size 600x400 plasma:fractal -seed 7 "$board/images/photo.png" 2> /dev/null ||
  convert -size 600x400 gradient:orange-purple "$board/images/photo.png"
item() {  # id file x y w h
  printf '{"id": %s, "file": "%s", "pos": [%s, %s], "size": [%s, %s]}' "$@"
}
cat > "$board/board.json" <<JSON
{"items": [
 $(item 1 warm.png 40 60 300 200),
 $(item 2 cool.png 400 60 300 200),
 $(item 3 green.png 760 60 100 80),
 $(item 4 green.png 900 100 100 120),
 $(item 5 green.png 1100 40 100 60),
 $(item 6 red.png 40 480 200 150),
 $(item 7 photo.png 400 450 300 200)
], "view": {"offset": [0.0, 0.0], "zoom": 1.0}, "next_id": 8}
JSON
in_x "$exe" "$shots" "$board"

# The values view shows the warm picture in grays; the red picture is pure red.
values=$(pixel "$shots/study-values.png" 190 160)
[[ "$values" =~ srgb\(([0-9]+),([0-9]+),([0-9]+)\) ]] || fail "no pixel read: $values"
[ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[2]}" ] && [ "${BASH_REMATCH[2]}" = "${BASH_REMATCH[3]}" ] ||
  fail "the values view is not gray: $values"
[ "$(pixel "$shots/study-values.png" 140 555)" = "srgb(255,0,0)" ] || fail "the red picture is not red"
# What the board holds after the close: the guide, the palette, the row and the crop.
python3 - "$board/board.json" <<'PY'
import json, sys
items = {i["id"]: i for i in json.load(open(sys.argv[1]))["items"]}
def fail(text):
    sys.exit("FAIL: " + text)
if items[1].get("analysis") != "Values3": fail("V gave %r" % items[1].get("analysis"))
if items[2].get("guide") != "GoldenSpiral": fail("C C C gave %r" % items[2].get("guide"))
palettes = [i for i in items.values() if isinstance(i.get("kind"), dict) and i["kind"].get("type") == "Palette"]
if len(palettes) != 1: fail("%d palette cards" % len(palettes))
card = palettes[0]
if abs(card["pos"][0] - 40) > 0.01 or not 260 < card["pos"][1] < 300: fail("palette card at %r" % card["pos"])
bottoms = sorted(round(items[i]["pos"][1] + items[i]["size"][1], 3) for i in (3, 4, 5))
if len(set(bottoms)) != 1: fail("bottoms %r" % bottoms)
xs = sorted(items[i]["pos"][0] for i in (3, 4, 5))
if [round(x, 3) for x in xs] != [760, 930, 1100]: fail("spacing %r" % xs)
crop = items[7].get("crop", [0, 0, 1, 1])
if crop == [0, 0, 1, 1]: fail("no crop")
print("board: values, spiral, palette %r, row %r, crop %r" % (card["kind"]["colors"][:2], xs, crop))
PY
echo "study: screenshots $shots/study-*.png"
