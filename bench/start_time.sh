#!/usr/bin/env bash
# How long a one-frame headless run takes from start to exit, for the
# program and for a build of it without the window (which loads no SDL or
# X11), side by side on one core.
#   bench/start_time.sh [path/to/glimby-pixel] [path/to/window-less/glimby-pixel] [runs]
# Prints the median of `runs` runs of each (default 201), taken in turns.
set -eu

program=${1:-build/glimby-pixel}
windowless=${2:-build-windowless/glimby-pixel}
runs=${3:-201}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A home of its own: nothing the program keeps lands in the real one.
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME
mkdir "$HOME" "$work/sd"
echo A > "$work/one.replay"
where="$(bench/where.sh "$program")"

# The wall time in nanoseconds of one run.
run_ns() {
  local start end
  start=$(date +%s%N)
  taskset -c 0 "$1" --headless --replay "$work/one.replay" --sd "$work/sd"
  end=$(date +%s%N)
  echo $((end - start))
}

for ((r = 0; r < runs; r++)); do
  run_ns "$program" >> "$work/program"
  run_ns "$windowless" >> "$work/windowless"
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
p=$(median "$work/program")
w=$(median "$work/windowless")
awk -v p="$p" -v w="$w" -v n="$runs" -v libs="$(ldd "$program" | wc -l)" -v wlibs="$(ldd "$windowless" | wc -l)" \
  -v where="$where" 'BEGIN {
  printf "a one-frame headless run, start to exit, median of %d, one core\n", n
  printf "  the program:               %6.2f ms  (%d shared objects)\n", p / 1e6, libs
  printf "  the window-less build:     %6.2f ms  (%d shared objects)\n", w / 1e6, wlibs
  printf "  the program, start to exit: %6.2f x the window-less build  (goal at most 1.5)  (%s)\n", p / w, where
}'
