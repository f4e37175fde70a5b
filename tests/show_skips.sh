#!/bin/sh
# Prints each test that CTest's last run in BUILD skipped, with the reason
# the test gave, since CTest shows only that it was skipped.
#   show_skips.sh BUILD
set -eu
log=$1/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $3; reason = 0; next }
  / Skipped$/ && name != "" { reason = 1; next }
  /^\[  SKIPPED \]/ { reason = 0; next }
  reason { print "skipped " name ": " $0 }
' "$log"
