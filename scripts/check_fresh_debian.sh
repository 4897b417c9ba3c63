#!/usr/bin/env bash
# Runs the README's two fresh-machine commands, taken from the README as they stand,
# in a clean clone of this repository on a minimal Debian 12 made by debootstrap: a
# system with no make and no compiler, as a newcomer's container or cloud image.
# Needs root, debootstrap and Debian's package servers, and takes a few minutes, so
# CI does not run it. Usage: scripts/check_fresh_debian.sh [MIRROR]
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
mirror=${1:-http://deb.debian.org/debian}
fail() {
  echo "check-fresh: $*" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap and chroot)"
command -v debootstrap >/dev/null || fail "needs debootstrap: apt-get install debootstrap"

# The first two indented lines of the section, without their comments.
mapfile -t commands < <(awk '/^## On a fresh Debian machine/ { inside = 1; next }
  inside && /^## / { exit }
  inside && /^    [^ ]/ { sub(/^ +/, ""); sub(/ *#.*$/, ""); print }' README.md | head -n 2)
[ ${#commands[@]} -eq 2 ] || fail "README.md has no two commands under 'On a fresh Debian machine'"

system=$(mktemp -d)
mounts=(proc sys dev dev/pts)
cleanup() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "$system/${mounts[i]}" 2>/dev/null || true; done
  for mount in "${mounts[@]}"; do
    if mountpoint -q "$system/$mount"; then
      echo "check-fresh: $system/$mount is still mounted; $system is left in place" >&2
      return
    fi
  done
  rm -rf --one-file-system "$system"
}
trap cleanup EXIT

echo "check-fresh: debootstrap of a minimal bookworm in $system"
debootstrap --variant=minbase bookworm "$system" "$mirror" >"$system.log" 2>&1 ||
  fail "debootstrap failed (see $system.log)"
rm -f "$system.log"
cp /etc/resolv.conf "$system/etc/resolv.conf"
git clone -q "$top" "$system/root/suite"
mount -t proc proc "$system/proc"
mount --bind /sys "$system/sys"
mount --bind /dev "$system/dev"
mount --bind /dev/pts "$system/dev/pts"

for command in "${commands[@]}"; do
  echo "check-fresh: $command"
  chroot "$system" /usr/bin/env -i HOME=/root TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/sh -c "cd /root/suite && $command" || fail "'$command' failed"
done
echo "check-fresh: both commands ran on a minimal Debian 12"
