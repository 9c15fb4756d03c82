#!/usr/bin/env bash
# Starts the real program as a new user would, with its own HOME and XDG folders, and checks
# what that user would see: the window and its title, the files written, messages and exit codes.
# usage: startup_test.sh QUIVERLEN_EXECUTABLE [SCREENSHOT_DIR]
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Tests started together must not look for a free X display from the same number; -noreset
# keeps the server from hanging up on a program that connects as the last client leaves.
xvfb_display=$((100 + $$ % 4000))
xvfb_args="-screen 0 1280x800x24 -noreset"

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4
  shift 4
  "$exe" "$@" > "$shots/stdout.txt" 2> "$shots/stderr.txt" &
  pid=$!
  # Polled: a window closing during a --sync search (the start-up's visual probe) fails it.
  wid=
  for _ in $(seq 300); do
    wid=$(xdotool search --name '^Quiverlen 0\.5\.0' 2> /dev/null | head -n 1) || true
    [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no window appeared: $(cat "$shots/stderr.txt")"
  title=$(xdotool getwindowname "$wid")
  [ "$title" = "Quiverlen 0.5.0 — $board" ] || fail "window title is '$title'"
  xprop -id "$wid" WM_CLASS | grep -q '"quiverlen"' || fail "application id: $(xprop -id "$wid" WM_CLASS)"
  geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/ *Geometry: //p')
  [ "$geometry" = "1280x800" ] || fail "window size is $geometry"
  sleep 1
  import -window root "$shots/startup.png"
  # Nothing moves and nothing is pending: the window sleeps until input comes.
  before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep 3
  after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  [ $((after - before)) -le 2 ] || fail "the idle window used $((after - before)) CPU ticks in 3 s"
  kill -TERM "$pid"
  rc=0
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc after SIGTERM: $(cat "$shots/stderr.txt")"
  exit 0
fi

exe=$(readlink -f "$1")
shots=${2:-$(mktemp -d)}
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME"
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=C.UTF-8

# A board folder that cannot be made.
rc=0
out=$("$exe" /proc/none/x 2>&1 < /dev/null) || rc=$?
[ "$rc" -eq 1 ] || fail "exit code $rc for a folder that cannot be made"
case "$out" in
  "quiverlen: cannot open board at /proc/none/x: "*) ;;
  *) fail "message for a folder that cannot be made: $out" ;;
esac
[ ! -e "$XDG_CONFIG_HOME/quiverlen/recent.json" ] || fail "recent.json written for a board that did not open"

# --version answers; any other switch is no board folder: one usage line, exit 2, nothing made.
out=$("$exe" --version 2>&1 < /dev/null) || fail "--version exited with $?"
[ "$out" = "Quiverlen 0.5.0" ] || fail "--version printed: $out"
for word in -h --help --bogus; do
  rc=0
  err=$(cd "$work" && "$exe" "$word" 2>&1 > /dev/null < /dev/null) || rc=$?
  [ "$rc" -eq 2 ] || fail "exit code $rc for $word"
  case "$err" in
    "usage: quiverlen "*"[board folder or board file]") ;;
    *) fail "message for $word: $err" ;;
  esac
  [ ! -e "$work/$word" ] || fail "a folder named $word was made"
done
[ ! -e "$XDG_CONFIG_HOME/quiverlen/recent.json" ] || fail "recent.json written for a switch"

# The helper-process switches are recognised before any board is opened: the player refuses a
# missing link, and the grabber without a display says why and opens nothing in its place.
rc=0
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --play-video 2>&1 < /dev/null) || rc=$?
[ "$rc" -eq 1 ] || fail "exit code $rc for --play-video without a link"
[ "$out" = "quiverlen: not a video link" ] || fail "message for --play-video: $out"
rc=0
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --grab-frames 2>&1 < /dev/null) || rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc for --grab-frames"
case "$out" in "quiverlen: frame grabber: "*) ;; *) fail "message for --grab-frames: $out" ;; esac
[ ! -e "$XDG_DATA_HOME/quiverlen" ] || fail "a helper switch made a board folder"

# The window on the default board of a new user.
board="$XDG_DATA_HOME/quiverlen/default"
xvfb-run -a -n "$xvfb_display" -s "$xvfb_args" bash "$0" --inside-x "$exe" "$shots" "$board"
[ -d "$board/images" ] || fail "the default board folder has no images folder"
grep -q "\"$board\"" "$XDG_CONFIG_HOME/quiverlen/recent.json" || fail "recent.json does not list the board"
[ -f "$board/board.json" ] || fail "the board was not saved on closing"
# A one-file board on the command line is unpacked into the boards folder first, without the
# folders its sender chose to watch or export to.
fixtures=$(cd "$(dirname "$0")/../fixtures" && pwd)
unpacked="$XDG_DATA_HOME/quiverlen/Refs"
xvfb-run -a -n "$xvfb_display" -s "$xvfb_args" bash "$0" --inside-x "$exe" "$shots" "$unpacked" "$fixtures/Refs.quiverlen"
grep -q '"text": "From a one-file board"' "$unpacked/board.json" || fail "the one-file board was not unpacked"
grep -q '"watch": null' "$unpacked/board.json" || fail "the unpacked board kept its watched folder"
grep -q '"export_dir": null' "$unpacked/board.json" || fail "the unpacked board kept its export folder"
head -n 3 "$XDG_CONFIG_HOME/quiverlen/recent.json" | grep -q "\"$unpacked\"" || fail "recent.json does not list the unpacked board first"
echo "startup: window, title, files and exit codes as expected; screenshot $shots/startup.png"
