#!/usr/bin/env bash
# F1 shows the shortcuts panel over the board and F1 again hides it, in English and in Spanish.
# Screenshots of the panel are kept for a look at its glyphs.
# usage: help_test.sh QUIVERLEN_EXECUTABLE [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

panel="srgb(18,19,22)"

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4 lang=$5
  start_quiverlen "help-$lang" "$board"
  sleep 1
  xdotool windowfocus --sync "$wid"
  xdotool mousemove --window "$wid" 400 400
  sleep 0.5
  import -window root "$shots/help-$lang-closed.png"
  # The right margin of the panel, where no text is drawn.
  [ "$(pixel "$shots/help-$lang-closed.png" 1262 300)" != "$panel" ] || fail "the help shows before F1 ($lang)"
  xdotool key F1
  sleep 1
  import -window root "$shots/help-$lang.png"
  [ "$(pixel "$shots/help-$lang.png" 1262 300)" = "$panel" ] || fail "F1 shows no help panel ($lang)"
  xdotool key F1
  sleep 1
  import -window root "$shots/help-$lang-hidden.png"
  [ "$(pixel "$shots/help-$lang-hidden.png" 1262 300)" != "$panel" ] || fail "F1 again leaves the help ($lang)"
  stop_quiverlen "help-$lang"
  exit 0
fi

test_setup "$@"

# A board with a note opens with the help closed.
board="$work/board"
mkdir -p "$board"
cat > "$board/board.json" << 'JSON'
{"items": [{"id": 1, "file": "", "pos": [80, 300], "size": [260, 47.4], "kind": {"type": "Note", "text": "a note", "color": 0}}], "view": {"offset": [0, 0], "zoom": 1}, "next_id": 2}
JSON

for lang in en es; do
  echo "{\"check_updates\": false, \"language\": \"$lang\"}" > "$XDG_CONFIG_HOME/quiverlen/settings.json"
  in_x "$exe" "$shots" "$board" "$lang"
done
echo "help: F1 shows and hides the panel in English and Spanish; screenshots $shots/help-en.png, $shots/help-es.png"
