#!/usr/bin/env bash
# Installs into a fresh temporary prefix with `make install`, checks that the six
# programs run and that each has a manual page that renders without a warning, then
# checks that `make uninstall` leaves no file behind.
# Usage: scripts/check_install.sh [BUILD]   (the build folder, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
programs=(orvex orvelt orvane pressel presselk spoolex)

make --no-print-directory install BUILD="$build" PREFIX="$prefix" >/dev/null
failures=0
fail() {
  echo "check-install: $*" >&2
  failures=$((failures + 1))
}
for program in "${programs[@]}"; do
  binary=$prefix/bin/$program
  page=$prefix/share/man/man1/$program.1
  if [ ! -x "$binary" ]; then
    fail "$binary is missing"
  else
    # Without arguments every program shows its usage and ends with status 1.
    status=0
    "$binary" </dev/null >/dev/null 2>&1 || status=$?
    [ "$status" -eq 1 ] || fail "$binary without arguments ended with $status"
    version=$("$binary" --version </dev/null 2>&1) || fail "$binary --version failed"
    case $version in
      "$program "*) ;;
      *) fail "$binary --version printed: $version" ;;
    esac
  fi
  if [ ! -f "$page" ]; then
    fail "$page is missing"
    continue
  fi
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1) || fail "groff failed on $page"
  [ -z "$warnings" ] || fail "$page: $warnings"
  if command -v man >/dev/null; then
    rendered=$(MANWIDTH=80 man --warnings -l "$page" 2>"$prefix/man.err") || fail "man -l failed on $page"
    [ -s "$prefix/man.err" ] && fail "$page: $(cat "$prefix/man.err")"
    grep -q "^NAME" <<<"$rendered" && grep -q "$program" <<<"$rendered" ||
      fail "$page does not render a NAME section for $program"
  fi
done

make --no-print-directory uninstall BUILD="$build" >/dev/null
rm -f "$prefix/man.err"
left=$(find "$prefix" -type f -o -type l)
[ -z "$left" ] || fail "make uninstall left: $left"

if [ "$failures" -ne 0 ]; then
  echo "check-install: $failures failed" >&2
  exit 1
fi
echo "check-install: ${#programs[@]} programs and their manual pages installed, rendered and uninstalled"
