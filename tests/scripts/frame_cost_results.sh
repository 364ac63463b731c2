#!/usr/bin/env bash
# The frame-cost benchmark's verdicts, not its timings: without a GL device every GL case fails,
# named, and the run ends with status 1; with three rounds the merged --benchmark_out file holds
# every round of every selected case; a result format that cannot be merged is refused.
# Usage: frame_cost_results.sh BENCH_ENTRY
set -euo pipefail
bench=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy
failed=0
# What an end-to-end run must never print, whatever its status.
check_clean() {
  if grep -E '\[ScriptMgr\]Error|AddressSanitizer|LeakSanitizer|runtime error:|not loaded|outside the draw queue' "$1"; then
    echo "$2 printed a fault line"
    failed=1
  fi
}

status=0
"$bench" --benchmark_filter=gl --benchmark_out="$work/gl.json" >"$work/gl.txt" 2>&1 || status=$?
check_clean "$work/gl.txt" "the GL run"
[[ $status == 1 ]] || { echo "GL run without a GL device: status $status, not 1"; failed=1; }
for name in BM_Boot/gl BM_StageFrame/gl/enemies:0 BM_StageFrame/gl/enemies:1000; do
  grep -qF "$name/iterations:1/manual_time ERROR OCCURRED: 'no GL device came up" "$work/gl.txt" ||
    { echo "no failure message for $name"; failed=1; }
  grep -qF "frame cost: $name ended with status 256" "$work/gl.txt" || { echo "$name's status not reported"; failed=1; }
done
grep -q "BM_StageFrame/recording" "$work/gl.txt" && { echo "the GL filter ran a recording case"; failed=1; }

status=0
VO_FRAME_COST_ROUNDS=3 "$bench" '--benchmark_filter=BM_Boot/recording|recording/enemies:(0|10)$' \
  --benchmark_out="$work/rounds.json" >"$work/rounds.txt" 2>&1 || status=$?
check_clean "$work/rounds.txt" "the three-round run"
[[ $status == 0 ]] || { echo "three-round run: status $status"; failed=1; }
for name in BM_Boot/recording BM_StageFrame/recording/enemies:0 BM_StageFrame/recording/enemies:10; do
  count=$(grep -cF "\"name\" : \"$name/iterations:1/manual_time\"" "$work/rounds.json" || true)
  [[ $count == 3 ]] || { echo "$name: $count entries in the merged result, not 3"; failed=1; }
done
for round in 0 1 2; do
  count=$(grep -cE "\"frame_cost_round\" : $round,?$" "$work/rounds.json" || true)
  [[ $count == 3 ]] || { echo "round $round: $count entries, not 3"; failed=1; }
done
grep -q '"context"' "$work/rounds.json" || { echo "the merged result has no context"; failed=1; }
grep -q '"error_occurred" : true' "$work/rounds.json" && { echo "a recording case failed"; failed=1; }

status=0
output=$("$bench" --benchmark_filter=BM_Boot/recording --benchmark_out="$work/r.csv" \
  --benchmark_out_format=csv 2>&1) || status=$?
[[ $status == 1 ]] || { echo "csv result: status $status, not 1"; failed=1; }
grep -qF -- "--benchmark_out_format=csv refused" <<<"$output" || { echo "csv result not refused by name"; failed=1; }

if ((failed != 0)); then
  for log in gl rounds; do echo "--- $log run:"; tail -40 "$work/$log.txt"; done
  exit 1
fi
echo "the GL cases fail without a GL device; three rounds merged; csv refused"
