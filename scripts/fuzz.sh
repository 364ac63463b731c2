#!/usr/bin/env bash
# Fuzzes the readers of outside data with libFuzzer: builds the fuzz preset, then runs the named
# targets (all when none is named) in parallel for SECONDS each (default 600), and prints per
# target the runs, the coverage at the start and the end, and the findings.
#
#   scripts/fuzz.sh [TARGET...] [SECONDS]
#   scripts/fuzz.sh --check     checks only that every target has its dictionary and max_len
#                               (CTest runs it); status 1 naming each target that lacks one
#
# Each target's corpus grows in build/fuzz/fuzz/corpus/<target>/ (started from the seeds the
# build writes); a crash, leak or hang leaves its input in build/fuzz/fuzz/findings/<target>/.
# Kept inputs (fuzz/regressions/<target>/) join the corpus. VO_FUZZ_JOBS sets how many targets
# run at once (default: the number of cores).
#
# Every target has its dictionary (fuzz/dictionaries/<target>.dict) and its largest input
# (max_len below). The coverage before and after is one measure: a single-process pass
# (-runs=0) over the seeds and kept inputs, then over those and the final corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=600
targets=()
check=0
for argument in "$@"; do
  if [[ $argument == --check ]]; then
    check=1
    continue
  fi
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

# The largest input each target is given: containers, archives and movies 64 KiB or more, texts
# and small records less.
max_len_of() {
  case $1 in
    movie) echo 262144 ;;
    aet_database | aet_scene | afs | bank | script_bank_summary | effect_chunk_file | effect_data_set | farc | file_list | gzip | \
      model_container | motion_container | shader_cache | shader_compile | sprite_database | sprite_set | texture_container | \
      camera_motion | collision | attribute_file | adx | aix | dds | tga | image) echo 65536 ;;
    demo_input | lip_sync | led_input | shell_packet) echo 8192 ;;
    attribute_text | config_script | cue_sheet | effect_file | effect_script | ini | properties | ranking_json | \
      slot_layer | soak_log | stage_script | subtitle_table | xml) echo 32768 ;;
    capture_triggers) echo 4096 ;;
    *) return 1 ;;
  esac
}
# What a target lacks, one line each: its max_len, its dictionary, or a dictionary libFuzzer can
# read (every line blank, a comment, or an optionally named quoted entry).
lacks_of() {
  local target=$1 dictionary=fuzz/dictionaries/$1.dict
  max_len_of "$target" >/dev/null || echo "$target has no max_len in scripts/fuzz.sh"
  if [[ ! -f $dictionary ]]; then
    echo "$target has no dictionary ($dictionary)"
  elif ! grep -qE '^[[:space:]]*[A-Za-z0-9_]*[[:space:]]*=?[[:space:]]*"' "$dictionary"; then
    echo "$target has an empty dictionary ($dictionary)"
  else
    local bad
    bad=$(grep -nvE '^[[:space:]]*(#.*)?$|^[[:space:]]*[A-Za-z0-9_]*[[:space:]]*=?[[:space:]]*"([^"\\]|\\.)*"[[:space:]]*$' \
      "$dictionary" | head -n 1 || true)
    [[ -z $bad ]] || echo "$target's dictionary has a line libFuzzer cannot read ($dictionary:${bad%%:*})"
  fi
}
if ((check)); then
  problems=0
  for target in "${all[@]}"; do
    while IFS= read -r lack; do
      [[ -n $lack ]] || continue
      echo "fuzz: $lack" >&2
      problems=$((problems + 1))
    done < <(lacks_of "$target")
  done
  ((problems == 0)) || exit 1
  echo "fuzz: ${#all[@]} targets, each with its dictionary and max_len"
  exit 0
fi
for target in "${targets[@]}"; do
  lack=$(lacks_of "$target")
  if [[ -n $lack ]]; then
    echo "fuzz: $lack" >&2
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
  local options=(-timeout=10 -rss_limit_mb=4096 -max_len="$(max_len_of "$target")"
    -dict="fuzz/dictionaries/$target.dict" -artifact_prefix="$findings/")
  local kept=()
  [[ -d fuzz/regressions/$target ]] && kept=("fuzz/regressions/$target")
  # The coverage the seeds and kept inputs reach before fuzzing.
  "$out/../fuzz_$target" "${options[@]}" -runs=0 "$out/seeds/$target" "${kept[@]}" \
    >"$out/logs/$target.start.log" 2>&1 || true
  # -fork keeps going after a finding, so one fault does not end the run.
  /usr/bin/time -f '%U %S' -o "$out/logs/$target.cpu" \
    "$out/../fuzz_$target" "${options[@]}" -max_total_time="$seconds" -fork=1 -ignore_crashes=1 \
    -ignore_timeouts=1 -ignore_ooms=1 "$corpus" "$out/seeds/$target" "${kept[@]}" >"$out/logs/$target.log" 2>&1 || true
  # The same measure over everything the run kept.
  "$out/../fuzz_$target" "${options[@]}" -runs=0 "$corpus" "$out/seeds/$target" "${kept[@]}" \
    >"$out/logs/$target.end.log" 2>&1 || true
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
  end=$(grep -oE 'INITED cov: [0-9]+' "$out/logs/$target.end.log" | tail -1 | awk '{print $3}' || true)
  found=$(find "$out/findings/$target" -type f | wc -l)
  cpu=$(awk 'END {printf "%.1f", ($1 + $2) / 60}' "$out/logs/$target.cpu" 2>/dev/null || echo '?')
  printf '%-28s %9s %12s %10s %10s %9s\n' "$target" "$cpu" "${runs:-0}" "${start:-?}" "${end:-?}" "$found"
done
