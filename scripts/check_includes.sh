#!/usr/bin/env bash
# Fails when code outside src/platform/ and src/util/ includes platform library headers.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL|SDL2/|GL/|ft2build\.h|freetype/|fontconfig/|iconv\.h|GLES|EGL/|libav|libsw|termios\.h|sys/ioctl\.h|pty\.h|sys/socket\.h|netinet/|arpa/inet\.h|netdb\.h|sys/un\.h)'
if hits=$(grep -rnE "$pattern" src --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' \
          | grep -vE '^src/(platform|util)/'); then
  echo "Platform headers included outside src/platform/ and src/util/:"
  echo "$hits"
  exit 1
fi
echo "include rules: ok"
