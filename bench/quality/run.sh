#!/usr/bin/env bash
# pressel -trellis against plain pressel at equal Butteraugli 3-norm and equal SSIM,
# on five photos of Debian's python3-skimage and the bench's own picture (c2m).
#
#   bench/quality/run.sh BUILD_FOLDER
#
# QUALITY_LEVELS (default "75 85 92"), QUALITY_RUNS (timed runs of each program per
# row, default 5; 0: no timing) and QUALITY_JOBS (measurements at once, default 8).
set -u

die() {
  echo "bench-quality: $*" >&2
  exit 1
}

[ $# -eq 1 ] || die "usage: bench/quality/run.sh BUILD_FOLDER"
build=$(cd "$1" 2>/dev/null && pwd) || die "no build folder $1"
here=$(cd "$(dirname "$0")" && pwd)
PY=/usr/bin/python3
SKIMAGE_DATA=/usr/lib/python3/dist-packages/skimage/data

# libjxl-devtools brings butteraugli_main, python3-skimage the photos; SSIM is
# computed here with numpy and scipy.
tool_packages="libjxl-devtools python3-skimage python3-numpy python3-scipy python3-pil"
forbidden_packages='^(libjpeg-turbo-progs|libjpeg-progs)(:.*)?$'

missing_packages() {
  for package in $tool_packages; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || echo "$package"
  done
}

install_tools() {
  local missing plan
  missing=$(missing_packages | tr '\n' ' ')
  [ -n "${missing// /}" ] || return 0
  local command="apt-get install -y --no-install-recommends $missing"
  [ "$(id -u)" = 0 ] || die "missing $missing; as root, run: apt-get update && $command"
  plan=$(apt-get install -s --no-install-recommends $missing 2>/dev/null) ||
    { apt-get update -qq >/dev/null 2>&1; plan=$(apt-get install -s --no-install-recommends $missing 2>/dev/null); } ||
    die "apt-get can't install $missing"
  if awk '$1 == "Inst" { print $2 }' <<<"$plan" | grep -Eq "$forbidden_packages"; then
    die "refusing to install $missing: it would bring in the codec library's own programs"
  fi
  echo "bench-quality: installing $missing"
  DEBIAN_FRONTEND=noninteractive $command >"$build/bench-quality-install.log" 2>&1 ||
    die "the install failed (see $build/bench-quality-install.log)"
}

install_tools
[ -x "$build/bin/pressel" ] || die "no $build/bin/pressel: build first"
corpus=$build/bench-corpus
[ -f "$corpus/c2m.png" ] || "$build/bench/make_corpus" "$corpus" c2m >/dev/null ||
  die "could not make the bench picture"

photos=""
for name in coffee astronaut chelsea motorcycle_left ihc; do
  [ -f "$SKIMAGE_DATA/$name.png" ] || die "no $SKIMAGE_DATA/$name.png"
  photos="$photos $SKIMAGE_DATA/$name.png"
done
photos="$photos $corpus/c2m.png"

mkdir -p "$build/bench-quality"
{
  echo "Machine: $(nproc) cores, $(uname -sr); load average $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "Library: libjpeg62-turbo $(dpkg-query -W -f='${Version}' libjpeg62-turbo 2>/dev/null)," \
    "Butteraugli: libjxl-devtools $(dpkg-query -W -f='${Version}' libjxl-devtools 2>/dev/null)"
  echo
  cd "$here" && "$PY" run.py "$build" $photos
} | tee "$build/bench-quality/report.md"
