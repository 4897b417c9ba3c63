#!/usr/bin/env bash
# Benchmarks our programs against the bare library (the floor of each job) and the
# general image tools a user would pick instead, and prints a table.
#
#   bench/run.sh BUILD_FOLDER
#
# BENCH_QUICK=1 runs two pictures with three runs each; BENCH_RUNS, BENCH_BUDGET
# (seconds one program may spend on one job before it stops repeating) and
# BENCH_PICTURES (c2m c12m c12m_odd c48m g12m) override the defaults; BENCH_JOBS
# (decode compress rotate batch smallest photos) picks families of jobs.
set -u

die() {
  echo "bench: $*" >&2
  exit 1
}

[ $# -eq 1 ] || die "usage: bench/run.sh BUILD_FOLDER"
build=$(cd "$1" 2>/dev/null && pwd) || die "no build folder $1"
here=$(cd "$(dirname "$0")" && pwd)

if [ "${BENCH_QUICK:-0}" = 1 ]; then
  runs=${BENCH_RUNS:-3} budget=${BENCH_BUDGET:-5} pictures=${BENCH_PICTURES:-"c2m c12m"}
else
  runs=${BENCH_RUNS:-5} budget=${BENCH_BUDGET:-10} pictures=${BENCH_PICTURES:-"c2m c12m c12m_odd c48m g12m"}
fi
big_picture_runs=3  # c48m: each run is four times a 12-megapixel one
jobs=${BENCH_JOBS:-"decode compress rotate batch smallest photos"}
wants() { case " $jobs " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }

# --- the other tools -------------------------------------------------------------

IM=/usr/bin/convert MOGRIFY=/usr/bin/mogrify GM=/usr/bin/gm VIPS=/usr/bin/vips PY=/usr/bin/python3
JPEGOPTIM=/usr/bin/jpegoptim
# The real photographs of the image-processing library's sample data.
PHOTOS=/usr/lib/python3/dist-packages/skimage/data
# Camera photographs as photographers published them: two desktops' nature
# wallpapers, each file as it comes.
CAMERA_PHOTOS="/usr/share/backgrounds/mate/nature/*.jpg /usr/share/wallpapers/*/contents/images/2560x1600.jpg"

missing_tool_packages() {
  "$IM" -version 2>/dev/null | grep -q ImageMagick || echo imagemagick
  [ -x "$GM" ] || echo graphicsmagick
  [ -x "$VIPS" ] || echo libvips-tools
  [ -x /usr/bin/jpegtopnm ] || echo netpbm
  "$PY" -c 'import PIL' 2>/dev/null || echo python3-pil
  [ -x "$JPEGOPTIM" ] || echo jpegoptim
  [ -f "$PHOTOS/astronaut.png" ] || echo python3-skimage
  [ -d /usr/share/backgrounds/mate/nature ] || echo mate-backgrounds
  [ -d /usr/share/wallpapers/Kite ] || echo plasma-workspace-wallpapers
}

# The codec library's own command-line programs must never come in with the tools.
forbidden_packages='^(libjpeg-turbo-progs|libjpeg-progs)(:.*)?$'

install_tools() {
  local missing plan
  missing=$(missing_tool_packages | tr '\n' ' ')
  [ -n "${missing// /}" ] || return 0
  local command="apt-get install -y --no-install-recommends $missing"
  if [ "$(id -u)" != 0 ]; then
    echo "bench: some tools are missing; as root, run: $command"
    echo "bench: going on without them"
    return 0
  fi
  plan=$(apt-get install -s --no-install-recommends $missing 2>/dev/null) ||
    { apt-get update -qq >/dev/null 2>&1; plan=$(apt-get install -s --no-install-recommends $missing 2>/dev/null); } ||
    { echo "bench: apt-get can't install $missing; going on without them"; return 0; }
  if awk '$1 == "Inst" { print $2 }' <<<"$plan" | grep -Eq "$forbidden_packages"; then
    echo "bench: refusing to install $missing: it would bring in the codec library's own programs"
    return 0
  fi
  echo "bench: installing $missing"
  DEBIAN_FRONTEND=noninteractive $command >"$build/bench-install.log" 2>&1 ||
    echo "bench: the install failed (see $build/bench-install.log); going on without the tools"
}

install_tools
if dpkg-query -W -f '${Status}' libjpeg-turbo-progs 2>/dev/null | grep -q 'ok installed'; then
  echo "bench: note: libjpeg-turbo-progs is installed on this machine (not by this script); none of its programs is run"
fi
have_im=0 have_gm=0 have_vips=0 have_netpbm=0 have_pil=0
"$IM" -version 2>/dev/null | grep -q ImageMagick && [ -x "$MOGRIFY" ] && have_im=1
[ -x "$GM" ] && have_gm=1
[ -x "$VIPS" ] && have_vips=1
[ -x /usr/bin/jpegtopnm ] && [ -x /usr/bin/pnmtojpeg ] && have_netpbm=1
"$PY" -c 'import PIL' 2>/dev/null && have_pil=1
have_jpegoptim=0 have_photos=0 have_camera_photos=0
[ -x "$JPEGOPTIM" ] && have_jpegoptim=1
[ -f "$PHOTOS/astronaut.png" ] && have_photos=1
[ -d /usr/share/backgrounds/mate/nature ] && [ -d /usr/share/wallpapers/Kite ] && have_camera_photos=1

# --- our programs, the floors, the corpus -------------------------------------------

orvex=$build/bin/orvex pressel=$build/bin/pressel spoolex=$build/bin/spoolex
floor_decode=$build/bench/floor_decode floor_compress=$build/bench/floor_compress
floor_transcode=$build/bench/floor_transcode time_child=$build/bench/time_child
for program in "$floor_decode" "$floor_compress" "$floor_transcode" "$time_child" "$build/bench/make_corpus"; do
  [ -x "$program" ] || die "$program is not built (cmake --build $build first)"
done

corpus=$build/bench-corpus
stamp=$(cat "$here/make_corpus.cpp" "$here/corpus_picture.h" | cksum)
if [ "$(cat "$corpus/stamp" 2>/dev/null)" != "$stamp" ]; then rm -rf "$corpus"; fi
echo "bench: corpus in $corpus (made once, then reused)"
"$build/bench/make_corpus" "$corpus" $pictures batch || die "can't make the corpus"
echo "$stamp" >"$corpus/stamp"

# The photo set: the sample data's natural photographs as a web page would carry
# them (quality 75) and as a camera writes them (quality 92), and its three JPEG
# photographs as they come.
photos=$corpus/photos
if ((have_photos)); then
  mkdir -p "$photos"
  for name in astronaut chelsea coffee motorcycle_left motorcycle_right; do
    for quality in 75 92; do
      [ -s "$photos/${name}_q$quality.jpg" ] ||
        "$pressel" -quiet -quality "$quality" -outfile "$photos/${name}_q$quality.jpg" "$PHOTOS/$name.png" ||
        die "can't make the photo set"
    done
  done
  for name in hubble_deep_field retina rocket; do cp "$PHOTOS/$name.jpg" "$photos/"; done
fi

# The camera set: each wallpaper photograph under a name of its own (the second
# desktop names every file by its size alone).
camera=$corpus/camera
if ((have_camera_photos)); then
  mkdir -p "$camera"
  for file in $CAMERA_PHOTOS; do
    case $file in
      */Autumn/*) continue ;;  # a painting
      /usr/share/wallpapers/*) name=$(basename "$(dirname "$(dirname "$(dirname "$file")")")") ;;
      *) name=$(basename "$file" .jpg) ;;
    esac
    cp "$file" "$camera/$name.jpg" || die "can't make the camera set"
  done
fi

# Outputs go to memory when it can hold them, so that the disk's moods stay out of the
# figures; every program writes to the same place.
scratch_parent=${BENCH_SCRATCH:-/dev/shm}
if ! [ -d "$scratch_parent" ] || ! [ -w "$scratch_parent" ] ||
  [ "$(df -Pk "$scratch_parent" | awk 'NR == 2 { print $4 }')" -lt 1048576 ]; then
  scratch_parent=$build
fi
scratch=$(mktemp -d "$scratch_parent/bench-scratch.XXXXXX") || die "can't make a scratch folder"
trap 'rm -rf "$scratch"' EXIT
results=$build/bench-results
rm -rf "$results"
mkdir -p "$results"
rows=$results/rows.tsv
: >"$rows"

# --- jobs ------------------------------------------------------------------------
# A job is a list of entries: label, kind (ours, spread for ours over every core,
# floor, tool, tool1 for a tool held to one thread) and a command in which @OUT@
# stands for a fresh, empty output folder.
# Commands with a pipe, a redirection or a loop go through sh; the rest run directly.

# A job may name a peer entry that its first entry of ours is held against: at most
# so many times the peer's time, and total output bytes at most so many times its.
begin_job() {  # name, input label, ratio target or -, number of output files [, peer, time, bytes]
  job=$1 job_input=$2 job_target=$3 job_outputs=$4
  job_peer=${5:-} job_peer_time=${6:-} job_peer_bytes=${7:-}
  labels=() kinds=() commands=()
}

add() {  # label, kind, command
  labels+=("$1") kinds+=("$2") commands+=("$3")
}

add_ours() {  # label, program path, command [, kind]
  if [ -x "$2" ]; then add "$1" "${4:-ours}" "$3"; else add "$1" "${4:-ours}" "missing:$2 is not built"; fi
}

run_entry() {  # index, output folder, result file, log
  local command=${commands[$1]//@OUT@/$2}
  case $command in
    missing:*) echo "${command#missing:}" >"$4"; return 1 ;;
  esac
  case $command in
    *'|'* | *'>'* | *';'* | *'&'*) "$time_child" "$3" -- sh -c "$command" >"$4" 2>&1 ;;
    *) read -ra argv <<<"$command"; "$time_child" "$3" -- "${argv[@]}" >"$4" 2>&1 ;;
  esac
}

spent() { awk '{ s += $1 } END { print s + 0 }' "$1" 2>/dev/null || echo 0; }

# Rounds of every entry in turn, the starting entry moving by one each round, so that
# a slow phase of the machine falls on all of them alike.
run_job() {
  local n=${#labels[@]} job_runs=$runs round k i folder log bytes
  case $job_input in
    c2m) job_runs=$((2 * runs - 1)) ;;  # short runs: more of them against the noise
    c48m) [ "$job_runs" -gt "$big_picture_runs" ] && job_runs=$big_picture_runs ;;
  esac
  local -a failed=()
  for ((i = 0; i < n; i++)); do failed[i]=""; rm -f "$results/$job.$job_input.$i"; done
  echo "bench: $job on $job_input ($n programs)" >&2
  for ((round = 0; round < job_runs; round++)); do
    for ((k = 0; k < n; k++)); do
      i=$(((k + round) % n))
      [ -z "${failed[i]}" ] || continue
      if ((round > 0)) && awk -v s="$(spent "$results/$job.$job_input.$i")" -v b="$budget" 'BEGIN { exit !(s > b) }'; then
        continue
      fi
      folder=$scratch/$i log=$scratch/log.$i
      rm -rf "$folder" && mkdir -p "$folder"
      if run_entry "$i" "$folder" "$results/$job.$job_input.$i.try" "$log" &&
        [ "$(find "$folder" -type f -size +0 | wc -l)" -eq "$job_outputs" ]; then
        bytes=$(find "$folder" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
        sed "s/\$/ $round $bytes/" "$results/$job.$job_input.$i.try" >>"$results/$job.$job_input.$i"
      else
        failed[i]=$(grep -v '^$' "$log" | head -n 1 | tr '|' '/' | cut -c1-90)
        [ -n "${failed[i]}" ] || failed[i]="no output"
      fi
      rm -f "$results/$job.$job_input.$i.try"
      rm -rf "$folder"
    done
  done
  summarize_job failed
}

summarize_job() {
  local -n why=$1
  local i floor_runs=/dev/null
  for ((i = 0; i < ${#labels[@]}; i++)); do
    [ "${kinds[i]}" = floor ] && [ -s "$results/$job.$job_input.$i" ] && floor_runs=$results/$job.$job_input.$i
  done
  for ((i = 0; i < ${#labels[@]}; i++)); do
    awk -v job="$job" -v input="$job_input" -v label="${labels[i]}" -v kind="${kinds[i]}" \
      -v note="${why[i]:+fails: ${why[i]}}" -v target="$job_target" -v peer="$job_peer" \
      -v peer_time="$job_peer_time" -v peer_bytes="$job_peer_bytes" -f "$here/summarize.awk" \
      "$floor_runs" "$(ls "$results/$job.$job_input.$i" 2>/dev/null || echo /dev/null)" >>"$rows"
  done
}

# --- the jobs for one picture --------------------------------------------------------

decode_jobs() {  # picture name
  local p=$1 in=$corpus/$1.jpg format switch extension target floor_extension
  for format in ppm bmp tga gif png; do
    floor_extension=.pnm
    case $format in
      ppm) switch=-pnm target=1.05 ;;
      bmp) switch=-bmp target=1.15 ;;
      tga) switch=-targa target=1.10 ;;
      gif) switch=-gif target=- ;;
      png) switch=-png target=1.10 floor_extension=.png ;;
    esac
    extension=.$format
    [ "$p" = g12m ] && { [ "$format" = ppm ] || [ "$format" = png ] || continue; }
    [ "$p" = g12m ] && [ "$format" = ppm ] && extension=.pgm
    # Quantizing takes the tools seconds per megapixel: one 12-megapixel size is enough.
    [ "$format" = gif ] && { [ "$p" = c48m ] || [ "$p" = c12m_odd ]; } && continue
    if [ "$format" = png ] && ((have_vips)); then
      begin_job "decode-$format" "$p" "$target" 1 "vips, 1 thread" 1.0 0.85
    else
      begin_job "decode-$format" "$p" "$target" 1
    fi
    add_ours "spoolex $switch" "$spoolex" "$spoolex $switch -outfile @OUT@/ $in"
    if [ "$format" = gif ]; then
      add "floor: decode + quantize" floor "$floor_decode -colors 256 $in @OUT@/x.pgm"
    else
      add "floor: decode" floor "$floor_decode $in @OUT@/x${floor_extension}"
    fi
    ((have_im)) && add "ImageMagick" tool "$IM $in @OUT@/x$extension"
    ((have_gm)) && add "GraphicsMagick" tool "$GM convert $in @OUT@/x$extension"
    if ((have_vips)) && { [ "$format" = ppm ] || [ "$format" = gif ] || [ "$format" = png ]; }; then
      add "vips" tool "$VIPS copy $in @OUT@/x$extension"
      add "vips, 1 thread" tool1 "env VIPS_CONCURRENCY=1 $VIPS copy $in @OUT@/x$extension"
    fi
    if ((have_netpbm)); then
      case $format in
        ppm) add "netpbm" tool "jpegtopnm $in > @OUT@/x$extension" ;;
        bmp) add "netpbm" tool "jpegtopnm $in | ppmtobmp > @OUT@/x.bmp" ;;
        tga) add "netpbm" tool "jpegtopnm $in | pamtotga > @OUT@/x.tga" ;;
        gif) add "netpbm" tool "jpegtopnm $in | pnmquant 256 | pamtogif > @OUT@/x.gif" ;;
        png) add "netpbm" tool "jpegtopnm $in | pnmtopng > @OUT@/x.png" ;;
      esac
    fi
    ((have_pil)) && add "Pillow" tool "$PY $here/pil_job.py $extension @OUT@ $in"
    run_job
  done
}

compress_jobs() {  # picture name
  local p=$1 format in target pixels=$corpus/$1.ppm
  [ "$p" = g12m ] && pixels=$corpus/$1.pgm
  for format in ppm bmp tga png; do
    in=$corpus/$p.$format target=1.15
    [ "$format" = ppm ] && target=1.05
    [ "$format" = png ] && target=1.10
    if [ "$p" = g12m ]; then
      [ "$format" = ppm ] || [ "$format" = png ] || continue
      [ "$format" = ppm ] && in=$pixels
    fi
    begin_job "compress-${in##*.}" "$p" "$target" 1
    add_ours "pressel -quality 75" "$pressel" "$pressel -quality 75 -outfile @OUT@/ $in"
    add_ours "pressel -quality 75 -nooptimize" "$pressel" "$pressel -quality 75 -nooptimize -outfile @OUT@/ $in"
    if [ "$format" = png ]; then
      add "floor: PNG decode and compress" floor "$floor_compress $in @OUT@/x.jpg 75"
    else
      add "floor: compress from PPM" floor "$floor_compress $pixels @OUT@/x.jpg 75"
    fi
    ((have_im)) && add "ImageMagick" tool "$IM $in -quality 75 @OUT@/x.jpg"
    ((have_gm)) && add "GraphicsMagick" tool "$GM convert $in -quality 75 @OUT@/x.jpg"
    if ((have_vips)); then
      add "vips" tool "$VIPS copy $in @OUT@/x.jpg[Q=75]"
      add "vips, 1 thread" tool1 "env VIPS_CONCURRENCY=1 $VIPS copy $in @OUT@/x.jpg[Q=75]"
    fi
    if ((have_netpbm)); then
      case $format in
        ppm) add "netpbm" tool "pnmtojpeg -quality=75 $in > @OUT@/x.jpg" ;;
        bmp) add "netpbm" tool "bmptoppm $in | pnmtojpeg -quality=75 > @OUT@/x.jpg" ;;
        tga) add "netpbm" tool "tgatoppm $in | pnmtojpeg -quality=75 > @OUT@/x.jpg" ;;
        png) add "netpbm" tool "pngtopam $in | pnmtojpeg -quality=75 > @OUT@/x.jpg" ;;
      esac
    fi
    ((have_pil)) && add "Pillow" tool "$PY $here/pil_job.py --quality 75 .jpg @OUT@ $in"
    run_job
  done
}

# Tools without a lossless mode decode, turn and encode again (at the source's quality).
rotate_jobs() {  # picture name
  local in=$corpus/$1.jpg
  begin_job rotate-90 "$1" 1.20 1
  add_ours "orvex -rotate 90" "$orvex" "$orvex -rotate 90 -outfile @OUT@/ $in"
  add_ours "orvex -rotate 90 -nooptimize" "$orvex" "$orvex -rotate 90 -nooptimize -outfile @OUT@/ $in"
  add "floor: transcode" floor "$floor_transcode $in @OUT@/x.jpg"
  ((have_im)) && add "ImageMagick" tool "$IM $in -rotate 90 -quality 90 @OUT@/x.jpg"
  ((have_gm)) && add "GraphicsMagick" tool "$GM convert $in -rotate 90 -quality 90 @OUT@/x.jpg"
  if ((have_vips)); then
    add "vips" tool "$VIPS rot $in @OUT@/x.jpg[Q=90] d90"
    add "vips, 1 thread" tool1 "env VIPS_CONCURRENCY=1 $VIPS rot $in @OUT@/x.jpg[Q=90] d90"
  fi
  ((have_netpbm)) && add "netpbm" tool "jpegtopnm $in | pamflip -cw | pnmtojpeg -quality=90 > @OUT@/x.jpg"
  ((have_pil)) && add "Pillow" tool "$PY $here/pil_job.py --rotate --quality 90 .jpg @OUT@ $in"
  run_job
  begin_job "transcode" "$1" 1.05 1
  add_ours "orvex (no transform)" "$orvex" "$orvex -outfile @OUT@/ $in"
  add "floor: transcode" floor "$floor_transcode $in @OUT@/x.jpg"
  run_job
  [ "$1" = c48m ] || return 0
  # The centre quarter reads every coefficient as the copy does, but moves and
  # writes a quarter of them: it must take less time than the copy of the whole.
  begin_job "crop-centre-quarter" "$1" 1.00 1
  add_ours "orvex -crop 4032x3024+2016+1512" "$orvex" "$orvex -crop 4032x3024+2016+1512 -outfile @OUT@/ $in"
  add_ours "orvex -rotate 90 -crop 3024x4032+1512+2016" "$orvex" "$orvex -rotate 90 -crop 3024x4032+1512+2016 -outfile @OUT@/ $in"
  add "floor: orvex copying the whole" floor "$orvex -outfile @OUT@/ $in"
  run_job
}

# One run of our program over 500 files against one run of the floor per file, and
# the same batch spread over every core as the README's "Many files" does it: two
# chunks a core, so that no core waits long for the last one.
batch_jobs() {
  local batch=$corpus/batch files cores chunk spread
  files=$(cd "$batch" && ls | grep -c '\.jpg$')
  cores=$(nproc)
  chunk=$(((files + 2 * cores - 1) / (2 * cores)))
  spread="find $batch -name '*.jpg' -print0 | xargs -0 -P $cores -n $chunk"
  begin_job batch-decode "500 files" - "$files"
  add_ours "spoolex -pnm" "$spoolex" "$spoolex -pnm -outfile @OUT@/ $(echo "$batch"/*.jpg)"
  add_ours "spoolex -pnm, xargs -P $cores" "$spoolex" \
    "$spread $spoolex -pnm -existing skip -keepgoing -quiet -outfile @OUT@/" spread
  add_ours "spoolex -pnm -jobs 0" "$spoolex" \
    "$spoolex -pnm -jobs 0 -quiet -outfile @OUT@/ $(echo "$batch"/*.jpg)" spread
  add "floor: decode, a run per file" floor \
    "for f in $batch/*.jpg; do n=\${f##*/}; $floor_decode \$f @OUT@/\${n%.jpg}.ppm || exit 1; done"
  ((have_im)) && add "ImageMagick mogrify" tool "$MOGRIFY -path @OUT@ -format ppm $(echo "$batch"/*.jpg)"
  # GraphicsMagick puts an input's whole path under the output folder: give it bare names.
  ((have_gm)) && add "GraphicsMagick mogrify" tool "cd $batch; exec $GM mogrify -output-directory @OUT@ -format ppm *.jpg"
  ((have_pil)) && add "Pillow" tool "$PY $here/pil_job.py .ppm @OUT@ $(echo "$batch"/*.jpg)"
  run_job
  begin_job batch-rotate-90 "500 files" - "$files"
  add_ours "orvex -rotate 90" "$orvex" "$orvex -rotate 90 -outfile @OUT@/ $(echo "$batch"/*.jpg)"
  add_ours "orvex -rotate 90 -nooptimize" "$orvex" "$orvex -rotate 90 -nooptimize -outfile @OUT@/ $(echo "$batch"/*.jpg)"
  # Each photo turned by its own orientation (6 or 8), trimmed, every marker copied
  # and the EXIF block patched, its thumbnail turned: no more than -rotate 90.
  add_ours "orvex -autorotate" "$orvex" "$orvex -autorotate -outfile @OUT@/ $(echo "$batch"/*.jpg)"
  add_ours "orvex -rotate 90, xargs -P $cores" "$orvex" \
    "$spread $orvex -rotate 90 -existing skip -keepgoing -quiet -outfile @OUT@/" spread
  add_ours "orvex -rotate 90 -jobs 0" "$orvex" \
    "$orvex -rotate 90 -jobs 0 -quiet -outfile @OUT@/ $(echo "$batch"/*.jpg)" spread
  add "floor: transcode, a run per file" floor \
    "for f in $batch/*.jpg; do $floor_transcode \$f @OUT@/\${f##*/} || exit 1; done"
  ((have_im)) && add "ImageMagick mogrify" tool "$MOGRIFY -path @OUT@ -rotate 90 -quality 90 $(echo "$batch"/*.jpg)"
  ((have_gm)) && add "GraphicsMagick mogrify" tool "cd $batch; exec $GM mogrify -output-directory @OUT@ -rotate 90 -quality 90 *.jpg"
  ((have_pil)) && add "Pillow" tool "$PY $here/pil_job.py --rotate --quality 90 .jpg @OUT@ $(echo "$batch"/*.jpg)"
  run_job
  # The photo tree fixed where it is: each run turns a fresh copy of the batch upright
  # in place (the copy's time is the floor's), against mogrify's lossy turn in place.
  local copy="cp -r $batch/. @OUT@/"
  begin_job batch-upright-in-place "500 files" - "$files"
  add_ours "orvex -autorotate -inplace -recurse" "$orvex" \
    "$copy && $orvex -autorotate -inplace -recurse -keepgoing -quiet @OUT@"
  add_ours "orvex -autorotate -inplace -recurse -jobs 0" "$orvex" \
    "$copy && $orvex -autorotate -inplace -recurse -jobs 0 -keepgoing -quiet @OUT@" spread
  add_ours "orvex -autorotate -inplace, xargs -P $cores" "$orvex" \
    "$copy && find @OUT@ \\( -iname '*.jpg' -o -iname '*.jpeg' \\) -print0 | xargs -0 -P $cores -n $chunk $orvex -autorotate -inplace -keepgoing -quiet" spread
  add "floor: the copy alone" floor "$copy"
  ((have_im)) && add "ImageMagick mogrify -auto-orient" tool "$copy && $MOGRIFY -auto-orient -quality 90 @OUT@/*.jpg"
  run_job
}

