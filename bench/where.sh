#!/usr/bin/env bash
# Where a bench runs, for the line beside each of its ratios: the CPU as the
# system names it and the program's frame log CRC-32 paths.
#   bench/where.sh [path/to/glimby-pixel]
set -eu
program=${1:-build/glimby-pixel}
cpu=$(sed -n 's/^\(model name\|Model\)[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
crc=$("$program" --version | sed -n 's/^frame log CRC-32: //p')
echo "${cpu:-unknown CPU}; CRC-32: $crc"
