#!/usr/bin/env bash
# Writes the seed inputs of one fuzz target into a folder; a target without seeds
# here starts from its regression inputs alone.
#   fuzz/make_seeds.sh TARGET FOLDER BUILD
# TARGET is the name without _fuzz; BUILD is the fuzz build folder, which holds
# the seed makers.
set -euo pipefail
target=$1
folder=$2
build=$3
mkdir -p "$folder"

# One seed per argument: each line of a command line is one argument.
seed=0
command_line() {
  seed=$((seed + 1))
  printf '%s\n' "$@" >"$folder/seed_$seed"
}

# One byte of value $1 (0 to 255).
byte() { printf "\\$(printf %03o "$1")"; }

# The two switch bytes $1 and $2, then the JPEG file $4 (a seed made by
# make_seed_jpegs, switch bytes and all) with the EXIF or XMP target's input $3
# as its first marker, an APP1 marker of that input's data (that target's first
# byte chooses its edits instead).
with_exif() {
  local length=$(($(wc -c <"$3") + 1))
  byte "$1"
  byte "$2"
  printf '\377\330\377\341'
  byte $((length >> 8))
  byte $((length & 255))
  tail -c +2 "$3"
  tail -c +5 "$4"
}

case "$target" in
  orvex_transcode)
    "$build/fuzz/make_seed_jpegs" "$folder"
    # Every EXIF block of the EXIF target's regression inputs in two seed images,
    # under -autorotate, -nogps and -crop in turn, markers copied.
    firsts=(64 72 80 64) seconds=(16 48 80 240 32 96 112)
    n=0
    for block in "$(dirname "$0")"/regressions/exif/*; do
      for image in ycc420_odd_markers_0 gray_odd_progressive_0; do
        with_exif "${firsts[n % 4]}" "${seconds[n % 7]}" "$block" "$folder/$image" \
          >"$folder/exif_${n}_$(basename "$block")"
        n=$((n + 1))
      done
    done
    ;;
  orvex_switches)
    command_line -rotate 90 a.jpg
    command_line -ROT 180 -rot 180 a.jpg b.jpg
    command_line -flip h -copy all a.jpg
    command_line -flip vertical -copy n -tail default a.jpg
    command_line -outfile out/ -tail default a.jpg b.jpg
    command_line -outfile out/ a.jpg -tail OFF b.jpg
    command_line -o r.jpg a.jpg b.jpg -rot 270 c.jpg
    command_line -outfile ./a.jpg a.jpg
    command_line -tail OFF a.jpg
    command_line -outfile missing/ a.jpg
    command_line -progressive -scans scans.txt a.jpg
    command_line -scans bad_scans.txt a.jpg
    command_line -maxmemory 4m -restart 16B a.jpg
    command_line -MAX 4000 -r 2 -noopt -opt a.jpg
    command_line -debug -dbg -verbose -trim -gray a.jpg
    command_line -m90 -m270 a.jpg
    command_line -transverse -m090 -transpose a.jpg
    command_line -rotate 45 a.jpg
    command_line -restart 65536 a.jpg
    command_line -arithmetic a.jpg
    command_line -m90e a.jpg
    command_line - a.jpg
    command_line a.jpg -rotate 90
    command_line a.jpg '' b.jpg
    command_line -greyscale -trail _t.jpg a.jpg
    command_line -copy
    command_line -autorotate -crop 16x16+8+8 a.jpg
    command_line -au -rotate 90 a.jpg
    command_line -nogps -copy all -cr +8+8 a.jpg b.jpg
    command_line -crop 10x a.jpg
    command_line -crop
    ;;
  orvelt_switches)
    command_line -rotate 90 a.jpg
    command_line -g -trim -copy none a.jpg
    command_line -outf out/ -tail default a.jpg
    command_line -outfile ./a.jpg a.jpg
    command_line -scans scans.txt -progressive a.jpg
    command_line -scans bad_scans.txt a.jpg
    command_line -maxmemory 4m -restart 16b -nooptimize a.jpg
    command_line -debug -verbose -flip v a.jpg out.jpg
    command_line -dbg a.jpg
    command_line -o x.jpg a.jpg
    command_line -rotate 90 -flip h a.jpg
    command_line -arithmetic a.jpg
    command_line -transverse -m90 a.jpg
    command_line ''
    command_line -au -nog -crop +0+0 a.jpg
    command_line -crop x a.jpg
    ;;
  orvane_switches)
    command_line a.jpg out.jpg
    command_line -rotate 90 a.jpg out.jpg
    command_line -rotate 090 a.jpg out.jpg
    command_line -outf out.jpg a.jpg
    command_line -outfile out.jpg a.jpg b.jpg
    command_line -o -copy all -flip h a.jpg out.jpg
    command_line -progressive -scans scans.txt a.jpg out.jpg
    command_line -scans bad_scans.txt a.jpg out.jpg
    command_line -maxmemory 4M -restart 16B -gray -trim a.jpg out.jpg
    command_line -debug -verbose -transpose a.jpg out.jpg
    command_line a.jpg -rotate 90 out.jpg
    command_line -arithmetic a.jpg out.jpg
    command_line -transverse -rotate 180 a.jpg out.jpg
    command_line a.jpg
    command_line -au -nog -cr 8x8 a.jpg out.jpg
    command_line -rotate 90 -autorotate a.jpg out.jpg
    ;;
  pressel_switches)
    command_line a.ppm
    command_line -quality 50 -grayscale a.ppm b.ppm
    command_line -Q 95 -baseline -progressive -restart 2b a.ppm
    command_line -qtables tables.txt -qslots 0,0,0 -sample 2x2,1x1,1x1 a.ppm
    command_line -qt bad_tables.txt a.ppm
    command_line -scans scans.txt -optimize a.ppm
    command_line -sc bad_scans.txt a.ppm
    command_line -sample 9x9 a.ppm
    command_line -dct fast -smooth 50 -maxmemory 4m a.ppm
    command_line -dct float -nooptimize -restart 16 -MAX 1 a.ppm
    command_line -dct f a.ppm
    command_line -smooth 101 a.ppm
    command_line -outfile out/ a.ppm a.ppm
    command_line -o x.jpg a.ppm -o a.ppm a.ppm
    command_line -outfile missing/ a.ppm
    command_line -debug -dbg -verbose -targa a.ppm
    command_line -deb a.ppm
    command_line -arithmetic a.ppm
    command_line -help
    command_line '-?'
    command_line - a.ppm
    command_line a.ppm -quality 50
    command_line a.ppm '' a.ppm
    ;;
  spoolex_switches)
    command_line a.jpg
    command_line -pnm -colors 16 -dither ordered a.jpg g.jpg
    command_line -gif -scale 1/2 -nosmooth a.jpg
    command_line -targa -grayscale -colors 4 -onepass a.jpg
    command_line -os2 -fast a.jpg g.jpg
    command_line -colors 64 -fast -dct float -bmp a.jpg
    command_line -map map.ppm -dither none -pnm a.jpg
    command_line -map bad.ppm a.jpg
    command_line -map wide.ppm a.jpg
    command_line -map missing.ppm a.jpg
    command_line -maxmemory 1 -gif -scale 3/8 a.jpg
    command_line -maxmemory k a.jpg
    command_line -scale 2 a.jpg
    command_line -scale 0/0 a.jpg
    command_line -colors 1 a.jpg
    command_line -colors many a.jpg
    command_line -dither f a.jpg
    command_line -outfile out/ a.jpg g.jpg
    command_line -o x.ppm -pnm a.jpg -outfile a.jpg a.jpg
    command_line -outfile missing/ a.jpg
    command_line -verbose -d -db a.jpg
    command_line -rle a.jpg
    command_line -m a.jpg
    command_line - a.jpg
    command_line a.jpg -gif
    command_line missing.jpg out a.jpg
    command_line -outfile
    ;;
  spoolex_decode)
    "$build/fuzz/make_seed_jpegs" "$folder"
    ;;
  scan_count)
    # The seed JPEG files (single-scan and progressive) after a limit byte.
    jpegs=$(mktemp -d)
    "$build/fuzz/make_seed_jpegs" "$jpegs"
    for jpeg in "$jpegs"/*_0; do { printf '\003'; tail -c +3 "$jpeg"; } >"$folder/$(basename "$jpeg" _0)"; done
    rm -rf "$jpegs"
    ;;
  marker_listing)
    # The seed JPEG files without their two switch bytes, and a comment and an APP12
    # marker of every byte class in front of one of them.
    jpegs=$(mktemp -d)
    "$build/fuzz/make_seed_jpegs" "$jpegs"
    for jpeg in "$jpegs"/*_0; do tail -c +3 "$jpeg" >"$folder/$(basename "$jpeg" _0)"; done
    { printf '\377\330\377\376\000\014Hi\r\n\377\\\t\001\177~'
      printf '\377\354\000\011Ducky\000\001'
      tail -c +5 "$jpegs/ycc420_0"; } >"$folder/listed_markers"
    rm -rf "$jpegs"
    ;;
esac
