#!/usr/bin/env bash
# Rewrites the expected state digests of the stage 1 replay (tests/entry/expected_digests/):
# builds the release test program, the game and the sample data tool, and runs the replay test
# with VO_WRITE_EXPECTED_DIGESTS=1, which writes the first replay's digests before comparing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" release --target test_entry game sample_data
mkdir -p "$root/tests/entry/expected_digests"
VO_WRITE_EXPECTED_DIGESTS=1 "$root/build/release/test_entry" --gtest_filter='SampleReplay.*'
echo "expected digests written to $root/tests/entry/expected_digests"
