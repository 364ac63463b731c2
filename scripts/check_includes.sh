#!/usr/bin/env bash
# Fails when code outside src/platform/ and src/util/ includes platform library headers, or when a
# clang-only preprocessor test could reach GCC (the dev build's compiler) unguarded.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL|SDL2/|GL/|ft2build\.h|freetype/|fontconfig/|iconv\.h|GLES|EGL/|libav|libsw|termios\.h|sys/ioctl\.h|pty\.h|sys/socket\.h|netinet/|arpa/inet\.h|netdb\.h|sys/un\.h)'
if hits=$(grep -rnE "$pattern" src --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' \
          | grep -vE '^src/(platform|util)/'); then
  echo "Platform headers included outside src/platform/ and src/util/:"
  echo "$hits"
  exit 1
fi

# GCC 12 has no __has_feature and evaluates every operand of an #if, so one guarded header answers
# the sanitizer question for everyone (VO_ASAN); GCC must read that header cleanly.
guard=src/util/memory/address_sanitizer.h
if hits=$(grep -rnE '__has_(feature|extension)[[:space:]]*\(' src tests fuzz tools bench \
          --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' | grep -v "^$guard:"); then
  echo "clang-only preprocessor tests outside $guard (include it and test VO_ASAN):"
  echo "$hits"
  exit 1
fi
if command -v gcc >/dev/null; then
  if ! out=$(echo "#include \"$guard\"" | gcc -x c++ -std=c++20 -E - -o /dev/null 2>&1) || [[ -n $out ]]; then
    echo "GCC does not read $guard cleanly:"
    echo "$out"
    exit 1
  fi
fi
echo "include rules: ok"
