#!/usr/bin/env bash
# A 3-page PDF dropped on the window becomes a grid of its pages, selected and captioned, drawn
# by a helper process: the board window never loads the PDF reader. A password-protected one
# becomes a file card with the reason in the hint line. A copy of the program without its PDF
# reader beside it takes a PDF as a file card and says why.
# usage: pdf_drop_test.sh QUIVERLEN_EXECUTABLE XDND_DROP MAKE_PDF [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 drop=$3 shots=$4 board=$5 files=$6 bare=$7
  start_quiverlen pdf-drop "$board"
  sleep 1
  xdotool windowfocus --sync "$wid"
  xdotool key F1  # a new board shows the help over the right half
  # The pointer goes where a file manager's drag would leave it.
  xdotool mousemove --window "$wid" 640 400
  sleep 0.5
  "$drop" "$wid" 640 400 "$files/notes.pdf" || fail "the window did not take the PDF"
  sleep 2.5  # rendering, then the autosave 0.8 s after the pages land
  import -window root "$shots/pdf-drop.png"
  ! grep -q quiverlen-pdf.so "/proc/$pid/maps" || fail "the board window loaded the PDF reader itself"
  xdotool mousemove --window "$wid" 200 650
  "$drop" "$wid" 200 650 "$files/locked.pdf" || fail "the window did not take the locked PDF"
  sleep 1.5
  import -window root "$shots/pdf-drop-locked.png"
  stop_quiverlen pdf-drop

  exe=$bare
  start_quiverlen pdf-no-reader "$board-no-reader"
  sleep 1
  xdotool windowfocus --sync "$wid"
  xdotool key F1
  xdotool mousemove --window "$wid" 640 400
  sleep 0.5
  "$drop" "$wid" 640 400 "$files/notes.pdf" || fail "the copy without a reader did not take the PDF"
  sleep 2
  import -window root "$shots/pdf-no-reader.png"
  stop_quiverlen pdf-no-reader
  exit 0
fi

exe=$(readlink -f "$1")
drop=$(readlink -f "$2")
make_pdf=$(readlink -f "$3")
shots=${4:-$(mktemp -d)}
mkdir -p "$shots"
new_user

files="$work/files"
mkdir -p "$files"
"$make_pdf" "$files/notes.pdf" 3
"$make_pdf" "$files/plain.pdf" 1
qpdf --encrypt user owner 256 -- "$files/plain.pdf" "$files/locked.pdf"
board="$work/board"
mkdir -p "$work/bare"
cp "$exe" "$work/bare/quiverlen"
in_x "$exe" "$drop" "$shots" "$board" "$files" "$work/bare/quiverlen"

json="$board/board.json"
[ -f "$json" ] || fail "board.json was not written"
for page in 1 2 3; do
  grep -q "\"caption\": \"notes.pdf · $page\"" "$json" || fail "no picture captioned notes.pdf · $page: $(cat "$json")"
done
count=$(grep -c '"type": "Image"' "$json" || true)
[ "$count" -eq 3 ] || fail "board.json holds $count pictures, not 3"
grep -q "\"path\": \"$files/locked.pdf\"" "$json" || fail "the locked PDF is not a file card: $(cat "$json")"
stored=$(find "$board/images" -name '*.jpg' | wc -l)
[ "$stored" -eq 3 ] || fail "images/ holds $stored JPEG pages, not 3"

json="$board-no-reader/board.json"
[ -f "$json" ] || fail "the board of the copy without a reader was not written"
grep -q "\"path\": \"$files/notes.pdf\"" "$json" || fail "without a reader the PDF is not a file card: $(cat "$json")"
! grep -q '"type": "Image"' "$json" || fail "without a reader pages were added: $(cat "$json")"
grep -q "quiverlen-pdf.so" "$shots/pdf-no-reader-stderr.txt" || fail "no word of the missing reader on stderr"
echo "pdf_drop: 3 pages in a grid, the locked PDF as a card, a card without the reader; screenshots" \
  "$shots/pdf-drop.png, $shots/pdf-drop-locked.png, $shots/pdf-no-reader.png"
