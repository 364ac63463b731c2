#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts the game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" release --target game
exec "$root/build/release/game" "$@"
