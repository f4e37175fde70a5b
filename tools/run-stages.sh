#!/usr/bin/env bash
# Runs every stage of `make test` to its end, whatever the stages before it
# did, so that one failure hides no other result; then prints one table of
# them all and fails if any stage failed. Each stage is a make target; its
# output shows as it goes and is kept in LOG_DIR/STAGE.log, from which the
# tests are counted: CTest's summaries, node's test summary, or else the
# stage as one check.
#   MAKE=make tools/run-stages.sh LOG_DIR STAGE...
set -u
logs=$1
shift
mkdir -p "$logs" || exit 1
make=${MAKE:-make}

# "PASSED FAILED SKIPPED" of one stage's log; STATUS is the stage's exit status.
count() {
  local log=$1 status=$2
  awk -v status="$status" '
    match($0, /^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+/) {
      n = split(substr($0, RSTART, RLENGTH), w, " ")
      ctest = 1; ctest_total += w[n]; ctest_failed += w[4]
    }
    ctest && /^[ \t]*[0-9]+ - .* \(Skipped\)$/ { ctest_skipped++ }
    match($0, /^(# |ℹ )(pass|fail|cancelled|skipped|todo) [0-9]+$/) {
      split($0, w, " "); node = 1
      if (w[2] == "pass") passed += w[3]
      else if (w[2] == "fail" || w[2] == "cancelled") failed += w[3]
      else skipped += w[3]
    }
    END {
      passed += ctest_total - ctest_failed - ctest_skipped
      failed += ctest_failed
      skipped += ctest_skipped
      if (!ctest && !node && status == 0) passed = 1
      # A stage that failed outside its tests (a build, a check) counts once.
      if (status != 0 && failed == 0) failed = 1
      print passed + 0, failed + 0, skipped + 0
    }' "$log"
}

table=()
bad=()
all_passed=0 all_failed=0 all_skipped=0
for stage in "$@"; do
  echo
  echo "==> $stage"
  start=$SECONDS
  $make --no-print-directory "$stage" 2>&1 | tee "$logs/$stage.log"
  status=${PIPESTATUS[0]}
  seconds=$((SECONDS - start))
  read -r passed failed skipped < <(count "$logs/$stage.log" "$status")
  [ "$status" -eq 0 ] || bad+=("$stage")
  table+=("$(printf '%-22s %7d %7d %8d %8d' "$stage" "$passed" "$failed" "$skipped" "$seconds")")
  all_passed=$((all_passed + passed))
  all_failed=$((all_failed + failed))
  all_skipped=$((all_skipped + skipped))
done

echo
printf '%-22s %7s %7s %8s %8s\n' stage passed failed skipped seconds
printf '%s\n' "${table[@]}"
printf '%-22s %7d %7d %8d %8d\n' total "$all_passed" "$all_failed" "$all_skipped" "$SECONDS"
echo
if [ ${#bad[@]} -eq 0 ]; then
  echo "make test: $all_passed passed, 0 failed, $all_skipped skipped; every stage passed"
  exit 0
fi
echo "make test: $all_passed passed, $all_failed failed, $all_skipped skipped; failed: ${bad[*]}"
exit 1
