#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts the game over the sample
# data set the build places beside it (build/release/fs/).
#   scripts/run.sh [game options]             the sample set
#   scripts/run.sh --data DIR [game options]  DIR's data: a folder laid out as the program's fs/
#                                             (bank/, afs/, sprite/, ...), settings in DIR/../ShellData/
# With --data the program runs from build/release/data_run/prog/, whose fs/ links DIR's files and
# adds the repository's own data (shaders, tables) where DIR has none; DIR itself is only read.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=""
if [[ ${1:-} == --data ]]; then
  [[ $# -ge 2 ]] || { echo "usage: $0 --data DIR [game options]" >&2; exit 2; }
  data=$(cd "$2" && pwd) || { echo "no data folder $2" >&2; exit 2; }
  shift 2
fi
bash "$root/scripts/build.sh" release --target game
release="$root/build/release"
if [[ -z $data ]]; then
  exec "$release/game" "$@"
fi
run="$release/data_run"
rm -rf "$run/prog"
mkdir -p "$run/prog/fs"
ln "$release/game" "$run/prog/game" 2>/dev/null || cp "$release/game" "$run/prog/game"
# DIR's files as links, then the repository's data where DIR has no file of that name.
cp -rs "$data/." "$run/prog/fs/"
cp -rn "$root/data/fs/." "$run/prog/fs/"
rm -rf "$run/ShellData"
if [[ -d $data/../ShellData ]]; then
  ln -s "$(cd "$data/../ShellData" && pwd)" "$run/ShellData"
fi
exec "$run/prog/game" "$@"
