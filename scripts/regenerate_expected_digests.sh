#!/usr/bin/env bash
# Records stage 1's play again and rewrites the expected state digests of its replay
# (tools/sample_data/stage1_gun_demo.bin, tests/entry/expected_digests/): builds the release test
# program, the game and the sample data tool and runs the replay test with VO_RECORD_STAGE_DEMO=1,
# which records a live auto-play run, replays the recording and writes the live run's digests as
# the expected ones; then rebuilds the sample data tool (it embeds the recording) and replays again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" release --target test_entry game sample_data
mkdir -p "$root/tests/entry/expected_digests"
VO_RECORD_STAGE_DEMO=1 "$root/build/release/test_entry" --gtest_filter='SampleReplay.*'
bash "$root/scripts/build.sh" release --target sample_data
"$root/build/release/test_entry" --gtest_filter='SampleReplay.*'
echo "expected digests written to $root/tests/entry/expected_digests"
