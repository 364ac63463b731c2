#!/usr/bin/env bash
# Configures and builds one preset (dev, ci or release); further arguments go to the build.
# The configure step always runs (it is quick when nothing changed) so that an edited preset
# takes effect; when CMakePresets.json differs from the one the build folder was made with, the
# cache is started afresh, so that a variable removed from the preset does not linger (the
# objects stay: ninja rebuilds only what the new configuration compiles differently).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-dev}
shift || true
bash scripts/setup.sh
stamp_file=build/$preset/.presets-stamp
presets=(CMakePresets.json)
[[ -f CMakeUserPresets.json ]] && presets+=(CMakeUserPresets.json)
stamp=$(cat "${presets[@]}" | sha256sum | cut -d' ' -f1)
if [[ ! -f $stamp_file || $(cat "$stamp_file") != "$stamp" ]]; then
  rm -f "build/$preset/CMakeCache.txt"
fi
cmake --preset "$preset" >/dev/null
echo "$stamp" >"$stamp_file"
cmake --build --preset "$preset" -j "$(nproc)" "$@"
