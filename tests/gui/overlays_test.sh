#!/usr/bin/env bash
# The panels over the board as a user meets them: a note typed right after N, the search bar
# counting and dimming, the tags window, a caption after a double-click, and the adjust window
# with its one undo step. Screenshots of each are kept.
# usage: overlays_test.sh QUIVERLEN_EXECUTABLE [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

# The board's file once the autosave has run.
saved() {
  sleep 1.5
  cat "$board/board.json"
}

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4
  start_quiverlen overlays "$board"
  sleep 1
  xdotool windowfocus --sync "$wid"

  # N at the pointer, typed at once; Escape ends the edit and keeps the text.
  xdotool mousemove --window "$wid" 100 100
  sleep 0.3
  xdotool key n
  xdotool type --delay 30 "Cobalt and umber"
  xdotool key Escape
  sleep 0.5
  import -window root "$shots/overlays-note.png"
  saved | grep -q '"text": "Cobalt and umber"' || fail "the note's text was not kept: $(cat "$board/board.json")"

  xdotool mousemove --window "$wid" 100 300
  sleep 0.3
  xdotool key n
  xdotool type --delay 30 "Rose madder"
  xdotool key Escape
  sleep 0.5
  saved | grep -q '"text": "Rose madder"' || fail "the second note's text was not kept"

  # A double-click on the picture edits its caption.
  xdotool mousemove --window "$wid" 850 500 click --repeat 2 --delay 80 1
  sleep 0.5
  xdotool type --delay 30 "Velloran"
  sleep 0.3
  import -window root "$shots/overlays-caption.png"
  xdotool key Return
  saved | grep -q '"caption": "Velloran"' || fail "the caption was not kept: $(cat "$board/board.json")"

  # A with the picture selected; Brightness up, Done, then Ctrl+Z.
  xdotool mousemove --window "$wid" 850 500 click 1
  sleep 0.3
  xdotool key a
  sleep 0.5
  import -window root "$shots/overlays-adjust.png"
  # Under Xvfb the toolkit's pointer stands still while a button is held (SDL captures it),
  # so the slider is pressed where the value goes: a drag of no length.
  xdotool mousemove --window "$wid" $((slider_x + 44)) "$slider_y"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.3
  xdotool mouseup 1
  sleep 0.3
  import -window root "$shots/overlays-adjusted.png"
  xdotool mousemove --window "$wid" "$done_x" "$done_y" click 1
  saved | grep -q '"brightness": [1-9]' || fail "the brightness was not changed: $(cat "$board/board.json")"
  xdotool key ctrl+z
  saved | grep -q '"brightness"' && fail "Ctrl+Z did not take the adjustment back"
  xdotool key Escape  # nothing selected
  sleep 0.3
  import -window root "$shots/overlays-before-search.png"

  # Ctrl+F and a word: what does not match is dimmed (the picture's middle is a plain colour;
  # notes are still drawn as outlines without a body).
  xdotool key ctrl+f
  xdotool type --delay 30 "cobalt"
  sleep 0.5
  import -window root "$shots/overlays-search.png"
  [ "$(pixel "$shots/overlays-before-search.png" 850 500)" != "$(pixel "$shots/overlays-search.png" 850 500)" ] ||
    fail "the picture that does not match is not dimmed"
  # Enter selects the match, zooms to it and closes the bar (its field's colour is gone).
  field=$(pixel "$shots/overlays-search.png" 500 28)
  xdotool key Return
  sleep 0.8
  import -window root "$shots/overlays-selected.png"
  [ "$(pixel "$shots/overlays-selected.png" 500 28)" != "$field" ] || fail "Enter did not close the search"

  # Ctrl+T tags the selected note; the next tag is typed right after Enter.
  xdotool key ctrl+t
  xdotool type --delay 30 "  Blue  Hour "
  xdotool key Return
  xdotool type --delay 30 "dusk"
  xdotool key Return
  sleep 0.5
  import -window root "$shots/overlays-tags.png"
  xdotool key Escape
  saved | grep -q '"blue hour"' || fail "the tag was not added: $(cat "$board/board.json")"
  saved | grep -q '"dusk"' || fail "the tag typed after Enter was not added: $(cat "$board/board.json")"

  stop_quiverlen overlays
  exit 0
fi

test_setup "$@"

board="$work/board"
mkdir -p "$board/images"
convert -size 300x200 gradient:orange-purple "$board/images/photo.png"
cat > "$board/board.json" << 'JSON'
{"items": [{"id": 1, "file": "photo.png", "pos": [700, 400], "size": [300, 200]}], "view": {"offset": [0, 0], "zoom": 1}, "next_id": 2}
JSON
# Where the adjust window's Brightness slider and Done button are (window at the top right).
export slider_x=1156 slider_y=100 done_x=1051 done_y=203
in_x "$exe" "$shots" "$board"
echo "overlays: note, search, tags, caption and adjust work in the window; screenshots $shots/overlays-*.png"
