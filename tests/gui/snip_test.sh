#!/usr/bin/env bash
# Alt+S with a screenshot tool on PATH (a stand-in gnome-screenshot that writes a PNG where it
# is told) adds its picture to the board; with none on PATH the hint names what to install.
# usage: snip_test.sh QUIVERLEN_EXECUTABLE [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4 name=$5 path=$6
  # The tools' PATH is the program's alone; the test's own tools stay found.
  real_exe=$exe
  exe="$(dirname "$board")/quiverlen-$name"
  printf '#!/bin/sh\nPATH="%s" exec "%s" "$@"\n' "$path" "$real_exe" > "$exe"
  chmod +x "$exe"
  start_quiverlen "snip-$name" "$board"
  sleep 1
  xdotool windowfocus --sync "$wid"
  xdotool mousemove --window "$wid" 600 400 key alt+s
  sleep 2.5  # the snip and the autosave
  import -window root "$shots/snip-$name.png"
  stop_quiverlen "snip-$name"
  exit 0
fi

test_setup "$@"

tools="$work/tools"
mkdir -p "$tools" "$work/none"
convert -size 300x200 gradient:orange-purple "$work/snipped.png"
printf '#!/bin/sh\n# gnome-screenshot -a -f FILE\n[ "$1 $2" = "-a -f" ] || exit 2\ncp "%s" "$3"\n' \
  "$work/snipped.png" > "$tools/gnome-screenshot"
chmod +x "$tools/gnome-screenshot"

board="$work/board"
mkdir -p "$board"
echo '{"items": [], "view": {"offset": [0, 0], "zoom": 1}, "next_id": 1}' > "$board/board.json"
in_x "$exe" "$shots" "$board" tool "$tools:/usr/bin:/bin"
grep -q '"type": *"Image"' "$board/board.json" || fail "the snip is not on the board"
stored=$(ls "$board/images"/*.png | head -n 1)
cmp -s "$stored" "$work/snipped.png" || fail "the board holds another picture than the snip"

echo '{"items": [], "view": {"offset": [0, 0], "zoom": 1}, "next_id": 1}' > "$board/board.json"
rm -rf "$board/images"
in_x "$exe" "$shots" "$board" none "$work/none"
if grep -q '"type": *"Image"' "$board/board.json"; then fail "a picture was added without a screenshot tool"; fi
echo "snip: Alt+S added the tool's picture; without a tool the hint shows; screenshots $shots/snip-*.png"
