#!/bin/sh
# The packages a sysop downloads, from builds already made (make packages):
# each build's cpack package (a .deb per Linux build, the zip of the Windows
# build), the .debs checked by Debian's lintian (any error fails), every
# program in them by hardening-check (devscripts), and for installing the
# same files, all copied into DIST; this machine's .deb is then installed
# and set up as the manual says (scripts/package-test.sh).
#   sh scripts/packages.sh DIST BUILD...
set -eu

# Debian's hardening (cmake/linux-link.cmake) on every program of the .deb
# `$1`, made from the build `$2`. hardening-check reads a program's dynamic
# symbols and cannot see two things there:
#  - in a static program (TAVR.EXE, static-pie) no library call is left to
#    name, __stack_chk_fail included: its stack protector is checked in the
#    build's unstripped program instead, by the calls to __stack_chk_fail;
#  - FORTIFY replaces a call only where the compiler cannot prove it in
#    bounds; a program all of whose calls it proved (TAVRCFG.EXE) shows none
#    replaced. That every source was compiled with FORTIFY and the stack
#    protector is checked in the build's compile commands.
# Control-flow protection (-fcf-protection, an x86 property hardening-check
# looks for on every architecture) is not among the flags dpkg-buildflags
# gives on Debian 12, and is not asked of the programs.
hardening() {
  deb=$1 build=$2
  commands=$build/compile_commands.json
  if [ ! -f "$commands" ] || grep '"command"' "$commands" | grep -v -- '-D_FORTIFY_SOURCE=2' | grep -q . ||
      grep '"command"' "$commands" | grep -v -- '-fstack-protector-strong' | grep -q .; then
    echo "$build: a source compiled without the stack protector or FORTIFY" >&2
    return 1
  fi
  tree=$(mktemp -d)
  dpkg-deb -x "$deb" "$tree"
  status=0
  for program in "$tree"/opt/tavr/*; do
    # The programs: executable ELF files (not the sample folder, not the
    # tavr-try script).
    [ -f "$program" ] && [ -x "$program" ] || continue
    [ "$(head -c 4 "$program" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
    name=$(basename "$program")
    skip=--nocfprotection
    if ! readelf -lW "$program" | grep -q "program interpreter"; then  # static
      skip="$skip --nostackprotector"
      objdump=$(sed -n 's/^CMAKE_OBJDUMP:FILEPATH=//p' "$build/CMakeCache.txt")
      if ! "${objdump:-objdump}" -d "$build/bin/$name" | grep -v ':$' | grep -q '<__stack_chk_fail>'; then
        echo "$name: no stack protector in $build/bin/$name" >&2
        status=1
      fi
    fi
    if hardening-check --quiet $skip "$program" >/dev/null 2>&1; then
      :
    elif hardening-check --quiet $skip --nofortify "$program" >/dev/null 2>&1 &&
        hardening-check --verbose "$program" 2>/dev/null | grep -q "only unprotected functions found"; then
      :  # every call proved in bounds; FORTIFY is in the compile commands
    else
      hardening-check $skip "$program" >&2 || true
      status=1
    fi
  done
  rm -rf "$tree"
  return $status
}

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
        if ! hardening "$package" "$build"; then
          echo "hardening-check fails on a program of $package" >&2
          exit 1
        fi
        echo "hardening-check: every program of $(basename "$package") passes"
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
