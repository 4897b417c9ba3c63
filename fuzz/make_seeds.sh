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

case "$target" in
  orvex_transcode)
    "$build/fuzz/make_seed_jpegs" "$folder"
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
    ;;
esac
