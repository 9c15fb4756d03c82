#!/usr/bin/env bash
# The frame grabber. A double-click on the card of a video over 4 MiB opens its window; a seek
# into its last second (past the first 4 MiB, where the picture turns red), "." and Enter put
# that frame on the board at the video's size. A small clip opens under its own name, and its
# window closes with exit code 0.
# usage: frames_test.sh QUIVERLEN_EXECUTABLE [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

# Waits for a helper window whose whole name is $1; sets $gwid.
wait_window() { gwid=$(wait_for_window "^$1\$") || fail "no window \"$1\""; }

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4 clips=$5
  start_quiverlen frames "$board"
  sleep 1
  xdotool mousemove --window "$wid" 200 150 click --repeat 2 --delay 80 1
  wait_window "Quiverlen · big.webm"
  sleep 4  # the page loads and the video shows its first frame
  import -window root "$shots/frames-grabber.png"
  # The seek bar of the video's controls runs from x 150 (0 s) to 680 (3 s) at y 452.
  # The controls show while the pointer is over the video.
  xdotool mousemove --window "$gwid" 400 300 sleep 0.3 mousemove --window "$gwid" 610 452 sleep 0.7 click 1
  sleep 1.5
  # Keys go to the page, not to the controls' seek bar: a click on the hint, which does nothing.
  # The board window holds the X focus, and there is no window manager to move it.
  xdotool mousemove --window "$gwid" 700 497 click 1
  xdotool windowfocus --sync "$gwid"
  sleep 0.3
  xdotool key period
  sleep 0.5
  xdotool key Return
  sleep 1
  import -window root "$shots/frames-grabbed.png"
  kill -TERM "$(xdotool getwindowpid "$gwid")"
  for _ in $(seq 30); do
    grep -q '"type": *"Image"' "$board/board.json" 2>/dev/null && break
    sleep 0.5
  done
  import -window root "$shots/frames-board.png"
  stop_quiverlen frames

  "$exe" --grab-frames "$clips/clip.webm" "$board/.incoming-frames" 2> "$shots/frames-clip-stderr.txt" &
  clip_pid=$!
  wait_window "Quiverlen · clip.webm"
  sleep 3
  import -window root "$shots/frames-clip.png"
  kill -TERM "$clip_pid"
  rc=0
  wait "$clip_pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "the grabber ended with $rc: $(cat "$shots/frames-clip-stderr.txt")"
  exit 0
fi

test_setup "$@"

clips="$work/clips"
mkdir -p "$clips"
gst-launch-1.0 -q videotestsrc num-buffers=90 ! video/x-raw,width=320,height=240,framerate=30/1 \
  ! vp8enc ! webmmux ! filesink location="$clips/clip.webm"
# Two seconds of noise at a high bit rate, then one second of red: the red lies past 4 MiB.
gst-launch-1.0 -q concat name=c ! vp8enc target-bitrate=20000000 deadline=1 ! webmmux \
  ! filesink location="$clips/big.webm" \
  videotestsrc pattern=snow num-buffers=60 ! video/x-raw,width=1280,height=720,framerate=30/1 ! c. \
  videotestsrc pattern=red num-buffers=30 ! video/x-raw,width=1280,height=720,framerate=30/1 ! c.
size=$(stat -c %s "$clips/big.webm")
[ "$size" -gt $((5 * 1024 * 1024)) ] || fail "the test video is only $size bytes"

board="$work/board"
mkdir -p "$board"
cat > "$board/board.json" << JSON
{"items": [{"id": 1, "file": "", "pos": [80, 90], "size": [240, 120], "kind": {"type": "File", "path": "$clips/big.webm"}}],
 "view": {"offset": [0, 0], "zoom": 1}, "next_id": 2}
JSON
in_x "$exe" "$shots" "$board" "$clips"

grep -q '"type": *"Image"' "$board/board.json" || fail "the grabbed frame is not on the board"
[ -z "$(ls -A "$board/.incoming-frames")" ] || fail "frames were left in .incoming-frames: $(ls "$board/.incoming-frames")"
frame=$(ls "$board/images"/*.png | head -n 1)
[ "$(identify -format '%wx%h' "$frame")" = "1280x720" ] || fail "the frame is $(identify -format '%wx%h' "$frame"), not the video's size"
read -r r g b <<< "$(convert "$frame" -resize 1x1! -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:)"
[ "$r" -gt 200 ] && [ "$g" -lt 60 ] && [ "$b" -lt 60 ] || fail "the frame is not the red second past 4 MiB (mean colour $r $g $b)"
echo "frames: grabbed a 1280x720 frame past 4 MiB onto the board; screenshots $shots/frames-*.png"
