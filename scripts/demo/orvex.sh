#!/usr/bin/env bash
# orvex's part of the demo: makes sample JPEG files, rotates them in a batch with
# derived names, mirrors them in a second batch into a folder, and lists the result.
# (Switches hold for every later input, so two transforms take two runs.)
set -euo pipefail
orvex="$BUILD/bin/orvex"
samples="$WORK/orvex"
mkdir -p "$samples/flipped"
"$BUILD/bench/make_samples" "$samples"
cd "$samples"

# orvex redraws its percent line in place; show the lines that stay.
lines() { tr '\r' '\n' | grep -v -E '^ *$|% *$' || true; }

echo "orvex: rotating the samples by 90 degrees"
# Quoted, so that orvex expands the pattern itself; no prompt can wait for a key.
"$orvex" -rotate 90 '*.jpg' </dev/null 2>&1 | lines
echo "orvex: mirroring the samples into flipped/"
"$orvex" -outfile flipped/ -flip horizontal landscape.jpg portrait.jpg gray.jpg </dev/null 2>&1 |
  lines
echo "orvex: written in $samples"
ls -l "$samples" "$samples/flipped" | sed 's/^/  /'
