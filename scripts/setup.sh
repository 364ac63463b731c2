#!/usr/bin/env bash
# Installs the Debian packages the build needs. Idempotent: installs only what is missing.
set -euo pipefail

packages=(
  build-essential clang libclang-rt-14-dev libfuzzer-14-dev cmake ninja-build pkg-config ccache lld
  liblua5.1-0-dev libtolua++5.1-dev libbullet-dev libjsoncpp-dev zlib1g-dev
  libsdl2-dev libgl-dev libgl1-mesa-dri libjpeg-dev libpng-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic
  glslang-dev spirv-tools libspirv-cross-c-shared-dev
  valgrind
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
