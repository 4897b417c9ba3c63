#!/usr/bin/env bash
# Builds every fuzz/*_fuzz.cpp as a libFuzzer target with clang (address and
# undefined-behaviour sanitizers) in a folder of its own, then either fuzzes each
# target or replays its regression inputs.
#
#   fuzz/run.sh [TARGET...]          fuzz each target for FUZZ_SECONDS (default 60)
#   fuzz/run.sh --replay [TARGET...] run every file under fuzz/regressions/<name>/ once
#
# TARGET is a name such as orvex_transcode (default: all). Environment:
#   FUZZ_SECONDS  time per target (default 60)
#   FUZZ_JOBS     targets fuzzed at the same time (default 1)
#   FUZZ_BUILD    build folder (default build-fuzz)
#   FUZZ_ARGS     extra libFuzzer options for every target
#   WERROR        ON treats compiler warnings as errors (default OFF)
# Each target's corpus grows in $FUZZ_BUILD/corpus/<name>/ (seeded by
# fuzz/make_seeds.sh and the regression inputs), its log is
# $FUZZ_BUILD/logs/<name>.log, and a crashing input lands in
# $FUZZ_BUILD/findings/<name>/. The status is 1 when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

replay=false
if [ "${1:-}" = "--replay" ]; then
  replay=true
  shift
fi
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-1}
build=${FUZZ_BUILD:-build-fuzz}
case "$build" in /*) ;; *) build=$root/$build ;; esac

names=()
if [ $# -gt 0 ]; then
  names=("$@")
else
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    names+=("${name%_fuzz}")
  done
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DSUITE_FUZZ=ON -DSUITE_SANITIZE=ON \
  -DSUITE_TESTS=OFF -DSUITE_WERROR="${WERROR:-OFF}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
build_targets=(make_seed_jpegs)
for name in "${names[@]}"; do build_targets+=("${name}_fuzz"); done
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target "${build_targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

replay_target() {
  local name=$1 folder=$root/fuzz/regressions/$1
  local inputs=()
  [ -d "$folder" ] && mapfile -t inputs < <(find "$folder" -type f | sort)
  if [ ${#inputs[@]} -eq 0 ]; then
    echo "$name: no regression inputs"
    return 0
  fi
  if "$build/fuzz/${name}_fuzz" -close_fd_mask=3 "${inputs[@]}" >"$build/logs/$name.replay.log" 2>&1; then
    echo "$name: ${#inputs[@]} regression inputs replayed"
  else
    echo "$name: FAILED on a regression input; see $build/logs/$name.replay.log"
    tail -n 40 "$build/logs/$name.replay.log"
    return 1
  fi
}

fuzz_target() {
  local name=$1
  local corpus=$build/corpus/$name findings=$build/findings/$name/
  mkdir -p "$corpus" "$findings"
  fuzz/make_seeds.sh "$name" "$corpus" "$build"
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -close_fd_mask=3
                 -print_final_stats=1 -artifact_prefix="$findings")
  [ -f "fuzz/$name.dict" ] && options+=(-dict="$root/fuzz/$name.dict")
  local regressions=()
  [ -d "fuzz/regressions/$name" ] && regressions=("$root/fuzz/regressions/$name")
  # shellcheck disable=SC2086
  if "$build/fuzz/${name}_fuzz" "${options[@]}" ${FUZZ_ARGS:-} "$corpus" "${regressions[@]}" \
      >"$build/logs/$name.log" 2>&1; then
    echo "$name: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$build/logs/$name.log" |
      grep -o '[0-9]*$') runs in ${seconds}s, nothing found"
  else
    echo "$name: FOUND something; see $build/logs/$name.log and $findings"
    return 1
  fi
}

mkdir -p "$build/logs"
status=0
if $replay; then
  for name in "${names[@]}"; do replay_target "$name" || status=1; done
  exit $status
fi

running=0
for name in "${names[@]}"; do
  fuzz_target "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
