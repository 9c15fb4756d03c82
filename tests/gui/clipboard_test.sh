#!/usr/bin/env bash
# The clipboard as a user meets it: a picture copied by another program pasted with Ctrl+V,
# the selection copied with Ctrl+C and read back by another program, the board and picture
# menus of a right click, and the ring while Q is held. Screenshots of each are kept.
# usage: clipboard_test.sh QUIVERLEN_EXECUTABLE [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4 fixture=$5
  start_quiverlen clipboard "$board"
  sleep 1
  xdotool windowfocus --sync "$wid"

  # Another program owns a picture; Ctrl+V puts it on the board at the pointer.
  xclip -selection clipboard -t image/png -i "$fixture"
  xdotool mousemove --window "$wid" 400 300
  sleep 0.3
  xdotool key ctrl+v
  sleep 1
  import -window root "$shots/clipboard-pasted.png"
  [ "$(ls "$board/images" | wc -l)" -eq 1 ] || fail "the pasted picture was not stored: $(ls "$board/images")"
  [ "$(pixel "$shots/clipboard-pasted.png" 400 300)" != "$(pixel "$shots/clipboard-pasted.png" 1000 700)" ] ||
    fail "the pasted picture is not shown"

  # The pasted picture is selected: Ctrl+C hands it to the clipboard as a PNG of its size.
  xdotool key ctrl+c
  sleep 1.5
  timeout 10 xclip -selection clipboard -o -t image/png > "$shots/clipboard-copied.png" ||
    fail "nothing to read back after Ctrl+C"
  [ "$(identify -format '%wx%h' "$shots/clipboard-copied.png")" = "240x160" ] ||
    fail "the copy is not the picture's size: $(identify "$shots/clipboard-copied.png")"

  # A right click on empty space: the board menu; Escape closes it.
  xdotool mousemove --window "$wid" 900 200 click 3
  sleep 0.6
  import -window root "$shots/clipboard-board-menu.png"
  xdotool key Escape
  sleep 0.5
  import -window root "$shots/clipboard-menu-closed.png"
  [ "$(pixel "$shots/clipboard-menu-closed.png" 960 300)" = "$(pixel "$shots/clipboard-pasted.png" 960 300)" ] ||
    fail "Escape did not close the menu"
  # On the picture: the picture menu.
  xdotool mousemove --window "$wid" 400 300 click 3
  sleep 0.6
  import -window root "$shots/clipboard-picture-menu.png"
  [ "$(pixel "$shots/clipboard-picture-menu.png" 480 340)" != "$(pixel "$shots/clipboard-pasted.png" 480 340)" ] ||
    fail "no menu shows beside the picture"
  xdotool key Escape
  sleep 0.3

  # Q held over empty space with nothing selected: the board ring; released straight above
  # the centre, a note.
  xdotool mousemove --window "$wid" 900 450 click 1
  sleep 0.3
  xdotool keydown q
  sleep 0.3
  xdotool mousemove --window "$wid" 900 395
  sleep 0.5
  import -window root "$shots/clipboard-ring.png"
  xdotool keyup q
  sleep 0.5
  xdotool type --delay 30 "Ring note"
  xdotool key Escape
  sleep 1.5
  grep -q '"text": "Ring note"' "$board/board.json" || fail "releasing Q over Note added no note: $(cat "$board/board.json")"

  stop_quiverlen clipboard
  exit 0
fi

test_setup "$@"
command -v xclip > /dev/null || fail "xclip is not installed (scripts/install-deps)"
board="$work/board"
fixture="$work/fixture.png"
convert -size 240x160 gradient:teal-gold "$fixture"
in_x "$exe" "$shots" "$board" "$fixture"
echo "clipboard: paste, copy, menus and the ring work in the window; screenshots $shots/clipboard-*.png"
