#!/usr/bin/env bash
# The export window on a board of pictures, notes and captions: Ctrl+E shows it; a watermark
# typed and Enter write a PNG into exports/ and show the notice; Escape closes it again and the
# board is saved within a second; "Save PDF…", with a stand-in zenity that answers a name without
# an extension, writes the contact sheet with ".pdf" appended.
# usage: export_test.sh QUIVERLEN_EXECUTABLE [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

# Waits up to $2 seconds for the file $1 to exist.
wait_for_file() {
  for _ in $(seq $(($2 * 10))); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4
  start_quiverlen export "$board"
  sleep 2
  xdotool key --window "$wid" ctrl+e
  sleep 0.8
  import -window root "$shots/export-window.png"
  # Into the watermark field, a text, then Enter.
  xdotool mousemove --window "$wid" "$FIELD_X" "$FIELD_Y" click 1
  sleep 0.3
  xdotool type --window "$wid" --delay 40 "(c) Ana Ruiz"
  sleep 0.2
  xdotool key --window "$wid" Return
  wait_for_file "$board/exports" 20 || fail "no exports folder"
  for _ in $(seq 100); do
    png=$(find "$board/exports" -name 'quiverlen-*.png' | head -n 1)
    [ -n "$png" ] && break
    sleep 0.1
  done
  [ -n "$png" ] || fail "no PNG in exports/"
  sleep 1
  import -window root "$shots/export-notice.png"
  cp "$png" "$shots/export-written.png"

  # Opened again and closed with Escape: the board is written within a second.
  rm -f "$board/board.json"
  xdotool key --window "$wid" ctrl+e
  sleep 0.5
  xdotool key --window "$wid" Escape
  wait_for_file "$board/board.json" 2 || fail "board.json not written within 1 s of Escape"
  cp "$board/board.json" "$shots/export-board.json"

  # The contact sheet through the stand-in dialog.
  xdotool key --window "$wid" ctrl+e
  sleep 0.5
  xdotool mousemove --window "$wid" "$SAVE_PDF_X" "$SAVE_PDF_Y" click 1
  wait_for_file "$work/out/Reference sheet.pdf" 20 || fail "no contact sheet written"
  sleep 1
  import -window root "$shots/export-sheet-notice.png"
  stop_quiverlen export
  exit 0
fi

test_setup "$@"
export work
echo '{"check_updates": false, "animations": false}' > "$XDG_CONFIG_HOME/quiverlen/settings.json"
# The dialog program as the desktop layer finds it: first on PATH, answering without ".pdf".
mkdir -p "$work/bin" "$work/out"
cat > "$work/bin/zenity" <<SH
#!/bin/sh
echo "\$@" >> "$work/zenity-args.txt"
echo "$work/out/Reference sheet"
SH
chmod +x "$work/bin/zenity"
export PATH="$work/bin:$PATH"
export LC_ALL=C.UTF-8  # A4
# Where the centred window puts the watermark field and "Save PDF…" (export-window.png).
export FIELD_X=560 FIELD_Y=322 SAVE_PDF_X=495 SAVE_PDF_Y=557

board="$work/Mood board"
mkdir -p "$board/images"
convert -size 480x320 gradient:orange-purple "$board/images/sunset.png"
convert -size 300x420 gradient:teal-navy "$board/images/tall.png"
convert -size 400x400 plasma:fractal -seed 4 "$board/images/plasma.png" 2>/dev/null ||
  convert -size 400x400 gradient:yellow-green "$board/images/plasma.png"
cat > "$board/board.json" <<JSON
{"items": [
 {"id": 1, "file": "sunset.png", "pos": [40, 40], "size": [240, 160], "caption": "Sunset over the hills, warm light"},
 {"id": 2, "file": "tall.png", "pos": [320, 40], "size": [150, 210], "caption": "Cool shadows"},
 {"id": 3, "file": "plasma.png", "pos": [520, 40], "size": [200, 200]},
 {"id": 4, "file": "", "pos": [40, 300], "size": [180, 80], "kind": {"type": "Note", "text": "Palette: warm vs cool", "color": 0}},
 {"id": 5, "file": "", "pos": [260, 300], "size": [180, 80], "kind": {"type": "Note", "text": "Check the values", "color": 2}}
], "view": {"offset": [0.0, 0.0], "zoom": 1.0}, "next_id": 6}
JSON
in_x "$exe" "$shots" "$board"

identify "$shots/export-written.png" > /dev/null || fail "the exported PNG does not decode"
grep -q '"text": "(c) Ana Ruiz"' "$shots/export-board.json" || fail "the watermark text was not saved"
sheet="$work/out/Reference sheet.pdf"
[ ! -e "$work/out/Reference sheet.pdf.tmp" ] || fail "the temporary file was left"
grep -q -- "--save" "$work/zenity-args.txt" || fail "zenity was not asked to save"
qpdf --check "$sheet" > "$shots/export-qpdf.txt" || fail "qpdf --check failed: $(cat "$shots/export-qpdf.txt")"
pdfinfo "$sheet" > "$shots/export-pdfinfo.txt"
grep -q '^Pages: *1$' "$shots/export-pdfinfo.txt" || fail "not one page: $(cat "$shots/export-pdfinfo.txt")"
grep -q '^Title: *Mood board$' "$shots/export-pdfinfo.txt" || fail "wrong title: $(cat "$shots/export-pdfinfo.txt")"
grep -q 'A4' "$shots/export-pdfinfo.txt" || fail "not A4 under LC_ALL=C.UTF-8"
pdftoppm -r 60 -png -f 1 -l 1 "$sheet" "$shots/export-sheet"
echo "export: PNG $(identify -format '%wx%h' "$shots/export-written.png"), sheet $(grep Pages "$shots/export-pdfinfo.txt"); screenshots $shots/export-*.png"
