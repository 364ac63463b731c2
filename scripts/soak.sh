#!/usr/bin/env bash
# The soak run: the release program over a fresh sample set, headless, with the fixed frame step and
# auto play (without the automated-test mode, so that one process plays game after game: attract,
# the four stages, the result screens, game over, attract again), for FRAMES frames. The game logs
# its memory counters every EVERY frames (VO_SOAK_REPORT, at the first frame after that is outside
# a game); at the end soak_check writes the reports as CSV and the verdict (entry/soak_verdict.h:
# no counter grown beyond 2% of its value at the reference report, the first at or after frame
# REFERENCE, nor past its kind's floor, none that never falls and ends higher past its floor, and
# resident memory within its excursion and not rising over the second half). The sample ranking is replaced by one that auto play's score enters, so
# the games run the name entry and the ranking save; the log's entries and saves are counted.
#
#   scripts/soak.sh [--no-build] [--recording-device] [--out DIR] [FRAMES [EVERY [REFERENCE]]]
#     FRAMES 1000000, EVERY 10000, REFERENCE 50000; DIR build/release/soak (its run/ is rewritten).
#     --recording-device: SDL's dummy video driver, which has no GL, so the game draws on the
#     device that records calls only. The game's own memory is the same; the GL driver's is not
#     in the run, which then plays thousands of frames a second.
#     SOAK_STALL_SECONDS: give up when no report came for that long (default EVERY / 2 + 600).
#     SOAK_PROGRAMS: the folder of game, sample_data and soak_check (default build/release).
#     VO_FRAGMENT_COUNTER=N (a GL run): the GL back end's fragment counter on, every Nth frame it
#     reads printed; each report is followed by the counter's last frame (fragments per pixel and
#     full-screen passes by target), and soak_check prints the last of these.
# Exit status: 0 flat, 1 growing, 2 refused (no or too few reports, error lines, a failed run, no
# ranking save). Error lines: script errors, sanitizer reports, data not loaded or missing (a
# motion asked of a bank that lacks it among them), sprite draws outside the draw queue.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=1
video=offscreen
out="$root/build/release/soak"
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --no-build) build=0; shift ;;
    --recording-device) video=dummy; shift ;;
    --out) [[ $# -ge 2 ]] || { echo "usage: $0 [--no-build] [--recording-device] [--out DIR] [FRAMES [EVERY [REFERENCE]]]" >&2; exit 2; }
           out=$2; shift 2 ;;
    *) echo "usage: $0 [--no-build] [--recording-device] [--out DIR] [FRAMES [EVERY [REFERENCE]]]" >&2; exit 2 ;;
  esac
done
frames=${1:-1000000}
every=${2:-10000}
reference=${3:-50000}
for value in "$frames" "$every" "$reference"; do
  [[ $value =~ ^[0-9]{1,10}$ ]] || { echo "soak: \"$value\" is not a whole number of frames" >&2; exit 2; }
done
((every > 0 && frames >= every)) || { echo "soak: EVERY must be from 1 to FRAMES" >&2; exit 2; }
stall=${SOAK_STALL_SECONDS:-$((every / 2 + 600))}

release=${SOAK_PROGRAMS:-$root/build/release}
if ((build)); then
  bash "$root/scripts/build.sh" release --target game sample_data soak_check
fi
for program in game sample_data soak_check; do
  [[ -x $release/$program ]] || { echo "soak: no $release/$program; build the release configuration" >&2; exit 2; }
done

# A run folder as the end-to-end tests make it: the data folder, the sample set, the program.
run="$out/run"
prog="$run/prog"
rm -rf "$run"
mkdir -p "$prog"
cp -r "$root/data/fs" "$prog/fs"
"$release/sample_data" "$prog" >"$out/sample_data.txt"
# A ranking that auto play's score enters (every row 0 points, 0 achievements), so that the games
# of the run reach the name entry and the ranking save; the log counts both.
ranking_rows() {
  local row=$1 rows="" i
  for ((i = 0; i < 10; i++)); do
    rows+="${rows:+,}$row"
  done
  echo "[$rows]"
}
{
  echo '{"m_Crc": 0, "m_UniqueId": 0,'
  echo " \"m_RankData\": $(ranking_rows '{"achievements": 0, "grade": 5, "name": [41, 41, 41, 41], "score": 0}'),"
  echo " \"m_RankDataBoth\": $(ranking_rows '{"achievements": 0, "grade_1P": 5, "grade_2P": 5, "name_1P": [41, 41, 41, 41], "name_2P": [41, 41, 41, 41], "score": 0}')}"
} >"$run/GameData/RankData.json"
ln "$release/game" "$prog/game" 2>/dev/null || cp "$release/game" "$prog/game"

# The allocator's per-thread caches keep freed chunks that its in-use figure counts, and they fill
# slowly over the first hundred games or so: without them, malloc_bytes is what the game holds.
export GLIBC_TUNABLES=${GLIBC_TUNABLES:-glibc.malloc.tcache_count=0}
echo "soak: $frames frames, a report every $every, reference frame $reference; log $prog/game.log"
start=$SECONDS
env SDL_VIDEODRIVER=$video SDL_AUDIODRIVER=dummy LP_NUM_THREADS=${LP_NUM_THREADS:-2} TZ=UTC \
  VO_FIXED_STEP=1 VO_SOAK_REPORT="$every" VO_SOAK_FRAMES="$frames" \
  "$prog/game" -AUTOPLAY_AI_1P_NORMAL -RESOLUTION_XGA >"$out/game_output.txt" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

reports=0
last_report=$SECONDS
stalled=0
while kill -0 "$pid" 2>/dev/null; do
  sleep 5
  now=$(grep -c '^soak: frame ' "$prog/game.log" 2>/dev/null || true)
  if ((now > reports)); then
    reports=$now
    last_report=$SECONDS
    frame=$(grep '^soak: frame ' "$prog/game.log" | tail -n 1 | awk '{print $3}')
    echo "soak: frame $frame after $((SECONDS - start)) s"
  elif ((SECONDS - last_report > stall)); then
    stalled=1
    kill "$pid" 2>/dev/null || true
    break
  fi
done
status=0
wait "$pid" || status=$?
trap - EXIT

problems=()
((stalled)) && problems+=("no report for $stall s; the run was stopped")
((stalled || status == 0)) || problems+=("the program ended with status $status")
if ((!stalled && status == 0)) && ! grep -q '^soak: [0-9]* frames run; the program ends' "$prog/game.log"; then
  problems+=("the program ended before its $frames frames (an interrupt or a close)")
fi
# The device the run drew on must be the one asked for: a GL run that fell back to recording
# would measure neither.
if grep -q 'drawing is off: the device records calls only' "$prog/game.log" 2>/dev/null; then
  [[ $video == dummy ]] || problems+=("the game found no GL and drew on the recording device")
elif [[ $video == dummy ]]; then
  problems+=("the game did not draw on the recording device")
fi
# Data a stage needs and does not have (a bank not loaded, a model or motion missing from it) and
# sprite draws the draw queue refuses are faults of the run as much as script errors are.
errors=$(grep -hE '\[ScriptMgr\]Error|VoErrorTrap|AddressSanitizer|LeakSanitizer|runtime error:|^error: |not loaded|has no model|outside the draw queue' \
  "$prog/game.log" "$out/game_output.txt" 2>/dev/null | sort | uniq -c | sort -rn || true)
if [[ -n $errors ]]; then
  echo "soak: error lines:"
  echo "$errors" | head -n 10
  problems+=("$(echo "$errors" | awk '{n += $1} END {print n}') error line(s)")
fi

entries=$(grep -c '^ranking: .* enters* with' "$prog/game.log" 2>/dev/null || true)
saves=$(grep -c '^ranking: saved to ' "$prog/game.log" 2>/dev/null || true)
echo "soak: ${entries:-0} game(s) entered the ranking; ${saves:-0} ranking save(s)"
# Every game ends in the name entry and the save, so a run with none did not cover them.
((stalled || status != 0 || ${saves:-0} > 0)) || problems+=("no game reached the ranking save")

verdict=0
"$release/soak_check" "$prog/game.log" "$out/soak.csv" "$reference" || verdict=$?
echo "soak: $((SECONDS - start)) s; CSV $out/soak.csv"
if ((${#problems[@]})); then
  printf 'soak verdict: refused: %s\n' "$(IFS=';'; echo "${problems[*]}")"
  exit 2
fi
exit $verdict
