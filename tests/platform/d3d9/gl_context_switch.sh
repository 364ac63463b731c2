#!/usr/bin/env bash
# Runs a GL pixel test where no GL context can be made (SDL's dummy video driver): with CI=true or
# VO_REQUIRE_GL=1 it must fail, without either it must skip and say why.
# Usage: gl_context_switch.sh <test_platform_d3d9 binary>
set -uo pipefail
binary=$1
test_name=GlDeviceTest.ClearFillsEveryPixel
status=0

run() {
  env -u CI -u VO_REQUIRE_GL SDL_VIDEODRIVER=dummy "$@" "$binary" --gtest_filter="$test_name" 2>&1
}

expect() {  # description, wanted exit (0 or nonzero), text the output must hold, switch variables...
  local what=$1 want=$2 text=$3
  shift 3
  local out code
  out=$(run "$@")
  code=$?
  if [[ $want == 0 && $code != 0 ]] || [[ $want != 0 && $code == 0 ]] || [[ $out != *"$text"* ]]; then
    echo "FAIL: $what (exit $code)"
    echo "$out"
    status=1
  else
    echo "ok: $what"
  fi
}

expect "CI=true fails" 1 "[  FAILED  ] $test_name" CI=true
expect "VO_REQUIRE_GL=1 fails" 1 "required under CI or VO_REQUIRE_GL" VO_REQUIRE_GL=1
expect "switch off skips" 0 "[  SKIPPED ] $test_name" CI=false
expect "skip says why" 0 "no OpenGL 4.5 core context with SDL_VIDEODRIVER=dummy"
exit $status
