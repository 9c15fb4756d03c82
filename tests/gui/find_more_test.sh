#!/usr/bin/env bash
# Find more on a boards root of three other boards of generated pictures, one holding the
# query's mirror image: the picture's menu starts the search (spinner, then the mirror first at
# 100%), "Similar palette" ranks the same results anew, a click copies the first picture right
# of the query, every board gains its signatures.json, and the web tab's "Unsplash" hands an
# https address to the browser (an xdg-open stub here).
# usage: find_more_test.sh QUIVERLEN_EXECUTABLE [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

# A click as a person makes it: the pointer rests on the spot for a frame first.
click() {
  xdotool mousemove --window "$wid" "$1" "$2"
  sleep 0.3
  xdotool click "${3:-1}"
  sleep 0.5
}
shot() { import -window root "$shots/find-more-$1.png"; }

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4
  start_quiverlen find-more "$board"
  sleep 2
  xdotool windowfocus --sync "$wid"
  click 250 250 3  # the picture's menu
  shot menu
  xdotool mousemove --window "$wid" 288 487 click 1  # Find similar
  sleep 0.15
  shot scanning
  sleep 3
  shot values
  click 957 130  # the first tile: the mirror image
  shot copied
  click 1019 49  # Similar palette
  shot palette
  click 1104 49  # Search the web
  shot web
  click 1024 145  # Unsplash
  stop_quiverlen find-more
  exit 0
fi

test_setup "$@"
root="$XDG_DATA_HOME/quiverlen"
board="$root/query"
mkdir -p "$board/images"
# An asymmetric picture: a warm gradient with a dark block near its left edge.
convert -size 1800x1200 gradient:red-yellow -fill '#202040' -draw 'rectangle 150,300 600,900' \
  "$board/images/query.png"
item() {  # id file x y w h
  printf '{"id": %s, "file": "%s", "pos": [%s, %s], "size": [%s, %s]}' "$@"
}
cat > "$board/board.json" << JSON
{"items": [{"id": 1, "file": "query.png", "pos": [100, 150], "size": [300, 200], "tags": ["oak", "tree"]}],
 "view": {"offset": [0.0, 0.0], "zoom": 1.0}, "next_id": 2}
JSON
# alpha: the mirror image; beta: the same colours turned on their side; gamma: the same values
# in gray, and cooler pictures besides.
other_board() {  # name files…
  local name=$1
  shift
  local items="" id=1
  for file in "$@"; do
    items+="${items:+, }$(item "$id" "$file" $((id * 320)) 100 300 200)"
    id=$((id + 1))
  done
  echo "{\"items\": [$items], \"view\": {\"offset\": [0.0, 0.0], \"zoom\": 1.0}, \"next_id\": $id}" \
    > "$root/$name/board.json"
}
mkdir -p "$root"/{alpha,beta,gamma}/images
convert "$board/images/query.png" -flop "$root/alpha/images/mirror.png"
convert -size 1800x1200 gradient:navy-cyan "$root/alpha/images/cool.png"
convert "$board/images/query.png" -rotate 90 "$root/beta/images/turned.png"
convert -size 1800x1200 gradient:green-white "$root/beta/images/fresh.png"
convert "$board/images/query.png" -colorspace gray "$root/gamma/images/gray.png"
convert -size 1800x1200 plasma:fractal -seed 5 "$root/gamma/images/plasma.png" 2> /dev/null ||
  convert -size 1800x1200 gradient:orange-purple "$root/gamma/images/plasma.png"
other_board alpha mirror.png cool.png
other_board beta turned.png fresh.png
other_board gamma gray.png plasma.png

stub_browser

in_x "$exe" "$shots" "$board"
[ ! -s "$shots/find-more-stderr.txt" ] || fail "it wrote: $(cat "$shots/find-more-stderr.txt")"
# The mirror's dark block is on the right of the first tile, under its 100% caption.
[ "$(pixel "$shots/find-more-values.png" 990 130)" = "srgb(32,32,64)" ] || fail "the mirror is not first"
[ "$(pixel "$shots/find-more-palette.png" 990 130)" != "$(pixel "$shots/find-more-values.png" 990 130)" ] ||
  fail "Similar palette kept the order"
for name in query alpha beta gamma; do
  [ -s "$root/$name/signatures.json" ] || fail "$name has no signatures.json"
done
python3 - "$board" "$root/alpha/images/mirror.png" << 'PY'
import json, sys
board, mirror = sys.argv[1], open(sys.argv[2], "rb").read()
items = json.load(open(board + "/board.json"))["items"]
def fail(text):
    sys.exit("FAIL: " + text)
if len(items) != 2: fail("%d items" % len(items))
copy = items[1]
if open(board + "/images/" + copy["file"], "rb").read() != mirror: fail("the copy is not the mirror")
centre = [copy["pos"][i] + copy["size"][i] / 2 for i in (0, 1)]
# 0.6 × the query's width right of its right edge, at its vertical centre.
if abs(centre[0] - 580) > 0.01 or abs(centre[1] - 250) > 0.01: fail("the copy is centred at %r" % centre)
print("board: the mirror copied as %s, centred at %r" % (copy["file"], centre))
PY
opened=$(cat "$work/opened.txt" 2> /dev/null || true)
[ "$opened" = "https://unsplash.com/s/photos/oak-tree?color=orange" ] || fail "Unsplash opened: $opened"
echo "find-more: screenshots $shots/find-more-*.png"
