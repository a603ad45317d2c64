#!/bin/sh
# The .deb as a sysop meets it, on a system of its own: installed into a
# fresh root, the manual's set-up steps run as written (as root and as the
# board's user, here nobody), and the outcome read from the files and the
# screen. Needs root (a mount namespace and chroot).
#   sh scripts/package-test.sh DEB        a copy-on-write root of this machine
#                                         (overlayfs over /): dpkg -i
#   sh scripts/package-test.sh DEB ROOT   an existing Debian root (a
#                                         debootstrap --variant=minbase one,
#                                         say): apt-get install, with the
#                                         dependencies from its mirror
# What it checks is said step by step below (steps.sh).
set -eu
deb=$(readlink -f "$1")
given_root=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
[ "$(id -u)" = 0 ] || { echo "package-test: needs root (chroot, mounts)" >&2; exit 1; }

work=$(mktemp -d /tmp/tavr-package-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
if [ -n "$given_root" ]; then
  root=$(readlink -f "$given_root")
  files=$root/var/tmp/tavr-test
  install="apt-get install -y -q --reinstall"
else
  mkdir "$work/upper" "$work/work" "$work/root"
  root=$work/root
  files=$work/upper/var/tmp/tavr-test
  install="dpkg -i"
fi
rm -rf "$files"
mkdir -p "$files"
cp "$deb" "$files/tavr.deb"
cp "$here/package-test-steps.sh" "$files/steps.sh"

# The older package: the same files with MEAL.DAT shipped as a package file
# and no maintainer scripts, as the packages before these were.
dpkg-deb -R "$deb" "$work/old"
rm -f "$work/old/DEBIAN/preinst" "$work/old/DEBIAN/postinst"
cp "$work/old/opt/tavr/sample/MEAL.DAT" "$work/old/opt/tavr/MEAL.DAT"
dpkg-deb -b "$work/old" "$files/tavr-old.deb" >/dev/null

status=0
unshare -m --propagation private sh -eu -c '
  root=$1 work=$2
  if [ ! -d "$root/usr" ]; then
    mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/work" "$root"
  fi
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs tmpfs "$root/tmp"
  [ -f /etc/resolv.conf ] && [ -f "$root/etc/resolv.conf" ] &&
    mount --bind /etc/resolv.conf "$root/etc/resolv.conf"
  exec chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root TERM=xterm LANG=C.UTF-8 /bin/sh -eu /var/tmp/tavr-test/steps.sh "$3"
' package-test "$root" "$work" "$install" || status=$?
if [ -n "$given_root" ]; then rm -rf "$files"; fi
[ $status = 0 ] && echo "package-test: every step as the manual says"
exit $status
