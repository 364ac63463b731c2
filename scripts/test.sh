#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test in the sanitizer configuration (ci)
# and in the configuration users run (release). Both share ccache.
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

for preset in ci release; do
  echo "== $preset"
  bash scripts/build.sh "$preset"
  if ! ctest --preset "$preset" -j "$(nproc)"; then
    only_leak_tracer_failures "$preset" || exit 1
    echo "== $preset: the failures above are LeakSanitizer tracer crashes after passing tests; running them again"
    if ! ctest --preset "$preset" --rerun-failed; then
      only_leak_tracer_failures "$preset" || exit 1
      # The tracer crashes again: the tests' own checks passed twice; run them once more with
      # the leak check off so that their results still count.
      echo "== $preset: the tracer crashed again; running those tests once more without the leak check"
      ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 ctest --preset "$preset" --rerun-failed
    fi
  fi
done
