#!/usr/bin/env bash
# The Debian package of this build, as apt would install it: its files and control fields, a
# clean lintian and desktop-file-validate, and the program unpacked from it (dpkg-deb -x into a
# temporary root): a double-click on a one-file board (gio open, as a file manager does) starts
# it on that board through the launcher and the board type, and a PDF dropped on its window
# becomes a page, so it finds its modules in the installed layout.
# usage: deb_test.sh BUILD_DIR VERSION XDND_DROP MAKE_PDF [SCREENSHOT_DIR]
set -euo pipefail
. "$(dirname "$0")/../gui/common.sh"

if [ "${1:-}" = "--inside-x" ]; then
  root=$2 drop=$3 shots=$4 files=$5
  export PATH="$root/usr/bin:$PATH" XDG_DATA_DIRS="$root/usr/share:/usr/share"
  gio open "$files/Refs.quiverlen" 2> "$shots/package-gio.txt" || fail "gio open: $(cat "$shots/package-gio.txt")"
  wid=$(wait_for_window '^Quiverlen 0\.5\.0') || fail "no window appeared for the double-clicked board"
  pid=$(xdotool getwindowpid "$wid")
  title=$(xdotool getwindowname "$wid")
  [ "$title" = "Quiverlen 0.5.0 — $XDG_DATA_HOME/quiverlen/Refs" ] || fail "window title is '$title'"
  [ "$(readlink -f "/proc/$pid/exe")" = "$root/usr/lib/quiverlen/quiverlen" ] || fail "gio started $(readlink -f "/proc/$pid/exe")"
  sleep 1
  xdotool windowfocus --sync "$wid"
  xdotool mousemove --window "$wid" 640 400
  sleep 0.5
  "$drop" "$wid" 640 400 "$files/page.pdf" || fail "the window did not take the PDF"
  sleep 2.5  # rendering, then the autosave
  import -window root "$shots/package-pdf.png"
  kill -TERM "$pid"
  for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
  ! kill -0 "$pid" 2> /dev/null || fail "the program did not end on SIGTERM"
  exit 0
fi

build=$(readlink -f "$1")
version=$2
drop=$(readlink -f "$3")
make_pdf=$(readlink -f "$4")
shots=${5:-$(mktemp -d)}
mkdir -p "$shots"
new_user

cpack --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.txt" 2>&1 || fail "cpack: $(cat "$work/cpack.txt")"
arch=$(dpkg --print-architecture)
deb="$work/out/quiverlen_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $deb: $(cat "$work/cpack.txt")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = quiverlen ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = graphics ] || fail "Section: $(field Section)"
# Linked libraries, those opened at run time, and the programs the features start.
for needed in libc6 libsdl2-2.0-0 libpoppler-cpp0v5 libturbojpeg0 libcurl4 libzip4 libgl1 xdg-utils zenity gpgv; do
  grep -Eq "(^|, )$needed( |,|$)" <<< "$(field Depends)" || fail "Depends lacks $needed: $(field Depends)"
done
# The web view only serves the helper windows, which fall back to the browser without it.
! grep -q webkit <<< "$(field Depends)" || fail "the web view is a Depends: $(field Depends)"
for wanted in libwebkit2gtk-4.1-0 gstreamer1.0-libav xclip wl-clipboard gnome-screenshot pkexec; do
  grep -Eq "(^|, |\| )$wanted( |,|$)" <<< "$(field Recommends)" || fail "Recommends lacks $wanted: $(field Recommends)"
done

# The files, and the launcher's link.
listing=$(dpkg-deb --contents "$deb")
files=$(awk '$1 !~ /^d/ {print $6}' <<< "$listing" | sort)
expected=$(sort << EOF
./usr/bin/quiverlen
./usr/lib/quiverlen/installed-from-package
./usr/lib/quiverlen/quiverlen
./usr/lib/quiverlen/quiverlen-pdf.so
./usr/lib/quiverlen/quiverlen-snip-portal
./usr/lib/quiverlen/quiverlen-webview.so
./usr/share/applications/quiverlen.desktop
./usr/share/doc/quiverlen/changelog.gz
./usr/share/doc/quiverlen/copyright
$(for size in 16 22 24 32 48 64 128 256 512; do echo "./usr/share/icons/hicolor/${size}x$size/apps/quiverlen.png"; done)
./usr/share/keyrings/quiverlen-update-keyring.gpg
./usr/share/man/man1/quiverlen.1.gz
./usr/share/mime/packages/quiverlen.xml
EOF
)
[ "$files" = "$expected" ] || fail "the package's files differ: $(diff <(echo "$expected") <(echo "$files") || true)"
grep -q '^lrwxrwxrwx root/root .* \./usr/bin/quiverlen -> \.\./lib/quiverlen/quiverlen$' <<< "$listing" ||
  fail "/usr/bin/quiverlen is not a link to the program: $(grep usr/bin <<< "$listing")"
! grep -v '^[d-]rwxr-xr-x root/root\|^-rw-r--r-- root/root\|^lrwxrwxrwx root/root' <<< "$listing" || fail "odd modes or owners"

lintian --fail-on error,warning "$deb" > "$work/lintian.txt" 2>&1 || fail "lintian: $(cat "$work/lintian.txt")"

root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/quiverlen.desktop" || fail "the launcher does not validate"
[ "$(cat "$root/usr/lib/quiverlen/installed-from-package")" = /usr/lib/quiverlen ] || fail "marker names the wrong folder"
for size in 16 48 512; do
  [ "$(identify -format %wx%h "$root/usr/share/icons/hicolor/${size}x$size/apps/quiverlen.png")" = "${size}x$size" ] ||
    fail "the ${size}px icon has another size"
done
# What the package's triggers do on a real install: the board type and the launcher's list.
update-mime-database "$root/usr/share/mime"
update-desktop-database "$root/usr/share/applications"

files="$work/files"
mkdir -p "$files"
cp "$(dirname "$0")/../fixtures/Refs.quiverlen" "$files/"
"$make_pdf" "$files/page.pdf" 1
in_x "$root" "$drop" "$shots" "$files"

json="$XDG_DATA_HOME/quiverlen/Refs/board.json"
[ -f "$json" ] || fail "the double-clicked board was not unpacked and saved"
grep -q '"caption": "page.pdf' "$json" || fail "no page of the PDF on the board: $(cat "$json")"
[ "$(find "$XDG_DATA_HOME/quiverlen/Refs/images" -name '*.jpg' | wc -l)" -eq 1 ] || fail "the page's picture is not in images/"
grep -q 'From a one-file board' "$json" || fail "the board's own note is gone: $(cat "$json")"
echo "package: $deb with its files, fields and launcher; lintian and desktop-file-validate clean;" \
  "unpacked, it opened a double-clicked board and imported a PDF page; screenshot $shots/package-pdf.png"
