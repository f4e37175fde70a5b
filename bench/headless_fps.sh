#!/usr/bin/env bash
# Frames per second of the headless runner over a long flight replay, with
# and without the frame log, on one core.
#   bench/headless_fps.sh [path/to/glimby-pixel] [runs]
# Prints the best of `runs` runs of each (default 5).
set -eu

program=${1:-build/glimby-pixel}
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A starts the flight; then a flap every 34 frames keeps the glimby near its
# height, and the same Y restarts the flight after a crash.
repeats=3000
{
  echo A
  for ((i = 0; i < repeats; i++)); do
    echo '- *33'
    echo Y
  done
} > "$work/flight.replay"
frames=$((1 + repeats * 34))
mkdir "$work/sd"

# The best wall time in nanoseconds of `runs` runs of the program with the
# given extra options, pinned to one core.
best_ns() {
  local best=0 start end t
  for ((r = 0; r < runs; r++)); do
    start=$(date +%s%N)
    taskset -c 0 "$program" --headless --replay "$work/flight.replay" --sd "$work/sd" "$@"
    end=$(date +%s%N)
    t=$((end - start))
    if ((best == 0 || t < best)); then best=$t; fi
  done
  echo "$best"
}

plain=$(best_ns)
logged=$(best_ns --frame-log "$work/flight.log")
lines=$(grep -c '^[0-9]' "$work/flight.log")
if ((lines != frames)); then
  echo "headless_fps: expected $frames frames in the log, found $lines" >&2
  exit 1
fi

awk -v f="$frames" -v p="$plain" -v l="$logged" 'BEGIN {
  printf "%d frames of a flight replay, best of the runs, one core\n", f
  printf "  no frame log:   %7.3f s  %8.0f frames/s  %6.2f us/frame\n", p / 1e9, f / (p / 1e9), p / 1e3 / f
  printf "  frame log:      %7.3f s  %8.0f frames/s  %6.2f us/frame\n", l / 1e9, f / (l / 1e9), l / 1e3 / f
  printf "  frame log cost: %6.2f us/frame\n", (l - p) / 1e3 / f
}'
