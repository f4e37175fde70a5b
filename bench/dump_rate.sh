#!/usr/bin/env bash
# Images a second that --dump-frames writes: every frame of a 579-frame
# flight replay as two PNG images, on one core.
#   bench/dump_rate.sh [path/to/glimby-pixel] [runs]
# Prints the best of `runs` runs (default 3).
set -eu

program=${1:-build/glimby-pixel}
runs=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A home of its own: nothing the program keeps lands in the real one.
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME
mkdir "$HOME"

{
  echo A
  for ((i = 0; i < 17; i++)); do
    echo '- *33'
    echo Y
  done
} > "$work/flight.replay"
frames=579
mkdir "$work/sd"

best=0
for ((r = 0; r < runs; r++)); do
  rm -rf "$work/dumps"
  start=$(date +%s%N)
  taskset -c 0 "$program" --headless --replay "$work/flight.replay" --sd "$work/sd" \
    --dump-dir "$work/dumps" --dump-frames all
  end=$(date +%s%N)
  t=$((end - start))
  if ((best == 0 || t < best)); then best=$t; fi
done
images=$(find "$work/dumps" -name '*.png' | wc -l)
if ((images != 2 * frames)); then
  echo "dump_rate: expected $((2 * frames)) images, found $images" >&2
  exit 1
fi
bytes=$(du -sb "$work/dumps" | cut -f1)
awk -v n="$images" -v t="$best" -v b="$bytes" 'BEGIN {
  printf "%d PNG images of a flight replay, best of the runs, one core\n", n
  printf "  %7.3f s  %6.0f images/s  %5.1f KiB an image on average\n", t / 1e9, n / (t / 1e9), b / 1024 / n
}'
