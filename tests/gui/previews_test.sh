#!/usr/bin/env bash
# Web material over a local site: a link card gets its page's title and thumbnail, a picture's
# address dropped on the window lands at the drop point, and an address that answers 404 says so.
# usage: previews_test.sh QUIVERLEN_EXECUTABLE XDND_DROP SERVE_FOLDER [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

# board.json $1 on one line, without spaces.
flat() { tr -d ' \n' < "$1"; }

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 drop=$3 shots=$4 board=$5 site=$6
  start_quiverlen previews "$board"
  for _ in $(seq 60); do
    flat "$board/board.json" 2>/dev/null | grep -q '"title":"Apagetitle"' && break
    sleep 0.25
  done
  import -window root "$shots/previews-card.png"
  "$drop" "$wid" 640 400 "$site/red.png" || fail "the window did not take the dropped address"
  for _ in $(seq 60); do
    flat "$board/board.json" | grep -q '"type":"Image"' && break
    sleep 0.25
  done
  import -window root "$shots/previews-drop.png"
  "$drop" "$wid" 300 300 "$site/missing.png" || fail "the window did not take the second address"
  sleep 1
  import -window root "$shots/previews-404.png"
  stop_quiverlen previews
  exit 0
fi

exe=$(readlink -f "$1")
drop=$(readlink -f "$2")
serve=$(readlink -f "$3")
shots=${4:-$(mktemp -d)}
mkdir -p "$shots"
new_user

site_dir="$work/site"
mkdir -p "$site_dir/pictures"
convert -size 400x300 gradient:red-yellow "$site_dir/red.png"
convert -size 800x600 gradient:purple-orange "$site_dir/pictures/thumb.jpg"
cat > "$site_dir/page.html" <<'HTML'
<!DOCTYPE html>
<html><head>
<meta property="og:title" content="A page title">
<meta property="og:image" content="pictures/thumb.jpg">
</head><body>A page</body></html>
HTML
"$serve" "$site_dir" "$work/port" &
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -f "$work/port" ] && break; sleep 0.05; done
[ -f "$work/port" ] || fail "the test site did not start"
site="http://127.0.0.1:$(cat "$work/port")"

board="$work/board"
mkdir -p "$board"
cat > "$board/board.json" <<JSON
{"items": [
 {"id": 1, "file": "", "pos": [100.0, 100.0], "size": [280.0, 100.0],
  "kind": {"type": "Link", "url": "$site/page.html", "title": ""}}
], "view": {"offset": [0.0, 0.0], "zoom": 1.0}, "next_id": 2}
JSON
in_x "$exe" "$drop" "$shots" "$board" "$site"

json=$(flat "$board/board.json")
card=$(echo "$json" | sed -n 's/.*{"id":1,"file":"\([^"]*\)".*/\1/p')
[ -n "$card" ] || fail "the link card has no picture: $json"
[ -f "$board/images/$card" ] || fail "images/ lacks the card's picture $card"
size=$(identify -format '%wx%h' "$board/images/$card")
[ "$size" = "480x360" ] || fail "the card's thumbnail is $size, not 480x360"
echo "$json" | grep -q '"title":"Apagetitle"' || fail "the link card has no title: $json"
# The dropped picture: 400 × 300, centred on the drop point (the view is the identity).
echo "$json" | grep -q '"pos":\[440.0,250.0\],"size":\[400.0,300.0\]' ||
  fail "the dropped picture is not centred on the drop point: $json"
err=$(cat "$shots/previews-stderr.txt")
echo "$err" | grep -qF "quiverlen: $site/missing.png: the site answered 404" ||
  fail "no line on standard error for the missing picture: $err"
echo "previews: card titled with a 480x360 thumbnail, dropped picture at the drop point, 404 reported;" \
  "screenshots $shots/previews-*.png"
