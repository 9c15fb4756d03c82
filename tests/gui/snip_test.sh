#!/usr/bin/env bash
# Alt+S on the desktops a user may have, each a new X server:
# - a screenshot tool that writes a file (a stand-in gnome-screenshot) adds its picture;
# - the desktop's Screenshot portal (a stand-in on a private session bus) comes first and
#   its file is added; the portal helper alone: cancelled, refused, unanswered and no bus;
# - xfce4-screenshooter copies the region to the clipboard, and that picture is added;
# - no tool and no portal: the hint says to snip with one's own tool, the picture that was on
#   the clipboard before is not taken, and the one copied during the wait is.
# usage: snip_test.sh QUIVERLEN_EXECUTABLE [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

# Waits up to 10 s for a picture in the board's images folder.
wait_for_picture() {
  for _ in $(seq 100); do
    [ -n "$(ls "$1/images" 2> /dev/null)" ] && return 0
    sleep 0.1
  done
  return 1
}

# The stored picture has the pixels of $2 (the board may hold them in its own PNG encoding).
same_pixels() { [ "$(compare -metric AE -fuzz 1% "$1" "$2" null: 2>&1)" = "0" ]; }

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4 name=$5 path=$6 before=${7:-} copied=${8:-}
  # The tools' PATH is the program's alone; the test's own tools stay found.
  real_exe=$exe
  exe="$(dirname "$board")/quiverlen-$name"
  printf '#!/bin/sh\nPATH="%s" exec "%s" "$@"\n' "$path" "$real_exe" > "$exe"
  chmod +x "$exe"
  # Another program's picture on the clipboard before the snip.
  if [ -n "$before" ]; then xclip -selection clipboard -t image/png -i "$before" 2> /dev/null; fi
  start_quiverlen "snip-$name" "$board"
  sleep 1
  xdotool windowfocus --sync "$wid"
  xdotool key h  # the help a new user sees would hide the snip
  sleep 0.3
  xdotool mousemove --window "$wid" 600 400 key alt+s
  if [ -n "$copied" ]; then
    sleep 2.5  # the wait has begun, and the picture of before was not taken
    import -window root "$shots/snip-$name-waiting.png"
    [ -z "$(ls "$board/images" 2> /dev/null)" ] || fail "the picture on the clipboard before the snip was taken"
    xclip -selection clipboard -t image/png -i "$copied" 2> /dev/null
  fi
  wait_for_picture "$board" || true
  sleep 1.5  # the hint, and the autosave
  import -window root "$shots/snip-$name.png"
  stop_quiverlen "snip-$name"
  exit 0
fi

test_setup "$@"
helper="$(dirname "$exe")/quiverlen-snip-portal"
[ -x "$helper" ] || fail "the portal helper is not beside the program: $helper"
# No session bus unless the test starts one: GIO would otherwise find the machine's.
unset DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

tools="$work/tools" clip="$work/clip" xfce="$work/xfce"
mkdir -p "$tools" "$clip" "$xfce" "$work/Pictures"
ln -s "$(command -v xclip)" "$clip/xclip"
convert -size 300x200 -depth 8 gradient:orange-purple "$work/snipped.png"
convert -size 260x180 -depth 8 gradient:navy-lime "$work/Pictures/Screenshot from today.png"
convert -size 220x150 -depth 8 gradient:gold-teal "$work/copied.png"
convert -size 200x100 -depth 8 gradient:gray-pink "$work/before.png"
printf '#!/bin/sh\n# gnome-screenshot -a -f FILE\n[ "$1 $2" = "-a -f" ] || exit 2\n/bin/cp "%s" "$3"\n' \
  "$work/snipped.png" > "$tools/gnome-screenshot"
printf '#!/bin/sh\n# xfce4-screenshooter -r -c: the region to the clipboard\n[ "$*" = "-r -c" ] || exit 2\nexec xclip -selection clipboard -t image/png -i "%s" 2> /dev/null\n' \
  "$work/copied.png" > "$xfce/xfce4-screenshooter"
chmod +x "$tools/gnome-screenshot" "$xfce/xfce4-screenshooter"

board="$work/board"
new_board() {
  rm -rf "$board"
  mkdir -p "$board"
  echo '{"items": [], "view": {"offset": [0, 0], "zoom": 1}, "next_id": 1}' > "$board/board.json"
}
stored() { ls "$board/images"/*.png 2> /dev/null | head -n 1; }
added() { grep -q '"type": *"Image"' "$board/board.json" || fail "$1: the snip is not on the board"; }

new_board
in_x "$exe" "$shots" "$board" tool "$tools:$clip"
added "tool"
cmp -s "$(stored)" "$work/snipped.png" || fail "tool: the board holds another picture than the snip"

# The portal on a bus of the test's own.
exec 3> "$work/bus-address" 4> "$work/bus-pid"
dbus-daemon --session --fork --print-address=3 --print-pid=4
exec 3>&- 4>&-
bus_pid=$(cat "$work/bus-pid")
trap 'stop_leftover; kill "$bus_pid" 2> /dev/null || true; rm -rf "$work"' EXIT
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus-address")
# Starts the stand-in portal answering $1; sets $portal_pid once it owns its name.
start_portal() {
  rm -f "$work/portal-ready" "$work/portal.log"
  /usr/bin/python3 "$(dirname "$0")/fake_portal.py" "$1" "file://$work/Pictures/Screenshot%20from%20today.png" \
    "$work/portal.log" "$work/portal-ready" &
  portal_pid=$!
  for _ in $(seq 100); do
    [ -f "$work/portal-ready" ] && return 0
    sleep 0.1
  done
  fail "the stand-in portal did not start"
}
stop_portal() { kill "$portal_pid" 2> /dev/null || true; wait "$portal_pid" 2> /dev/null || true; }

# The helper's own answers: 1 cancelled or out of time (the request closed), 2 no portal.
for row in "cancelled 1 0" "refused 2 0" "never 1 1"; do
  set -- $row
  start_portal "$1"
  rc=0
  out=$("$helper" 1) || rc=$?
  [ "$rc" -eq "$2" ] && [ -z "$out" ] || fail "portal helper, $1: exit code $rc, output \"$out\""
  [ "$(grep -c '^close$' "$work/portal.log" || true)" -eq "$3" ] || fail "portal helper, $1: $(cat "$work/portal.log")"
  stop_portal
done
rc=0
DBUS_SESSION_BUS_ADDRESS= "$helper" 1 || rc=$?
[ "$rc" -eq 2 ] || fail "portal helper without a bus: exit code $rc"

start_portal picked
new_board
in_x "$exe" "$shots" "$board" portal "$tools:$clip"
stop_portal
added "portal"
grep -q '^screenshot interactive=True' "$work/portal.log" || fail "portal: not asked for an interactive screenshot"
cmp -s "$(stored)" "$work/Pictures/Screenshot from today.png" || fail "portal: the board holds another picture"
unset DBUS_SESSION_BUS_ADDRESS

new_board
in_x "$exe" "$shots" "$board" xfce "$xfce:$clip"
added "xfce4-screenshooter"
same_pixels "$(stored)" "$work/copied.png" || fail "xfce4-screenshooter: the board holds another picture"

new_board
in_x "$exe" "$shots" "$board" none "$clip" "$work/before.png" "$work/copied.png"
added "no tool"
same_pixels "$(stored)" "$work/copied.png" || fail "no tool: the board holds another picture than the copy"
echo "snip: the tool's file, the portal's, xfce4-screenshooter's copy and a copy by hand are added;" \
  "screenshots $shots/snip-*.png"
