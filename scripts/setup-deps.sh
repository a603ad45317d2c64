#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing.
# Runs apt-get when root (or through sudo without a password); otherwise
# names the packages to install.
#   sh scripts/setup-deps.sh           everything (make test)
#   sh scripts/setup-deps.sh --build   what building the programs needs (make demo)
#   sh scripts/setup-deps.sh --windows the Windows cross build and Wine (make windows)
set -e
only_build=false
windows=false
[ "${1:-}" = "--build" ] && only_build=true
[ "${1:-}" = "--windows" ] && windows=true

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
if ! $only_build; then
  need pkg-config pkg-config
  need libgtest-dev /usr/include/gtest/gtest.h
  need libgmock-dev /usr/include/gmock/gmock.h
  need libvterm-dev /usr/include/vterm.h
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
$SUDO apt-get update -qq </dev/null
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing </dev/null
