#!/usr/bin/env bash
# The suite's main job on generated sample images: each program's part of the demo
# lives in scripts/demo/NAME.sh and runs the program from BUILD/bin.
set -eu
build=$(cd "${1:-build}" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
work="$top/demo-out"
rm -rf "$work"
mkdir -p "$work"
for part in "$top"/scripts/demo/*.sh; do
  BUILD="$build" WORK="$work" bash "$part"
done
