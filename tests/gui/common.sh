# What the GUI tests share; sourced by each of them.

fail() {
  echo "FAIL: $*" >&2
  stop_leftover
  exit 1
}

# A program a failed script started goes with it, not on without its X server.
stop_leftover() { if [ -n "${pid:-}" ]; then kill -KILL "$pid" 2> /dev/null || true; fi; }

# The colour of one pixel of a screenshot, as ImageMagick writes it: srgb(r,g,b).
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }

# A new user: HOME and the XDG folders in a temporary folder ($work, removed on exit), English,
# no update check at start unless the test writes its own settings.json, and any check asks a
# loopback port where nothing listens.
new_user() {
  work=$(mktemp -d)
  trap 'stop_leftover; rm -rf "$work"' EXIT
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
  export XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME/quiverlen"
  unset LANGUAGE LC_ALL LC_MESSAGES
  export LANG=C.UTF-8
  export QUIVERLEN_UPDATE_URL=http://127.0.0.1:1/quiverlen/latest.json
  echo '{"check_updates": false}' > "$XDG_CONFIG_HOME/quiverlen/settings.json"
}

# xvfb-run -a looks for a free display from 99 up, so tests started together pick the same one
# and all but one fail; each script starts its search at a number of its own.
xvfb_display=$((100 + $$ % 4000))

# The X server of a test. Without -noreset it starts over each time its last client leaves,
# and hangs up on anyone who connects meanwhile: a program starting while the poll for its
# window just disconnected, or after the program before it closed, then fails "x11 not available".
xvfb_args="-screen 0 1280x800x24 -noreset"

# Runs this script again inside a new X server: `in_x ARGS…` calls "$0" --inside-x ARGS….
in_x() { xvfb-run -a -n "$xvfb_display" -s "$xvfb_args" bash "$0" --inside-x "$@"; }

# Starts Quiverlen with the given arguments, output kept as $shots/$name-std{out,err}.txt, and
# waits for its window: sets $pid and $wid.
start_quiverlen() {
  local name=$1
  shift
  "$exe" "$@" > "$shots/$name-stdout.txt" 2> "$shots/$name-stderr.txt" &
  pid=$!
  wid=$(wait_for_window '^Quiverlen 0\.5\.0' "$pid") || window_missing "$name"
}

# True while process $1 runs: one that has ended but is not reaped yet has ended.
running() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2> /dev/null | cut -d' ' -f1)
  [ -n "$state" ] && [ "$state" != Z ]
}

# Fails saying why the window of the program started as NAME did not come: how the program
# ended or that it still runs, what it wrote, and the windows the X server has.
window_missing() {
  local name=$1 state rc=0
  if running "$pid"; then
    state="it still runs"
  else
    wait "$pid" || rc=$?
    state="it exited with code $rc"
  fi
  local windows
  windows=$(xdotool search --name . getwindowname %@ 2>&1 | head -n 8 | tr '\n' ';') || true
  fail "no window appeared: $state; it wrote: $(tail -c 3000 "$shots/$name-stderr.txt"); the X server has: $windows"
}

# A click as a person makes it: the pointer rests on the spot for a frame first.
click() {
  xdotool mousemove --window "$wid" "$1" "$2"
  sleep 0.3
  xdotool click 1
  sleep 0.7
}

# Waits up to 60 s (a sanitizer build on a busy machine is slow) for a window whose name
# matches and prints its id; gives up at once when process $2, if named, has ended. Polled
# rather than --sync: a window closing during the search (the start-up's visual probe, a web
# view's helper windows) makes xdotool fail with BadWindow.
wait_for_window() {
  local found
  for _ in $(seq 600); do
    found=$(xdotool search --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$found" ] && echo "$found" && return 0
    if [ -n "${2:-}" ] && ! running "$2"; then return 1; fi
    sleep 0.1
  done
  return 1
}

# SIGTERM (what a desktop session's end sends, and the road SDL's quit takes) and a clean exit.
stop_quiverlen() {
  local name=$1
  kill -TERM "$pid"
  local rc=0
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc after SIGTERM: $(cat "$shots/$name-stderr.txt")"
}

# The browser: a stub first on PATH that only writes each address it is given into
# $work/opened.txt. Call it after new_user.
stub_browser() {
  mkdir -p "$work/bin"
  cat > "$work/bin/xdg-open" << EOF2
#!/bin/sh
printf '%s\n' "\$@" >> "$work/opened.txt"
EOF2
  chmod +x "$work/bin/xdg-open"
  export PATH="$work/bin:$PATH"
}

# Outside X: the program and the screenshot folder from the arguments, and a new user.
test_setup() {
  exe=$(readlink -f "$1")
  shots=${2:-$(mktemp -d)}
  mkdir -p "$shots"
  new_user
}
