#!/usr/bin/env bash
# Checks the leaderboard server's Debian package: lintian finds no error and
# no warning; every file is where the unit and the manual page say; the
# unit runs as a dynamic user with a state directory; and the server
# unpacked from the package, with its own worker and page, serves, ranks a
# run and stops on SIGTERM with status 0.
#   packaging/check-server-package.sh PACKAGE.deb
set -euo pipefail
[ $# -eq 1 ] || { sed -n '2,7s/^# \{0,1\}//p' "$0" >&2; exit 2; }
deb=$1

fail() { echo "check-server-package: $*" >&2; exit 1; }
root=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$root"' EXIT
server=

echo "lintian $deb"
lintian --fail-on error,warning "$deb" || fail "lintian: errors or warnings in $deb"
dpkg-deb -x "$deb" "$root/pkg"
unit=$root/pkg/usr/lib/systemd/system/glimby-pixel-server.service
for file in usr/bin/glimby-pixel-server usr/libexec/glimby-pixel-server/glimby-pixel-verify \
    usr/lib/systemd/system/glimby-pixel-server.service usr/share/man/man8/glimby-pixel-server.8.gz \
    usr/share/glimby-pixel-server/site/index.html \
    usr/share/doc/glimby-pixel-server/{copyright,changelog.gz,server.md}; do
  [ -f "$root/pkg/$file" ] || fail "not in the package: /$file"
done
for line in DynamicUser=yes StateDirectory=glimby-pixel-server \
    'ExecStart=/usr/bin/glimby-pixel-server --site ${GLIMBY_SITE} --db ${GLIMBY_DB} --listen ${GLIMBY_LISTEN} $GLIMBY_OPTIONS'; do
  grep -qxF -- "$line" "$unit" || fail "the unit lacks $line"
done
MANWIDTH=80 man --warnings -l "$root/pkg/usr/share/man/man8/glimby-pixel-server.8.gz" >"$root/manual.txt" 2>"$root/manual.err" ||
  fail "man: $(cat "$root/manual.err")"
[ ! -s "$root/manual.err" ] || fail "man warns: $(cat "$root/manual.err")"
program=$root/pkg/usr/bin/glimby-pixel-server
for option in $("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -q -- "$option\b" "$root/manual.txt" || fail "the manual page does not document $option"
done

# The unpacked server finds its worker beside it only in the build tree; in
# the package it is in /usr/libexec, which this tree is not: put it beside.
cp "$root/pkg/usr/libexec/glimby-pixel-server/glimby-pixel-verify" "$root/pkg/usr/bin/"
mkfifo "$root/out"
"$program" --site "$root/pkg/usr/share/glimby-pixel-server/site" --db "$root/scores.sqlite" \
  --listen 127.0.0.1:0 >"$root/out" 2>"$root/log" &
server=$!
read -r first <"$root/out"
[[ $first =~ ^listening\ on\ (http://127\.0\.0\.1:[0-9]+/)$ ]] || fail "the first line is '$first'"
url=${BASH_REMATCH[1]}
python3 - "$url" <<'PY' || fail "the unpacked server did not serve or rank: $(cat "$root/log")"
import base64, json, sys, urllib.request, zlib
url = sys.argv[1]
assert b'<title>' in urllib.request.urlopen(url + 'index.html').read()
packer = zlib.compressobj(9, zlib.DEFLATED, -15)
data = base64.urlsafe_b64encode(packer.compress(b'A\n' + b'B\n- *34\n' * 4 + b'- *400\n') + packer.flush())
body = json.dumps({'run': data.decode().rstrip('='), 'name': 'package'}).encode()
answer = urllib.request.urlopen(urllib.request.Request(url + 'api/runs', body, {'Content-Type': 'application/json'}))
assert answer.status == 201, answer.status
assert json.load(urllib.request.urlopen(url + 'api/scores'))['scores'][0]['name'] == 'package'
PY
kill -TERM "$server"
status=0
wait "$server" || status=$?
server=
[ $status -eq 0 ] || fail "SIGTERM ended the server with status $status"
echo "check-server-package: $deb is fine"
