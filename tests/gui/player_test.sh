#!/usr/bin/env bash
# The video player, with no network but the loopback (unshare -rn): its window carries the
# card's title, and the log names the watch page it was asked to load, even though the load
# fails; without a title it is "Quiverlen video". A link without a video id opens no window.
# usage: player_test.sh QUIVERLEN_EXECUTABLE [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 log=$4
  QUIVERLEN_PLAYER_LOG="$log" unshare -rn "$exe" --play-video "https://youtu.be/dQw4w9WgXcQ?t=42" "A song" \
    2> "$shots/player-stderr.txt" &
  player=$!
  wait_for_window '^A song$' > /dev/null || fail "no player window titled \"A song\""
  for _ in $(seq 40); do
    grep -q '^loaded ' "$log" 2>/dev/null && break
    sleep 0.5
  done
  import -window root "$shots/player.png"
  kill -TERM "$player"
  rc=0
  wait "$player" || rc=$?
  [ "$rc" -eq 0 ] || fail "the player ended with $rc: $(cat "$shots/player-stderr.txt")"

  # Without a title, and without a log.
  env -u QUIVERLEN_PLAYER_LOG unshare -rn "$exe" --play-video "https://youtu.be/dQw4w9WgXcQ" "" 2> /dev/null &
  player=$!
  wait_for_window '^Quiverlen video$' > /dev/null || fail "no player window titled \"Quiverlen video\""
  kill -TERM "$player"
  wait "$player" || fail "the untitled player did not end cleanly"

  rc=0
  QUIVERLEN_PLAYER_LOG="$log.other" "$exe" --play-video "https://example.com/watch?v=dQw4w9WgXcQ" "" \
    2> "$shots/player-not-video.txt" || rc=$?
  [ "$rc" -eq 1 ] || fail "a link without a video id ended with $rc"
  [ "$(cat "$shots/player-not-video.txt")" = "quiverlen: not a video link" ] ||
    fail "a link without a video id said: $(cat "$shots/player-not-video.txt")"
  [ ! -e "$log.other" ] || fail "a link without a video id wrote a log"
  exit 0
fi

test_setup "$@"
log="$work/player.log"
echo "earlier" > "$log"
in_x "$exe" "$shots" "$log"

expected=$'earlier\nplayer opened\nloaded https://www.youtube.com/watch?v=dQw4w9WgXcQ'
[ "$(head -n 3 "$log")" = "$expected" ] || fail "the player log holds: $(cat "$log")"
echo "player: window \"A song\", log: $(tr '\n' '|' < "$log"); screenshot $shots/player.png"
