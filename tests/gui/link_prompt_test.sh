#!/usr/bin/env bash
# The add-a-link prompt as a user meets it: a Ctrl-click on empty canvas opens it at the click;
# a folder path in double quotes becomes a folder card; a single word shows the hint and keeps
# the prompt open with the word and the keys; a host typed without a scheme becomes a link card
# (on the loopback address, so nothing leaves the machine). Screenshots are kept for a look.
# usage: link_prompt_test.sh QUIVERLEN_EXECUTABLE [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

# Waits until board.json holds the pattern (the board saves 0.8 s after a change).
wait_for_board() {
  for _ in $(seq 1 40); do
    grep -q "$1" "$board/board.json" 2> /dev/null && return 0
    sleep 0.25
  done
  fail "board.json never held $1: $(cat "$board/board.json")"
}

# Held as a person holds a key: a tap within one batch of events would not reach the field.
press() {
  xdotool keydown "$1"
  sleep 0.1
  xdotool keyup "$1"
}

ctrl_click() {
  xdotool mousemove --window "$wid" "$1" "$2"
  sleep 0.3
  xdotool keydown ctrl click 1 keyup ctrl
  sleep 0.6
}

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4 refs=$5
  start_quiverlen link-prompt "$board"
  sleep 1
  xdotool windowfocus --sync "$wid"

  ctrl_click 500 300
  import -window root "$shots/link-prompt-open.png"
  xdotool type --delay 20 "\"$refs\""
  sleep 0.3
  import -window root "$shots/link-prompt-typed.png"
  press Return
  wait_for_board '"folder": true'
  grep -q "\"path\": \"$refs\"" "$board/board.json" || fail "the folder card names another path: $(cat "$board/board.json")"
  import -window root "$shots/link-prompt-folder.png"

  ctrl_click 700 520
  xdotool type --delay 20 word
  press Return
  sleep 0.6
  import -window root "$shots/link-prompt-word.png"
  # Still open and holding the keys: the word goes, an address comes. Were the board to take
  # them, Backspace would delete the selected folder card.
  for _ in 1 2 3 4; do press BackSpace; done
  xdotool type --delay 20 "127.0.0.1/p"
  press Return
  wait_for_board '"url": "https://127.0.0.1/p"'
  grep -q '"folder": true' "$board/board.json" || fail "the folder card went: $(cat "$board/board.json")"
  sleep 0.5
  import -window root "$shots/link-prompt-link.png"
  stop_quiverlen link-prompt
  exit 0
fi

test_setup "$@"

board="$work/board"
mkdir -p "$board" "$work/Refs"
cat > "$board/board.json" << 'JSON'
{"items": [{"id": 1, "file": "", "pos": [80, 80], "size": [260, 47.4], "kind": {"type": "Note", "text": "a note", "color": 0}}], "view": {"offset": [0, 0], "zoom": 1}, "next_id": 2}
JSON

in_x "$exe" "$shots" "$board" "$work/Refs"
echo "link_prompt: folder and link cards from the prompt; screenshots $shots/link-prompt-*.png"
