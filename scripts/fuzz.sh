#!/usr/bin/env bash
# Fuzzes the readers of outside data with libFuzzer: builds the fuzz preset, then runs the named
# targets (all when none is named) in parallel for SECONDS each (default 600), and prints per
# target the runs, the coverage at the start and the end, and the findings.
#
#   scripts/fuzz.sh [TARGET...] [SECONDS]
#
# Each target's corpus grows in build/fuzz/fuzz/corpus/<target>/ (started from the seeds the
# build writes); a crash, leak or hang leaves its input in build/fuzz/fuzz/findings/<target>/.
# Kept inputs (fuzz/regressions/<target>/) join the corpus. VO_FUZZ_JOBS sets how many targets
# run at once (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=600
targets=()
for argument in "$@"; do
  if [[ $argument =~ ^[0-9]+$ ]]; then
    seconds=$argument
  else
    targets+=("$argument")
  fi
done

all=()
for source in fuzz/targets/*.cpp; do
  all+=("$(basename "$source" .cpp)")
done
if ((${#targets[@]} == 0)); then
  targets=("${all[@]}")
fi
for target in "${targets[@]}"; do
  if [[ ! -f fuzz/targets/$target.cpp ]]; then
    echo "fuzz: no target named $target (fuzz/targets/$target.cpp)" >&2
    exit 2
  fi
done

build_targets=(fuzz_replay)
for target in "${targets[@]}"; do
  build_targets+=("fuzz_$target")
done
bash scripts/build.sh fuzz --target "${build_targets[@]}"

out=build/fuzz/fuzz
jobs=${VO_FUZZ_JOBS:-$(nproc)}
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} TZ=UTC
export LP_NUM_THREADS=${LP_NUM_THREADS:-1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {
  local target=$1 corpus=$out/corpus/$1 findings=$out/findings/$1
  mkdir -p "$corpus" "$findings"
  local options=(-timeout=10 -rss_limit_mb=4096 -artifact_prefix="$findings/")
  [[ -f fuzz/dictionaries/$target.dict ]] && options+=(-dict="fuzz/dictionaries/$target.dict")
  local inputs=("$corpus" "$out/seeds/$target")
  [[ -d fuzz/regressions/$target ]] && inputs+=("fuzz/regressions/$target")
  # The coverage the seeds and kept inputs reach before fuzzing.
  "$out/../fuzz_$target" "${options[@]}" -runs=0 "$out/seeds/$target" "${inputs[@]:2}" \
    >"$out/logs/$target.start.log" 2>&1 || true
  # -fork keeps going after a finding, so one fault does not end the run.
  /usr/bin/time -f '%U %S' -o "$out/logs/$target.cpu" \
    "$out/../fuzz_$target" "${options[@]}" -max_total_time="$seconds" -fork=1 -ignore_crashes=1 \
    -ignore_timeouts=1 -ignore_ooms=1 "${inputs[@]}" >"$out/logs/$target.log" 2>&1 || true
}

mkdir -p "$out/logs"
running=0
for target in "${targets[@]}"; do
  run_one "$target" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

printf '%-28s %9s %12s %10s %10s %9s\n' target cpu_min runs cov_start cov_end findings
for target in "${targets[@]}"; do
  log=$out/logs/$target.log
  runs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)
  start=$(grep -oE 'INITED cov: [0-9]+' "$out/logs/$target.start.log" | tail -1 | awk '{print $3}' || true)
  end=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | awk '{print $2}' || true)
  found=$(find "$out/findings/$target" -type f | wc -l)
  cpu=$(awk 'END {printf "%.1f", ($1 + $2) / 60}' "$out/logs/$target.cpu" 2>/dev/null || echo '?')
  printf '%-28s %9s %12s %10s %10s %9s\n' "$target" "$cpu" "${runs:-0}" "${start:-?}" "${end:-?}" "$found"
done
