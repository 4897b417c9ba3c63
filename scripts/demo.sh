#!/usr/bin/env bash
# The suite's main job on generated sample images: each program's part of the demo
# lives in scripts/demo/NAME.sh and runs when that program has been built.
set -eu
build=$(cd "${1:-build}" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
work="$top/demo-out"
rm -rf "$work"
mkdir -p "$work"
missing=()
for program in orvex orvelt orvane pressel presselk spoolex; do
  [ -x "$build/transformer/$program" ] || [ -x "$build/compressor/$program" ] ||
    [ -x "$build/decompressor/$program" ] || missing+=("$program")
done
ran=0
for part in "$top"/scripts/demo/*.sh; do
  [ -e "$part" ] || continue
  BUILD="$build" WORK="$work" bash "$part"
  ran=1
done
[ "$ran" = 1 ] || echo "demo: nothing to run yet."
if [ ${#missing[@]} -gt 0 ]; then
  echo "demo: not built yet: ${missing[*]}"
fi
