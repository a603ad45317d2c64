#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing.
# Runs apt-get when root (or through sudo without a password); otherwise
# names the packages to install.
#   sh scripts/setup-deps.sh           everything (make test)
#   sh scripts/setup-deps.sh --build   what building the programs needs (make demo)
#   sh scripts/setup-deps.sh --windows the Windows cross build and Wine (make windows)
#   sh scripts/setup-deps.sh --arm64   the arm64 cross build, its libraries, qemu-user
#   sh scripts/setup-deps.sh --armhf   the same for 32-bit ARM (armhf)
#   sh scripts/setup-deps.sh --package dpkg-dev, lintian and devscripts (make packages)
#   sh scripts/setup-deps.sh --netshare GlusterFS's server and client, iproute2
#                                      (make test-netshare)
#   sh scripts/setup-deps.sh --lint    clang-format 14 (make lint, make format)
set -e
only_build=false
windows=false
package=false
netshare=false
lint=false
arch=""
case "${1:-}" in
  --build) only_build=true ;;
  --windows) windows=true ;;
  --arm64) arch=arm64 triplet=aarch64-linux-gnu qemu=qemu-aarch64 ;;
  --armhf) arch=armhf triplet=arm-linux-gnueabihf qemu=qemu-arm ;;
  --package) package=true ;;
  --netshare) netshare=true ;;
  --lint) lint=true ;;
esac

missing=""
need() {  # need PACKAGE TEST-PATH-OR-COMMAND
  case "$2" in
    /*) [ -e "$2" ] || missing="$missing $1" ;;
    *) command -v "$2" >/dev/null 2>&1 || missing="$missing $1" ;;
  esac
}
need cmake cmake
need g++ g++
need make make
need libncurses-dev /usr/include/ncurses.h
if $windows; then
  # The mingw-w64 cross compiler (posix threads), Wine to run the tests, and
  # GoogleTest's sources (built for the cross target).
  need g++-mingw-w64-x86-64-posix x86_64-w64-mingw32-g++-posix
  need wine64 /usr/lib/wine/wine64
  need googletest /usr/src/googletest/CMakeLists.txt
fi
if [ -n "$arch" ]; then
  # Debian's cross compiler, and the target's own libraries beside the
  # host's (multiarch): ncurses for TAVRCFG and tavrwatch, libvterm and
  # GoogleTest for the tests, which run under qemu-user. The target's C
  # library comes with them, dynamic loader included, so qemu finds it
  # where the target's programs look for it.
  need g++-$triplet $triplet-g++
  need qemu-user $qemu
  for lib in libstdc++6:/usr/lib/$triplet/libstdc++.so.6 \
             libncurses-dev:/usr/lib/$triplet/libncurses.so \
             libvterm-dev:/usr/lib/$triplet/libvterm.so \
             libgtest-dev:/usr/lib/$triplet/libgtest.a \
             libgmock-dev:/usr/lib/$triplet/libgmock.a; do
    need "${lib%%:*}:$arch" "${lib#*:}"
  done
fi
if $lint; then
  need clang-format-14 clang-format-14
fi
if $package || [ -n "$arch" ]; then
  # dpkg-shlibdeps (the packages' Depends), Debian's package checker and
  # its hardening check (scripts/packages.sh).
  need dpkg-dev dpkg-shlibdeps
  need lintian lintian
  need devscripts hardening-check
fi
if $netshare; then
  # A server and two FUSE clients of Debian's GlusterFS, in network
  # namespaces (ip netns) with mount namespaces of their own (nsenter, unshare).
  need glusterfs-server /usr/sbin/glusterd
  need glusterfs-client /sbin/mount.glusterfs
  need iproute2 ip
  need util-linux nsenter
fi
if ! $only_build; then
  need pkg-config pkg-config
  need libgtest-dev /usr/include/gtest/gtest.h
  need libgmock-dev /usr/include/gmock/gmock.h
  need libvterm-dev /usr/include/vterm.h
  # A host program that maps TAVR.EXE without being an emulator (the watch
  # test's planted listener).
  need python3-minimal /usr/bin/python3
  need strace strace  # the bench's count of a visit's system calls
fi

[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" = 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  SUDO="sudo -n"
else
  echo "Please install these Debian packages first:$missing" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if [ -n "$arch" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
  $SUDO dpkg --add-architecture "$arch"
fi
$SUDO apt-get update -qq </dev/null
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing </dev/null
