#!/bin/sh
# The layer check fails the build on planted violations, and only on them:
# a game source that reaches the platform's host side through "..", one that
# includes a neighbour straight from the tree, and a game object that calls
# the host and SDL.
#   layer_rule_test.sh PYTHON CHECK_SCRIPT COMPILER NM
set -u
python=$1 check=$2 compiler=$3 nm=$4
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
status=0
tree=$scratch/tree
mkdir -p "$tree/game" "$tree/platform" "$tree/build/include/lib/game"
echo '#pragma once' > "$tree/platform/port.h"
echo '#pragma once' > "$tree/game/flight.h"
ln -s "$tree/game/flight.h" "$tree/build/include/lib/game/flight.h"

# expect OUTCOME WHAT SOURCE_TEXT: the include check on one game source.
expect() {
  printf '%s\n' "$3" > "$tree/game/probe.cpp"
  "$python" "$check" includes --source-dir "$tree" --include-root "$tree/build/include" --compiler "$compiler" \
    --lib game "$tree/build/include/lib" "" "$tree/game/probe.cpp" 2>"$scratch/said"
  got=$?
  if [ "$1" = pass ] && [ $got -ne 0 ]; then echo "$2: refused: $(cat "$scratch/said")"; status=1; fi
  if [ "$1" = fail ] && [ $got -ne 1 ]; then echo "$2: not refused"; status=1; fi
  if [ "$1" = fail ] && ! grep -q 'layer rule: game: game/probe.cpp reaches' "$scratch/said"; then
    echo "$2: no line naming it: $(cat "$scratch/said")"; status=1
  fi
}
expect pass "a header through the include directories" '#include "game/flight.h"'
expect pass "a system header" '#include <cstdio>'
expect fail "the platform's host side through .." '#include "../platform/port.h"'
expect fail "a neighbour straight from the tree" '#include "flight.h"'

# The symbol check on archives of one object each.
cat > "$scratch/calls_up.cpp" <<'CPP'
namespace host { void request_stop(int); }
extern "C" int SDL_Init(unsigned);
void planted() { host::request_stop(15); SDL_Init(0); }
CPP
echo 'int plain(int x) { return x + 1; }' > "$scratch/plain.cpp"
# A host object that calls the server, which stands beside the hosts.
cat > "$scratch/calls_server.cpp" <<'CPP'
namespace host::server { void log_line(const char*); }
void planted_host() { host::server::log_line("x"); }
CPP
for name in calls_up plain calls_server; do
  "$compiler" -c "$scratch/$name.cpp" -o "$scratch/$name.o" && ar rcs "$scratch/lib$name.a" "$scratch/$name.o" || exit 1
done
if "$python" "$check" symbols --nm "$nm" "$scratch/libcalls_up.a" 2>"$scratch/said"; then
  echo "a game object that calls the host and SDL is not refused"; status=1
fi
grep -q 'calls host::request_stop' "$scratch/said" || { echo "the host call is not named: $(cat "$scratch/said")"; status=1; }
grep -q 'calls SDL_Init' "$scratch/said" || { echo "the SDL call is not named: $(cat "$scratch/said")"; status=1; }
"$python" "$check" symbols --nm "$nm" "$scratch/libplain.a" || { echo "a plain object is refused"; status=1; }
if "$python" "$check" symbols --nm "$nm" --forbid host::server:: "$scratch/libcalls_server.a" 2>"$scratch/said"; then
  echo "a host object that calls the server is not refused"; status=1
fi
grep -q 'calls host::server::log_line' "$scratch/said" || { echo "the server call is not named: $(cat "$scratch/said")"; status=1; }
"$python" "$check" symbols --nm "$nm" --forbid host::server:: "$scratch/libcalls_up.a" ||
  { echo "a host call is refused where only the server's are forbidden"; status=1; }
[ $status -eq 0 ] && echo "the layer check refuses each planted violation and nothing else"
exit $status
