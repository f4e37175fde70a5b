#!/usr/bin/env bash
# Runs a command with a home directory of its own, removed afterwards, and
# none of the XDG directories: nothing a bench runs lands in the real home.
#   bench/in_own_home.sh COMMAND [ARGUMENTS...]
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CACHE_HOME HOME="$home" "$@"
