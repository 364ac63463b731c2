#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test in the sanitizer configuration (ci)
# and in the configuration users run (release). Both share ccache.
set -euo pipefail
cd "$(dirname "$0")/.."
for preset in ci release; do
  echo "== $preset"
  bash scripts/build.sh "$preset"
  ctest --preset "$preset" -j "$(nproc)"
done
