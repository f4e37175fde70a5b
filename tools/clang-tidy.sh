#!/bin/sh
# clang-tidy with the tree's .clang-tidy files over every native C++ source
# the build compiles (compile_commands.json in BUILD_DIR); any finding fails.
# `make test` installs clang-tidy, so a missing one is a failure, not a skip.
# The paths go NUL-separated: a checkout's path may hold blanks.
#   tools/clang-tidy.sh BUILD_DIR
set -eu
build=$1
command -v clang-tidy >/dev/null || {
  echo "clang-tidy not found: install it (tools/ensure-deps.sh test)" >&2; exit 1; }
cd "$(dirname "$0")/.."
python3 -c '
import json, os, sys
build = os.path.realpath(sys.argv[1])
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    path = os.path.realpath(entry["file"])
    if os.path.commonpath([path, build]) != build:
        sys.stdout.write(path + "\0")
' "$build" | sort -zu |
  xargs -0 -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>/dev/null
