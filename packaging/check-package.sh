#!/usr/bin/env bash
# Checks the Debian package as players get it: lintian finds no error and no
# warning; every file is where Debian puts it; the desktop entry, the AppStream
# metadata and the manual page are clean, and the page documents every option
# of --help; the program unpacked from the package prints the package's
# version and plays a replay headless to the same frame log and save file as
# the program of the build under test, and finds the module of --submit. Run as root, it installs the package
# as a player does (apt-get install ./PACKAGE.deb) and checks it from a root
# login shell, whose PATH has no /usr/games; then it removes it again.
#   packaging/check-package.sh PACKAGE.deb REFERENCE_PROGRAM REPLAY
set -euo pipefail
[ $# -eq 3 ] || { sed -n '2,8s/^# \{0,1\}//p' "$0" >&2; exit 2; }
deb=$1 reference=$2 replay=$3

fail() { echo "check-package: $*" >&2; exit 1; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

echo "lintian $deb"
# Informational tags are printed; errors and warnings fail.
lintian --fail-on error,warning "$deb" || fail "lintian: errors or warnings in $deb"

dpkg-deb -x "$deb" "$root/pkg"
program=$root/pkg/usr/games/glimby-pixel
entry=$root/pkg/usr/share/applications/glimby-pixel.desktop
metainfo=$root/pkg/usr/share/metainfo/io.github.glimbypixel.glimby_pixel.metainfo.xml
manual=$root/pkg/usr/share/man/man6/glimby-pixel.6.gz
for file in "$program" "$entry" "$metainfo" "$manual" \
    "$root"/pkg/usr/share/icons/hicolor/{16x16,32x32,64x64,128x128,256x256}/apps/glimby-pixel.png \
    "$root"/pkg/usr/share/doc/glimby-pixel/{copyright,changelog.gz}; do
  [ -f "$file" ] || fail "not in the package: ${file#"$root"/pkg}"
done

# The dependencies are the libraries the program links, found by
# dpkg-shlibdeps: a few it always links must be among them.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libsdl2 libpng libinih; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

said=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $said"
[ -z "$said" ] || fail "desktop-file-validate: $said"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli: $metainfo is not valid"
# The metadata against the rest of the package: its desktop entry and icon.
appstreamcli validate-tree --no-net "$root/pkg" || fail "appstreamcli: the package's metadata does not fit its files"

version=$(dpkg-deb -f "$deb" Version)
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
[ "$("$program" --version | head -n 1)" = "glimby-pixel $version" ] || fail "--version does not say $version"

MANWIDTH=80 man --warnings -l "$manual" >"$root/manual.txt" 2>"$root/manual.err" ||
  fail "man: $(cat "$root/manual.err")"
[ ! -s "$root/manual.err" ] || fail "man warns: $(cat "$root/manual.err")"
for option in $("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -q -- "^ *$option\b" "$root/manual.txt" || fail "the manual page does not document $option"
done

mkdir "$root/card" "$root/reference-card"
"$program" --headless --replay "$replay" --sd "$root/card" --frame-log "$root/frames.log" ||
  fail "the installed program failed on $replay"
"$reference" --headless --replay "$replay" --sd "$root/reference-card" --frame-log "$root/reference.log"
head -n 1 "$root/frames.log" | grep -qx '1 [0-9a-f]\{8\}' || fail "frame log does not start with frame 1"
cmp "$root/frames.log" "$root/reference.log" || fail "the installed program played $replay differently"
cmp "$root/card/glimbypixel.bin" "$root/reference-card/glimbypixel.bin" ||
  fail "the installed program saved a different highscore"
# --submit is a module of its own (glimby-pixel-submit.so), found where the
# package puts it: a server that is not there is all it can complain of.
said=$("$program" --submit http://127.0.0.1:9 "$replay" 2>&1) && status=0 || status=$?
[ "$status" = 1 ] && [[ $said == *"cannot be reached"* ]] || fail "--submit: status $status: $said"
# Installed, the program is /usr/games/glimby-pixel, which root's login
# shell does not find by name (the docs say so). A package installed
# before is the player's own and stays; runs at once take turns.
if [ "$(id -u)" -ne 0 ]; then
  echo "check-package: not root, so the install from a root shell is not checked"
elif dpkg-query -W -f='${Status}' glimby-pixel 2>/dev/null | grep -q 'install ok installed'; then
  echo "check-package: glimby-pixel is installed already, so its install is not checked"
else
  exec 9>/tmp/glimby-pixel-package-check.lock
  flock 9
  trap 'dpkg --purge glimby-pixel >/dev/null 2>&1 || true; rm -rf "$root"' EXIT
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "$(realpath "$deb")" >"$root/install.log" 2>&1 ||
    fail "apt-get install $deb: $(tail -n 5 "$root/install.log")"
  login() { env -i HOME=/root TERM=dumb bash -lc "$1"; }
  if login 'command -v glimby-pixel' >/dev/null; then
    fail "root's login shell finds glimby-pixel on its PATH: the docs say it does not"
  fi
  [ "$(login '/usr/games/glimby-pixel --version' | head -n 1)" = "glimby-pixel $version" ] ||
    fail "/usr/games/glimby-pixel --version from a root shell does not say $version"
  dpkg --purge glimby-pixel >"$root/remove.log" 2>&1 || fail "dpkg --purge: $(cat "$root/remove.log")"
  echo "check-package: installed from a root shell: /usr/games/glimby-pixel, not on root's PATH"
fi
echo "check-package: $deb is fine"
