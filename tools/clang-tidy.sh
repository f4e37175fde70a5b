#!/bin/sh
# clang-tidy with the tree's .clang-tidy files over every native C++ source
# the build compiles (compile_commands.json in BUILD_DIR); any finding fails.
#   tools/clang-tidy.sh BUILD_DIR
set -eu
build=$1
command -v clang-tidy >/dev/null || { echo "clang-tidy not found: skipped"; exit 0; }
cd "$(dirname "$0")/.."
python3 -c '
import json, os, sys
build = os.path.realpath(sys.argv[1])
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    path = os.path.realpath(entry["file"])
    if os.path.commonpath([path, build]) != build:
        print(path)
' "$build" | sort -u |
  xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>/dev/null
