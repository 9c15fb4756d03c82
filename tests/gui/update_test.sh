#!/usr/bin/env bash
# The check at start finds a newer version on a local server and shows the dialog at the top;
# "Download" hands the page to the browser (an xdg-open stub here), "Later" hides the dialog
# and the boards window offers it again; a manifest of this version gives "latest version".
# usage: update_test.sh QUIVERLEN_EXECUTABLE SERVE_FOLDER [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4 site=$5
  start_quiverlen update "$board"
  sleep 2
  xdotool windowfocus --sync "$wid"
  import -window root "$shots/update-dialog.png"
  dialog=$(pixel "$shots/update-dialog.png" 850 30)
  click 465 120  # Download
  click 542 120  # What's new
  click 602 120  # Later
  import -window root "$shots/update-later.png"
  [ "$(pixel "$shots/update-later.png" 850 30)" != "$dialog" ] || fail "Later left the dialog"
  xdotool key ctrl+o
  sleep 1
  import -window root "$shots/update-boards.png"
  click 508 561  # Show the update
  import -window root "$shots/update-shown-again.png"
  [ "$(pixel "$shots/update-shown-again.png" 850 30)" = "$dialog" ] || fail "Show the update showed no dialog"
  # The site now has this version: a check the user asks for says so in the status and the hint.
  echo '{"version": "0.5.0", "notes": ["Nothing new"]}' > "$site/latest.json"
  click 511 504  # Check for updates, higher now that the window lost a row and re-centred
  sleep 1
  import -window root "$shots/update-latest.png"
  stop_quiverlen update
  exit 0
fi

exe=$(readlink -f "$1")
serve=$(readlink -f "$2")
shots=${3:-$(mktemp -d)}
mkdir -p "$shots"
new_user
echo '{"check_updates": true}' > "$XDG_CONFIG_HOME/quiverlen/settings.json"
board="$work/board"
mkdir -p "$board"

# The site: a manifest of a newer version with four notes.
site="$work/site"
mkdir -p "$site"
cat > "$site/latest.json" << 'JSON'
{"version": "9.9.9", "notes": ["Boards open faster", "A new look for notes", "Palettes from any picture", "A fourth note that is not shown"], "page": "https://example.com/quiverlen/9.9.9"}
JSON
"$serve" "$site" "$work/port" &
server=$!
trap 'kill "$server" 2> /dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -f "$work/port" ] && break; sleep 0.1; done
[ -f "$work/port" ] || fail "the test server wrote no port"
export QUIVERLEN_UPDATE_URL="http://127.0.0.1:$(cat "$work/port")/latest.json"

stub_browser

in_x "$exe" "$shots" "$board" "$site"
[ ! -s "$shots/update-stderr.txt" ] || fail "the checks wrote: $(cat "$shots/update-stderr.txt")"
opened=$(cat "$work/opened.txt" 2> /dev/null || true)
[ "$(sed -n 1p <<< "$opened")" = "https://example.com/quiverlen/9.9.9" ] || fail "Download opened: $opened"
[[ "$(sed -n 2p <<< "$opened")" =~ ^https://[a-z0-9.-]+/quiverlen/#releases$ ]] || fail "What's new opened: $opened"
[ "$(wc -l <<< "$opened")" -eq 2 ] || fail "the browser was given more: $opened"
echo "update: dialog, Download, What's new, Later, Show the update and the latest-version check;" \
  "screenshots $shots/update-*.png"
