#!/usr/bin/env bash
# "Update now" in a copy installed as the package installs it (the build's install rules into a
# temporary root, with the marker naming that root and a throwaway maker's key as its keyring),
# against a local site. A package with a bad signature, a web page and a missing file each end
# in the hint and the download page. A good package: the spinner, the board saved, the window
# closed, then `pkexec apt-get install -y` on the downloaded file (a fake pkexec records it) and
# the program again on the same board; a password refused after the window closed is told by
# that next start.
# usage: update_install_test.sh QUIVERLEN_EXECUTABLE SERVE_FOLDER BUILD_DIR [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/common.sh"

# Waits up to 20 s for a line of the program's standard error that starts with $2.
wait_for_stderr() {
  for _ in $(seq 200); do
    grep -q "^$2" "$shots/$1-stderr.txt" && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to 30 s for process $1 to end (a process we did not start cannot be waited for).
wait_for_end() {
  for _ in $(seq 300); do
    kill -0 "$1" 2> /dev/null || return 0
    sleep 0.1
  done
  return 1
}

# Waits up to 30 s for the dialog's blue "Update now" button: the site answers after a second,
# and a first start of a sanitizer build can take several.
wait_for_update_now() {
  for _ in $(seq 60); do
    import -window root "$work/probe.png"
    [ "$(convert "$work/probe.png" -format '%[fx:p{432,113}.b - p{432,113}.r > 0.2]' info:)" = 1 ] && return 0
    sleep 0.5
  done
  return 1
}

# The program the helper started again: its window on the same board, from the installed copy.
reopened() {
  wid=$(wait_for_window '^Quiverlen 0\.5\.0') || fail "the program did not start again"
  pid=$(xdotool getwindowpid "$wid")
  [ "$(xdotool getwindowname "$wid")" = "Quiverlen 0.5.0 — $board" ] || fail "started again on $(xdotool getwindowname "$wid")"
  [ "$(readlink -f "/proc/$pid/exe")" = "$tree/usr/lib/quiverlen/quiverlen" ] || fail "started again: $(readlink -f "/proc/$pid/exe")"
  sleep 1
  import -window root "$shots/$1.png"
  kill -TERM "$pid"
  wait_for_end "$pid" || fail "the program started again did not end on SIGTERM"
  pid=
}

manifest() {  # the linux_package file name on the site
  cat > "$site/latest.json" << JSON
{"version": "9.9.9", "notes": ["Boards open faster", "A new look for notes", "Palettes from any picture"],
 "linux_package": "http://127.0.0.1:$port/$1"}
JSON
}

if [ "${1:-}" = "--inside-x" ]; then
  exe=$2 shots=$3 board=$4 site=$5 port=$6 work=$7 tree=$8

  for case in bad-signature page missing; do
    manifest "$case.deb"
    start_quiverlen "update-$case" "$board"
    wait_for_update_now || fail "$case: no update dialog"
    xdotool windowfocus --sync "$wid"
    click 460 120  # Update now
    wait_for_stderr "update-$case" "quiverlen: update: " || fail "$case: no failure reported"
    sleep 0.6  # the frame that took the failure is on screen
    import -window root "$shots/update-$case.png"
    stop_quiverlen "update-$case"
  done

  # A good package, and the password given.
  manifest quiverlen_9.9.9_amd64.deb
  echo 0 > "$work/pkexec-exit"
  start_quiverlen update-install "$board"
  echo "$pid" > "$work/window-pid"
  wait_for_update_now || fail "no update dialog"
  xdotool windowfocus --sync "$wid"
  import -window root "$shots/update-install-dialog.png"
  click 460 120  # Update now
  import -window root "$shots/update-install-spinner.png"
  rc=0
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc when closing for the update: $(cat "$shots/update-install-stderr.txt")"
  reopened update-install-reopened

  # The password refused: the window has gone, so the next start says so.
  echo 126 > "$work/pkexec-exit"
  start_quiverlen update-refused "$board"
  echo "$pid" > "$work/window-pid"
  wait_for_update_now || fail "no update dialog"
  xdotool windowfocus --sync "$wid"
  click 460 120
  rc=0
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc when closing for the update: $(cat "$shots/update-refused-stderr.txt")"
  wait_for_stderr update-refused "quiverlen: update: " || fail "the next start did not tell the failure"
  reopened update-refused-reopened
  exit 0
fi

exe=$(readlink -f "$1")
serve=$(readlink -f "$2")
build=$(readlink -f "$3")
shots=${4:-$(mktemp -d)}
mkdir -p "$shots"
new_user
echo '{"check_updates": true}' > "$XDG_CONFIG_HOME/quiverlen/settings.json"
board="$work/board"
mkdir -p "$board"

# The copy as the package would have installed it, in a root of its own.
tree="$(readlink -f "$work")/tree"
cmake --install "$build" --prefix "$tree/usr" > "$work/install.txt" || fail "cmake --install: $(cat "$work/install.txt")"
echo "$tree/usr/lib/quiverlen" > "$tree/usr/lib/quiverlen/installed-from-package"
exe="$tree/usr/lib/quiverlen/quiverlen"

# The site: the maker's package and signature made now, and the cases that must fail.
site="$work/site"
bash "$(dirname "$0")/../support/make_update_packages.sh" "$site" 9.9.9
cp "$site/keyring.gpg" "$tree/usr/share/keyrings/quiverlen-update-keyring.gpg"
cp "$site/quiverlen_9.9.9_amd64.deb" "$site/bad-signature.deb"
cp "$site/other-key.sig" "$site/bad-signature.deb.sig"
echo '<!doctype html><html><body>Get Quiverlen 9.9.9</body></html>' > "$site/page.deb"
cp "$site/quiverlen_9.9.9_amd64.deb.sig" "$site/page.deb.sig"
SERVE_FOLDER_DELAY_MS=1000 "$serve" "$site" "$work/port" &
server=$!
trap 'stop_leftover; kill "$server" 2> /dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -f "$work/port" ] && break; sleep 0.1; done
[ -f "$work/port" ] || fail "the test server wrote no port"
port=$(cat "$work/port")
echo '{"version": "9.9.9"}' > "$site/latest.json"
export QUIVERLEN_UPDATE_URL="http://127.0.0.1:$port/latest.json"

# pkexec: records what it was asked to run, whether the package was there and the window gone.
stub_browser
cat > "$work/bin/pkexec" << EOF
#!/bin/sh
{
  echo "\$*"
  [ -f "\$4" ] && echo "package present"
  # A process that has ended but that the test has not reaped yet is closed too.
  state=\$(sed 's/.*) //' "/proc/\$(cat "$work/window-pid")/stat" 2> /dev/null | cut -d' ' -f1)
  case "\$state" in ''|Z|X) echo "window closed" ;; *) echo "window still open" ;; esac
} >> "$work/pkexec.txt"
exit "\$(cat "$work/pkexec-exit")"
EOF
chmod +x "$work/bin/pkexec"

