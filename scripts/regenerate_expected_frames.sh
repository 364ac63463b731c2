#!/usr/bin/env bash
# Rewrites the expected frame captures of the end-to-end runs (tests/entry/expected_frames/*.ppm):
# builds the release program and the sample data tool, runs the program headless over a fresh
# sample set with the fixed frame step (the end-to-end test's captures are of the same frames)
# on a 640 x 480 screen (VO_TEST_DISPLAY_MODE=vga, as the attract test runs it) until it has written its captures of
# the attract screens and movies, then stops it. The stage's
# captures (stage_start, stage_camera, stage_result, final_result, name_entry, game_over, stage_world)
# and the enemy families' (family_*, from stages 2 and 3) come from the stage end-to-end tests
# themselves, run with VO_WRITE_EXPECTED_FRAMES=1: their runs need the test's fake shell. So do
# the later attract cycles' (*_second_cycle_*, how_to_play_*, with free play on and off) and the
# stage select's (stage_select).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" release --target game sample_data test_entry
release="$root/build/release"
run="$release/frames_run"
expected="$root/tests/entry/expected_frames"
attract="logo title_movie title trailer ranking"
rm -rf "$run"
mkdir -p "$run/prog" "$run/captures" "$expected"
cp -r "$root/data/fs" "$run/prog/fs"
"$release/sample_data" "$run/prog"
ln "$release/game" "$run/prog/game" 2>/dev/null || cp "$release/game" "$run/prog/game"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy VO_FIXED_STEP=1 VO_CAPTURE_DIR="$run/captures" VO_TEST_DISPLAY_MODE=vga "$run/prog/game" >"$run/output.txt" 2>&1 &
game=$!
for _ in $(seq 1 600); do
  all=1
  for name in $attract; do [[ -f $run/captures/$name.ppm ]] || all=0; done
  [[ $all == 1 ]] && break
  kill -0 "$game" 2>/dev/null || break
  sleep 1
done
kill "$game" 2>/dev/null || true
wait "$game" 2>/dev/null || true
for name in $attract; do
  [[ -f $run/captures/$name.ppm ]] || { echo "no $name capture; see $run/output.txt" >&2; exit 1; }
  cp "$run/captures/$name.ppm" "$expected/$name.ppm"
done
rm -rf "$run"
(cd "$release" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy VO_WRITE_EXPECTED_FRAMES=1 \
  ./test_entry --gtest_filter='SampleStage.*:SampleStages/FamilyFrames.*:SampleRun.TheSecondAttractCycle*:SampleRun.TheStageSelect*')
echo "expected frames written to $expected"
