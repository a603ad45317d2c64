#!/bin/sh
# The packages a sysop downloads, from builds already made (make packages):
# each build's cpack package (a .deb per Linux build, the zip of the Windows
# build), the .debs checked by Debian's lintian (any error fails) and for
# installing the same files, all copied into DIST; this machine's .deb is
# then installed and set up as the manual says (scripts/package-test.sh).
#   sh scripts/packages.sh DIST BUILD...
set -eu
dist=$1
shift
mkdir -p "$dist"
dist=$(cd "$dist" && pwd)
rm -f "$dist"/tavr_*.deb "$dist"/tavr-*.zip
for build in "$@"; do
  echo "=== the package of $build ==="
  (cd "$build" && rm -f ./*.deb ./*.zip && cpack -C RelWithDebInfo >cpack.log 2>&1) || {
    cat "$build/cpack.log" >&2
    exit 1
  }
  made=0
  for package in "$build"/*.deb "$build"/*.zip; do
    [ -f "$package" ] || continue
    made=$((made + 1))
    case $package in
      *.deb)
        # Any error fails; lintian's own word that it runs as root is left out.
        status=0
        findings=$(lintian --fail-on error "$package" 2>&1) || status=$?
        printf "%s\n" "$findings" | grep -v "^running with root privileges" | grep . || true
        if [ $status != 0 ]; then
          echo "lintian finds errors in $package" >&2
          exit 1
        fi
        ;;
    esac
    cp "$package" "$dist/"
  done
  if [ $made != 1 ]; then
    echo "$build made $made packages instead of one" >&2
    exit 1
  fi
done
# Every architecture's package installs the same files.
first=""
for deb in "$dist"/tavr_*.deb; do
  dpkg-deb --fsys-tarfile "$deb" | tar -t | sort >"$deb.files"
  if [ -z "$first" ]; then
    first=$deb
  elif ! cmp -s "$first.files" "$deb.files"; then
    echo "$deb and $first install different files:" >&2
    diff "$first.files" "$deb.files" >&2 || true
    exit 1
  fi
done
rm -f "$dist"/*.files
# This machine's own .deb installed into a fresh root and set up as the
# manual says (scripts/package-test.sh).
native=$(dpkg --print-architecture)
for deb in "$dist"/tavr_*_"$native".deb; do
  [ -f "$deb" ] || continue
  echo "=== the manual's steps with $deb ==="
  sh "$(dirname "$0")/package-test.sh" "$deb"
done
echo "=== in $dist ==="
ls -l "$dist"