in_x "$exe" "$shots" "$board" "$site" "$port" "$work" "$tree"

download="^https://[a-z0-9.-]+/quiverlen/#install\$"
opened=$(cat "$work/opened.txt" 2> /dev/null || true)
for failure in "bad-signature:the download isn't signed by Quiverlen's maker" \
  "page:the download wasn't an installer" "missing:the site answered 404"; do
  case=${failure%%:*} why=${failure#*:}
  grep -qxF "quiverlen: update: $why" "$shots/update-$case-stderr.txt" ||
    fail "$case: stderr says $(cat "$shots/update-$case-stderr.txt")"
done
[ "$(grep -cE "$download" <<< "$opened")" -eq 4 ] || fail "the download page was not opened four times: $opened"
[ "$(wc -l <<< "$opened")" -eq 4 ] || fail "the browser was given more: $opened"

package="$XDG_CACHE_HOME/quiverlen/updates/quiverlen_9.9.9_amd64.deb"
expected="apt-get install -y $package
package present
window closed"
[ "$(cat "$work/pkexec.txt")" = "$expected
$expected" ] || fail "pkexec was asked: $(cat "$work/pkexec.txt")"
[ -f "$board/board.json" ] || fail "the board was not saved before the update"
grep -qxF "quiverlen: update: the password prompt was closed" "$shots/update-refused-stderr.txt" ||
  fail "the failure after the window closed: $(cat "$shots/update-refused-stderr.txt")"
[ ! -e "$XDG_STATE_HOME/quiverlen/update-failed" ] || fail "the failure would be told again"
[ ! -e "$package" ] || fail "the start after the update left the downloaded package"
grep -q "^quiverlen: exit code 126" "$XDG_STATE_HOME/quiverlen/update.log" || fail "update.log: $(cat "$XDG_STATE_HOME/quiverlen/update.log")"
echo "update_install: three failures with the hint and the download page; an install through pkexec" \
  "after the window closed, reopened on the board; a refused password told at the next start;" \
  "screenshots $shots/update-*.png"
