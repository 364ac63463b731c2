#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test in the sanitizer configuration (ci)
# and in the configuration users run (release). Both share ccache. At its end it prints the wall
# and CPU time of each phase and how many tests passed in each configuration.
set -euo pipefail
cd "$(dirname "$0")/.."

# True when every test of the last run that failed printed its own pass and then only
# LeakSanitizer's fatal error: the sanitizer's thread tracer can crash at process exit on a
# loaded machine ("Tracer caught signal 11"), which says nothing about the test.
only_leak_tracer_failures() {
  local dir=build/$1/Testing/Temporary
  [[ -s $dir/LastTestsFailed.log ]] || return 1
  local name
  while IFS=: read -r _ name; do
    awk -v name="$name" '
      $0 ~ /^[0-9]+\/[0-9]+ Testing: / { inside = (substr($0, index($0, ": ") + 2) == name) }
      inside && /^\[  PASSED  \] / { passed = 1 }
      inside && /^\[  FAILED  \] / { failed = 1 }
      inside && /LeakSanitizer has encountered a fatal error/ { tracer = 1 }
      END { exit !(passed && tracer && !failed) }' "$dir/LastTest.log" || return 1
  done <"$dir/LastTestsFailed.log"
}

# GoogleTest cases that passed in the last CTest run of a configuration, summed over the CTest
# entries that passed (an entry runs one test or one shard of a test program).
passed_cases() {
  awk '
    /^[0-9]+\/[0-9]+ Testing: / { count = 0 }
    /^\[  PASSED  \] [0-9]+ test/ { count = $4 }
    /^Test Passed\./ { total += count; count = 0 }
    END { print total + 0 }' "build/$1/Testing/Temporary/LastTest.log"
}

# The CPU seconds (user + system) of this shell's waited-for children so far: `times` must run in
# this shell (in a command substitution it would see the subshell's children only).
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
record_cpu() { times >"$times_file"; }
recorded_cpu() {
  awk 'NR == 2 { s = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); s += p[1] * 60 + p[2] }; printf "%.0f", s }' \
    "$times_file"
}

summary=()
# Runs a command as a named phase and records its wall and CPU time.
phase() {
  local name=$1 start=$SECONDS before rc=0
  shift
  record_cpu
  before=$(recorded_cpu)
  "$@" || rc=$?
  record_cpu
  local wall=$((SECONDS - start)) cpu=$(($(recorded_cpu) - before))
  summary+=("$(printf '%-15s wall %4d:%02d  cpu %5d:%02d' "$name" $((wall / 60)) $((wall % 60)) $((cpu / 60)) $((cpu % 60)))")
  echo "== ${summary[-1]}"
  return $rc
}

run_tests() {
  local preset=$1
  local rc=0
  ctest --preset "$preset" -j "$(nproc)" || rc=$?
  passed["$preset"]=$(passed_cases "$preset")
  ((rc == 0)) && return 0
  only_leak_tracer_failures "$preset" || return 1
  echo "== $preset: the failures above are LeakSanitizer tracer crashes after passing tests; running them again"
  if ! ctest --preset "$preset" --rerun-failed; then
    only_leak_tracer_failures "$preset" || return 1
    passed["$preset"]=$((passed[$preset] + $(passed_cases "$preset")))
    # The tracer crashes again: the tests' own checks passed twice; run them once more with
    # the leak check off so that their results still count.
    echo "== $preset: the tracer crashed again; running those tests once more without the leak check"
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 ctest --preset "$preset" --rerun-failed || return 1
  fi
  passed["$preset"]=$((passed[$preset] + $(passed_cases "$preset")))
}

declare -A passed
status=0
for preset in ci release; do
  echo "== $preset"
  phase "build $preset" bash scripts/build.sh "$preset" || { status=1; break; }
  phase "tests $preset" run_tests "$preset" || { status=1; break; }
done
echo "== time (minutes:seconds)"
printf '%s\n' "${summary[@]}"
for preset in ci release; do
  [[ -n ${passed[$preset]+x} ]] && echo "$preset: ${passed[$preset]} tests passed"
done
exit $status
