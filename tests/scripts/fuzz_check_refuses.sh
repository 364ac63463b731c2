#!/usr/bin/env bash
# The fuzz targets' check must fail on the faults it exists for: in a copy of the fuzz folder, a
# target whose dictionary was removed, one whose dictionary holds no entry, one with a line
# libFuzzer cannot read, and a new target with no max_len; each named, status 1. The untouched
# copy passes.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
mkdir -p "$copy/scripts" "$copy/fuzz"
cp "$root/scripts/fuzz.sh" "$copy/scripts/"
cp -r "$root/fuzz/targets" "$root/fuzz/dictionaries" "$copy/fuzz/"
bash "$copy/scripts/fuzz.sh" --check >/dev/null || { echo "the untouched copy failed the check"; exit 1; }

rm "$copy/fuzz/dictionaries/image.dict"
printf '# nothing but a comment\n' >"$copy/fuzz/dictionaries/tga.dict"
printf 'oops\n' >>"$copy/fuzz/dictionaries/ini.dict"
cp "$copy/fuzz/targets/xml.cpp" "$copy/fuzz/targets/fresh_reader.cpp"
cp "$copy/fuzz/dictionaries/xml.dict" "$copy/fuzz/dictionaries/fresh_reader.dict"
status=0
output=$(bash "$copy/scripts/fuzz.sh" --check 2>&1) || status=$?
failed=0
[[ $status == 1 ]] || { echo "status $status, not 1"; failed=1; }
for expected in "image has no dictionary" "tga has an empty dictionary" \
  "ini's dictionary has a line libFuzzer cannot read (fuzz/dictionaries/ini.dict:" \
  "fresh_reader has no max_len"; do
  grep -qF "$expected" <<<"$output" || { echo "missing: $expected"; failed=1; }
done
((failed == 0)) || { echo "check output:"; echo "$output"; exit 1; }
echo "the check names each fault"
