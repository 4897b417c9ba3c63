#!/usr/bin/env bash
# spoolex's part of the demo: decodes every sample JPEG under WORK (making samples
# when there are none) to PPM/PGM in one batch, into a folder, and lists the result.
set -euo pipefail
spoolex="$BUILD/bin/spoolex"
out="$WORK/spoolex"
mkdir -p "$out"

# One file of each name: they all meet in the one target folder.
mapfile -t inputs < <(find "$WORK" -path "$out" -prune -o -type f -name '*.jpg' -print | sort |
  awk -F/ '!seen[$NF]++')
if [ ${#inputs[@]} -eq 0 ]; then
  mkdir -p "$out/samples"
  "$BUILD/bench/make_samples" "$out/samples"
  mapfile -t inputs < <(find "$out/samples" -type f -name '*.jpg' | sort)
fi

# spoolex redraws its percent line in place; show the lines that stay.
lines() { tr '\r' '\n' | grep -v -E '^ *$|% *$' || true; }

echo "spoolex: decoding ${#inputs[@]} JPEG files to PPM/PGM in $out"
"$spoolex" -pnm -outfile "$out/" "${inputs[@]}" </dev/null 2>&1 | lines
echo "spoolex: written in $out"
for file in "$out"/*.ppm; do
  printf '  %-24s %s\n' "$(basename "$file")" "$(head -c 2 "$file") $(sed -n 2p "$file")"
done