# The smallest lossless coding against the web developers' optimiser and our default
# progressive script, every marker left out, over the corpus and the photo set:
# total bytes at least 1.5 % below the optimiser's in at most 4 times its time. It
# rewrites files in place, so it works on copies (and leaves alone a file it cannot
# make smaller, as it does for its users).
smallest_job() {  # input label, files
  local label=$1 files
  shift
  files=$*
  begin_job smallest "$label" - $# jpegoptim 4.0 0.985
  add_ours "orvex -smallest" "$orvex" "$orvex -quiet -copy none -smallest -outfile @OUT@/ $files"
  add_ours "orvex -progressive" "$orvex" "$orvex -quiet -copy none -progressive -outfile @OUT@/ $files"
  ((have_jpegoptim)) && add "jpegoptim" tool "cp $files @OUT@/; $JPEGOPTIM -q --strip-all --all-progressive @OUT@/*.jpg"
  run_job
}

smallest_jobs() {
  local corpus_files="" p
  for p in $pictures; do corpus_files="$corpus_files $corpus/$p.jpg"; done
  smallest_job "corpus" $corpus_files
  ((have_photos)) && smallest_job "photos" "$photos"/*.jpg
  ((have_camera_photos)) && smallest_job "camera" "$camera"/*.jpg
}

# PNG output of the photo set's natural photographs beside vips on one thread: at
# most its time, with files at most 0.85 times the size of its.
photo_png_jobs() {
  ((have_photos && have_vips)) || return 0
  local name in
  for name in astronaut chelsea coffee motorcycle_left; do
    in=$photos/${name}_q92.jpg
    begin_job decode-png "$name" - 1 "vips, 1 thread" 1.0 0.85
    add_ours "spoolex -png" "$spoolex" "$spoolex -png -outfile @OUT@/ $in"
    add "floor: decode" floor "$floor_decode $in @OUT@/x.png"
    add "vips, 1 thread" tool1 "env VIPS_CONCURRENCY=1 $VIPS copy $in @OUT@/x.png"
    run_job
  done
}

# --- the run ---------------------------------------------------------------------------

machine() {
  echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'),"\
    "$(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo) memory, $(uname -sr)"
  echo "Library: libjpeg62-turbo $(dpkg-query -W -f '${Version}' libjpeg62-turbo 2>/dev/null)"
  echo "Tools:$( ((have_im)) && echo " ImageMagick $("$IM" -version | awk 'NR == 1 { print $3 }'),")"\
    "$( ((have_gm)) && echo "GraphicsMagick $("$GM" version | awk 'NR == 1 { print $2 }'),")"\
    "$( ((have_vips)) && echo "$("$VIPS" --version),")"\
    "$( ((have_netpbm)) && echo "netpbm $(dpkg-query -W -f '${Version}' netpbm 2>/dev/null),")"\
    "$( ((have_pil)) && echo "Pillow $("$PY" -c 'import PIL; print(PIL.__version__)')",)"\
    "$( ((have_jpegoptim)) && echo "jpegoptim $(dpkg-query -W -f '${Version}' jpegoptim 2>/dev/null)")"
  echo "Runs: $runs per job ($((2 * runs - 1)) for c2m, at most $big_picture_runs for c48m; fewer for a program past ${budget} s on a job);"\
    "outputs to $scratch_parent; load average at the start: $load_at_start; $(date -u '+%Y-%m-%d %H:%M UTC')"
}

start=$(date +%s)
load_at_start=$(cut -d' ' -f1-3 /proc/loadavg)
for picture in $pictures; do
  wants decode && decode_jobs "$picture"
  wants compress && compress_jobs "$picture"
  wants rotate && rotate_jobs "$picture"
done
wants batch && batch_jobs
wants smallest && smallest_jobs
wants photos && photo_png_jobs

{
  echo
  machine
  echo "Whole run: $(($(date +%s) - start)) s"
  echo
  awk -v checks="$results/checks.txt" -f "$here/report.awk" "$rows"
  echo
  echo "Checks (ratio to the floor against the target; ours against the fastest single-threaded other tool):"
  sed 's/^/- /' "$results/checks.txt"
} | tee "$results/report.md"
echo "bench: report in $results/report.md" >&2
