#!/usr/bin/env bash
# The headless runner for other CPUs, checked against this machine's: built
# without the window, zlib, libpng or any CRC library for armhf (32-bit),
# s390x (big-endian) and arm64 (whose frame log CRC is updated by PMULL,
# which qemu's default CPU has) with Debian's cross compilers, run under
# qemu-user, and every frame log, recording and save file compared byte for
# byte with those of the native program. There every updated CRC is checked
# against the whole picture's, by each way the CPU has
# (GLIMBY_CHECK_FRAME_CRC), so on arm64 by PMULL and by the tables. The
# replays: the hand-written games of tests/replays/ (on one card, in order)
# and long random ones (tools/random_replay.py) that go through every
# screen. A replay over 2 GiB (sparse) must open on every one;
# qemu-user's 64-bit host kernel would open it anyway, so what proves the
# 64-bit file offsets is the build itself (a static_assert in replay.cpp).
#   tools/cross_check.sh NATIVE_PROGRAM [BUILD_PREFIX]
set -euo pipefail
cd "$(dirname "$0")/.."

native=$(realpath "$1")
prefix=${2:-build-cross}
random_frames=15000
random_seeds="1 2 3"
# name, compiler prefix, CMake's processor name, qemu-user binary
targets="armhf:arm-linux-gnueabihf:arm:qemu-arm s390x:s390x-linux-gnu:s390x:qemu-s390x arm64:aarch64-linux-gnu:aarch64:qemu-aarch64"

fail() { echo "cross check: $*" >&2; exit 1; }

build() {
  local name=$1 triple=$2 processor=$3
  local log=$prefix-$name/cross-build.log
  mkdir -p "$prefix-$name"
  cmake -S . -B "$prefix-$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="$processor" -DCMAKE_CXX_COMPILER="$triple-g++" \
    -DGLIMBY_WINDOW=OFF -DGLIMBY_PNG=OFF -DGLIMBY_ZLIB=OFF -DGLIMBY_CRC32=table -DGLIMBY_TESTS=OFF >"$log" 2>&1 &&
    cmake --build "$prefix-$name" -j 4 --target glimby-pixel >>"$log" 2>&1 ||
    { tail -n 30 "$log"; fail "$name: the build failed"; }
}

# play OUT PROGRAM...: every replay into OUT/, each with its frame log,
# recording and card.
play() {
  local out=$1
  shift
  rm -rf "$out"
  mkdir -p "$out/hand/card"
  for replay in tests/replays/first_run.replay tests/replays/second_run.replay; do
    local base
    base=$(basename "$replay" .replay)
    "$@" --headless --replay "$replay" --sd "$out/hand/card" \
      --frame-log "$out/hand/$base.log" --record "$out/hand/$base.rec" || fail "$out: $replay: status $?"
  done
  for seed in $random_seeds; do
    mkdir -p "$out/random-$seed/card"
    "$@" --headless --replay "$replays/random-$seed.replay" --sd "$out/random-$seed/card" \
      --frame-log "$out/random-$seed/frames.log" --record "$out/random-$seed/input.rec" ||
      fail "$out: random replay $seed: status $?"
  done
  # A replay over 2 GiB: its first line plays, its second (the hole) is too
  # long; a 32-bit build without 64-bit offsets could not even open it.
  "$@" --headless --replay "$replays/huge.replay" --sd "$out/hand/none" 2>"$out/huge.err" && status=0 || status=$?
  [ "$status" = 2 ] || fail "$out: the replay over 2 GiB ends with status $status: $(cat "$out/huge.err")"
}

replays=$(realpath -m "$prefix-replays")
rm -rf "$replays"
mkdir -p "$replays"
for seed in $random_seeds; do
  tools/random_replay.py "$seed" "$random_frames" >"$replays/random-$seed.replay"
done
printf 'A\n' >"$replays/huge.replay"
truncate -s 3G "$replays/huge.replay"

for target in $targets; do
  IFS=: read -r name triple processor _ <<<"$target"
  build "$name" "$triple" "$processor" &
done
play "$prefix-native" "$native" &
for _ in $targets native; do
  wait -n || fail "a build or the native run failed"
done

# The random replays must have gone through every page.
for seed in $random_seeds; do
  log="$prefix-native/random-$seed/frames.log"
  for text in "Press A to start" "Score" "GAME OVER" "Glimby Size" "Press Y or tap here to restart"; do
    grep -q "$text" "$log" || fail "random replay $seed never shows \"$text\""
  done
  [ -s "$prefix-native/random-$seed/card/glimbypixel.bin" ] || fail "random replay $seed saves no highscore"
done
grep -q 'huge.replay:2: line longer than 4096 bytes' "$prefix-native/huge.err" ||
  fail "native: the replay over 2 GiB: $(cat "$prefix-native/huge.err")"

pids=()
for target in $targets; do
  IFS=: read -r name triple _ qemu <<<"$target"
  GLIMBY_CHECK_FRAME_CRC=1 play "$prefix-$name-run" "$qemu" -L "/usr/$triple" "$prefix-$name/glimby-pixel" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || fail "a run under qemu failed"
done

frames=$(cat "$prefix-native"/*/*.log | grep -c '^[0-9]')
for target in $targets; do
  IFS=: read -r name triple _ qemu <<<"$target"
  diff -r "$prefix-native" "$prefix-$name-run" >"$prefix-$name/cross.diff" ||
    fail "$name differs from the native program (see $prefix-$name/cross.diff)"
  crc=$("$qemu" -L "/usr/$triple" "$prefix-$name/glimby-pixel" --version | tail -n 1)
  echo "cross check: $name ($crc): $frames frames; frame logs, recordings and save files as the native program's"
done
