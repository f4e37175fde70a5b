#!/usr/bin/env bash
# Processor time of the desktop window at its normal pace, on a virtual X
# display: a fixed flight replay of 580 frames (A, a flap every 34 frames,
# START at the end) in the window at the default scale.
#   bench/window_cpu.sh [path/to/glimby-pixel] [runs]
# Needs Xvfb (tools/ensure-deps.sh test). Prints each run and the median.
set -eu

program=${1:-build/glimby-pixel}
runs=${2:-3}
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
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
  echo START
} > "$work/window.replay"
frames=580
mkdir "$work/sd"

# A display number nobody uses.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for ((i = 0; i < 50; i++)); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done

results=()
for ((r = 0; r < runs; r++)); do
  DISPLAY=":$display" /usr/bin/time -o "$work/time" -f '%U %S %e' \
    "$program" --replay "$work/window.replay" --sd "$work/sd"
  line=$(awk -v f="$frames" '{ printf "%.2f ms CPU/frame (user %.2f s, sys %.2f s, wall %.2f s, %.0f%% of a core)", ($1 + $2) * 1000 / f, $1, $2, $3, ($1 + $2) / $3 * 100 }' "$work/time")
  echo "run $((r + 1)): $line"
  results+=("$(awk -v f="$frames" '{ print ($1 + $2) * 1000 / f }' "$work/time")")
done
printf '%s\n' "${results[@]}" | sort -g | awk '{ v[NR] = $1 } END { printf "median: %.2f ms CPU per frame over %d frames\n", v[int((NR + 1) / 2)], '"$frames"' }'
