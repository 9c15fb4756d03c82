#!/usr/bin/env bash
# F1 shows the shortcuts panel over the board and F1 again hides it, in English and in Spanish.
# Screenshots of the panel are kept for a look at its glyphs.
# usage: help_test.sh QUIVERLEN_EXECUTABLE [SCREENSHOT_DIR]
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The colour of one screen pixel, as "srgb(r,g,b)".
pixel() {
  convert "$1" -format "%[pixel:p{$2,$3}]" info:
}

panel="srgb(18,19,22)"

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4 lang=$5
  "$exe" "$board" > "$shots/help-$lang-stdout.txt" 2> "$shots/help-$lang-stderr.txt" &
  pid=$!
  wid=$(timeout 30 xdotool search --sync --name '^Quiverlen 0\.5\.0' | head -n 1) || fail "no window appeared"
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
  kill -TERM "$pid"
  rc=0
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc: $(cat "$shots/help-$lang-stderr.txt")"
  exit 0
fi

exe=$(readlink -f "$1")
shots=${2:-$(mktemp -d)}
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/quiverlen"
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=C.UTF-8

# A board with a note opens with the help closed.
board="$work/board"
mkdir -p "$board"
cat > "$board/board.json" << 'EOF'
{"items": [{"id": 1, "file": "", "pos": [80, 300], "size": [260, 47.4], "kind": {"type": "Note", "text": "a note", "color": 0}}], "view": {"offset": [0, 0], "zoom": 1}, "next_id": 2}
EOF

for lang in en es; do
  echo "{\"check_updates\": false, \"language\": \"$lang\"}" > "$XDG_CONFIG_HOME/quiverlen/settings.json"
  xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" --inside-x "$exe" "$shots" "$board" "$lang"
done
echo "help: F1 shows and hides the panel in English and Spanish; screenshots $shots/help-en.png, $shots/help-es.png"
