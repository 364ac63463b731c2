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
# ccache keys on paths relative to the checkout, so another clone (CI's, a worktree) reuses the
# objects this one compiled; the cache holds all three configurations.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-25G}
# The test sources include a precompiled header; ccache can cache such compiles only when it may
# ignore the header image's time stamps and the macros it defines.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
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
