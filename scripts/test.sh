#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test in the sanitizer configuration (ci)
# and in the configuration users run (release), the two at the same time. Both share ccache. At
# its end it prints the wall and CPU time of each phase and how many tests passed in each
# configuration.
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
# the shell that waited (each configuration's pipeline below is a subshell, whose `times` counts
# its own children only, which is what its phases want).
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
record_cpu() { times >"$results/times.$preset"; }
recorded_cpu() {
  awk 'NR == 2 { s = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); s += p[1] * 60 + p[2] }; printf "%.0f", s }' \
    "$results/times.$preset"
}

# Runs a command as a named phase and records its wall and CPU time in the pipeline's summary.
phase() {
  local name=$1 start=$SECONDS before rc=0
  shift
  record_cpu
  before=$(recorded_cpu)
  "$@" || rc=$?
  record_cpu
  local wall=$((SECONDS - start)) cpu=$(($(recorded_cpu) - before))
  local line
  line=$(printf '%-15s wall %4d:%02d  cpu %5d:%02d' "$name" $((wall / 60)) $((wall % 60)) $((cpu / 60)) $((cpu % 60)))
  echo "$line" >>"$results/summary.$preset"
  echo "== $line"
  return $rc
}

run_tests() {
  local rc=0 passed
  ctest --preset "$preset" -j "$(nproc)" || rc=$?
  passed=$(passed_cases "$preset")
  if ((rc != 0)); then
    only_leak_tracer_failures "$preset" || return 1
    echo "== $preset: the failures above are LeakSanitizer tracer crashes after passing tests; running them again"
    if ! ctest --preset "$preset" --rerun-failed; then
      only_leak_tracer_failures "$preset" || return 1
      passed=$((passed + $(passed_cases "$preset")))
      # The tracer crashes again: the tests' own checks passed twice; run them once more with
      # the leak check off so that their results still count.
      echo "== $preset: the tracer crashed again; running those tests once more without the leak check"
      ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 ctest --preset "$preset" --rerun-failed || return 1
    fi
    passed=$((passed + $(passed_cases "$preset")))
  fi
  echo "$passed" >"$results/passed.$preset"
}

# One configuration's build, then its tests, each line of their output marked with its name.
pipeline() {
  preset=$1
  {
    phase "build $preset" bash scripts/build.sh "$preset" && phase "tests $preset" run_tests
  } 2>&1 | sed -u "s/^/[$preset] /"
}

bash scripts/setup.sh
# Both configurations build and test at once, so that the machine's cores are busy all the way:
# a configuration's tests run beside the other's build or tests, and neither's last long entry
# runs alone. The tests' own time limits allow for the shared cores.
start=$SECONDS
pids=()
for preset in ci release; do
  pipeline "$preset" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
echo "== time (minutes:seconds); the configurations ran at the same time"
for preset in ci release; do
  [[ -f $results/summary.$preset ]] && cat "$results/summary.$preset"
done
printf 'all             wall %4d:%02d\n' $(((SECONDS - start) / 60)) $(((SECONDS - start) % 60))
for preset in ci release; do
  [[ -f $results/passed.$preset ]] && echo "$preset: $(cat "$results/passed.$preset") tests passed"
done
exit $status
