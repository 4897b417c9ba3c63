#!/usr/bin/env bash
# pressel's part of the demo: makes a few PPM/PGM images in text and raw forms,
# compresses them in one batch into a folder, and lists the result.
set -euo pipefail
pressel="$BUILD/bin/pressel"
samples="$WORK/pressel"
mkdir -p "$samples/jpeg"
cd "$samples"

# image FORM WIDTH HEIGHT MAXIMUM NAME: a smooth colour or gray pattern.
image() {
  perl -e '
    my ($form, $w, $h, $max) = @ARGV;
    my $comps = ($form == 3 || $form == 6) ? 3 : 1;
    binmode STDOUT;
    print "P$form\n# pressel demo\n$w $h\n$max\n";
    for my $y (0 .. $h - 1) {
      for my $x (0 .. $w - 1) {
        for my $c (0 .. $comps - 1) {
          my $v = int($max * (0.5 + 0.5 * sin($x / (7 + 3 * $c) + $y / (11 - 2 * $c))));
          if ($form <= 3) { print $v, ($c == $comps - 1) ? "\n" : " " }
          elsif ($max > 255) { print pack("n", $v) }
          else { print pack("C", $v) }
        }
      }
    }' "$1" "$2" "$3" "$4" >"$5"
}

image 6 320 240 255 waves.ppm
image 3 160 120 255 text.ppm
image 6 200 150 65535 deep.ppm
image 5 240 180 255 gray.pgm
image 2 64 48 15 plain.pgm

# pressel redraws its percent line in place and overwrites each "name ..." line;
# show the lines that stay.
lines() { tr '\r' '\n' | grep -v -E '^ *$|% *$| \.\.\.$' || true; }

echo "pressel: compressing 5 PPM/PGM images into jpeg/ at quality 85"
"$pressel" -quality 85 -outfile jpeg/ waves.ppm text.ppm deep.ppm gray.pgm plain.pgm \
  </dev/null 2>&1 | lines
echo "pressel: written in $samples/jpeg"
ls -l "$samples/jpeg" | sed 's/^/  /'
