#!/bin/sh
# Who may include whom, as the build enforces it: compiled with the include
# path of the game's own sources, a game file sees the platform's header for
# the game and nothing of the host's or of the platform's other side.
#   include_rule_test.sh COMPILER DIR:DIR:...
set -u
compiler=$1
dirs=$2
# The directories become the positional parameters, one -I each, so that a
# checkout under a path with blanks in it is no different.
set --
saved_ifs=$IFS
IFS=:
set -f
for dir in $dirs; do set -- "$@" "-I$dir"; done
set +f
IFS=$saved_ifs
scratch=$(mktemp -d) || { echo "no scratch directory in ${TMPDIR:-/tmp}"; exit 1; }
trap 'rm -rf "$scratch"' EXIT
status=0

# compiles HEADER -IDIR...
compiles() {
  printf '#include "%s"\n' "$1" > "$scratch/probe.cpp"
  shift
  "$compiler" -std=c++20 -fsyntax-only "$@" "$scratch/probe.cpp" 2>/dev/null
}

for header in platform/platform.h game/game_state.h; do
  compiles "$header" "$@" || { echo "a game file cannot include $header"; status=1; }
done
for header in host/common/run/session.h host/common/run/backend.h host/native/options.h \
              host/desktop/backend_sdl.h platform/port.h platform/internal.h; do
  if compiles "$header" "$@"; then echo "a game file can include $header"; status=1; fi
done
[ $status -eq 0 ] && echo "the game sees only itself and the platform's side for it"
exit $status
