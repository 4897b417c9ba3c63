#!/bin/sh
# Installs what the build and the tests need, when it is missing. As root it uses
# apt-get; otherwise it prints the exact command and fails, so nothing half-works.
# Plain POSIX shell, as it runs before anything is installed.
# Usage: scripts/setup.sh [extra package...]
set -eu

missing=
for package in g++ cmake make pkg-config libjpeg62-turbo-dev libspng-dev libgtest-dev python3-pil \
  clang libclang-rt-14-dev groff-base man-db parallel libimage-exiftool-perl "$@"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing="${missing:+$missing }$package"
  fi
done
[ -z "$missing" ] && exit 0

command="apt-get install -y --no-install-recommends $missing"
# Another apt-get (an unattended upgrade, a second set-up) holds the package lock for a
# while: wait for it rather than fail at once.
lock_wait="-o DPkg::Lock::Timeout=600"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: $missing" >&2
  echo "Install them as root with:" >&2
  echo "  apt-get update && $command" >&2
  exit 1
fi
echo "Installing: $missing" >&2
echo "(waiting up to 10 minutes for the package lock while another apt-get holds it)" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get $lock_wait update -qq
apt-get $lock_wait install -y --no-install-recommends $missing
