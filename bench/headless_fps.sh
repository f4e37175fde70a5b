#!/usr/bin/env bash
# Frames per second of the headless runner over a long flight replay, with
# and without the frame log, side by side on one core, on two and on four
# (where the frame log's CRC can be worked out beside the game on the
# others). Without a frame log nobody looks at the picture, which is then
# not painted; glimby-bench measures the painted frame beside it.
#   bench/headless_fps.sh [path/to/glimby-pixel] [runs]
# Prints the best of `runs` runs of each (default 5), taken in turns so that
# a change in the machine's load hits them alike.
set -eu

program=${1:-build/glimby-pixel}
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A home of its own: nothing the program keeps lands in the real one.
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME
mkdir "$HOME"
where="$(bench/where.sh "$program")"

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

# The wall time in nanoseconds of one run with the given extra options,
# pinned to the cores listed first.
run_ns() {
  local cores=$1 start end
  shift
  start=$(date +%s%N)
  taskset -c "$cores" "$program" --headless --replay "$work/flight.replay" --sd "$work/sd" "$@"
  end=$(date +%s%N)
  echo $((end - start))
}

core_sets=(0 0-1 0-3)
declare -A best
for ((r = 0; r < runs; r++)); do
  for cores in "${core_sets[@]}"; do
    for kind in plain logged; do
      if [ "$kind" = plain ]; then
        t=$(run_ns "$cores")
      else
        t=$(run_ns "$cores" --frame-log "$work/flight.log")
      fi
      key="$cores/$kind"
      if [ -z "${best[$key]:-}" ] || ((t < best[$key])); then best[$key]=$t; fi
    done
  done
done
lines=$(grep -c '^[0-9]' "$work/flight.log")
if ((lines != frames)); then
  echo "headless_fps: expected $frames frames in the log, found $lines" >&2
  exit 1
fi

echo "$frames frames of a flight replay, best of $runs runs"
for cores in "${core_sets[@]}"; do
  awk -v f="$frames" -v p="${best[$cores/plain]}" -v l="${best[$cores/logged]}" -v c="$cores" -v w="$where" 'BEGIN {
    n = (c ~ /-/) ? substr(c, index(c, "-") + 1) + 1 : 1
    printf "%d core%s:\n", n, (n > 1) ? "s" : ""
    printf "  no frame log:   %7.3f s  %8.0f frames/s  %6.2f us/frame\n", p / 1e9, f / (p / 1e9), p / 1e3 / f
    printf "  frame log:      %7.3f s  %8.0f frames/s  %6.2f us/frame\n", l / 1e9, f / (l / 1e9), l / 1e3 / f
    printf "  with the log:   %6.2f x the frames per second of the run without (no picture painted)  (%s)\n", p / l, w
  }'
done
