#!/bin/sh
# The tests of the Windows programs, under Wine in a throw-away prefix.
#   sh scripts/test-windows.sh WINDOWS_BUILD LINUX_BUILD [JOBS]   (make test-windows)
#   sh scripts/test-windows.sh WINDOWS_BUILD LINUX_BUILD JOBS --bench   (make bench-windows:
#     the bytes-on-the-wire figure of the Windows door instead of the tests)
# 1. the unit tests, cross-built, through ctest in WINDOWS_BUILD;
# 2. the end-to-end tests of LINUX_BUILD that drive the Windows programs
#    (they find them through TAVR_WINDOWS_BIN).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
windows_build=$(cd "${1:-build-windows}" && pwd)
linux_build=$(cd "${2:-build}" && pwd)
jobs=${3:-4}
bench=${4:-}

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tavr-wine-XXXXXX")
export WINEPREFIX
export WINEDEBUG=-all
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT INT TERM

echo "=== a Wine prefix in $WINEPREFIX ==="
sh "$root/scripts/wine.sh" wineboot --init </dev/null >/dev/null 2>&1 || true
# COM1 leads to $WINEPREFIX/com1, a link the serial-line tests point at the
# pseudo-terminal that is their caller's cable. Wine makes its COM ports
# from this key each time it starts (the prefix's dosdevices/com1 link is
# rewritten then): set while the prefix is made, it holds for every later start.
sh "$root/scripts/wine.sh" reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ \
  /d "$WINEPREFIX/com1" /f </dev/null >/dev/null 2>&1 || true
"$wineserver" -w 2>/dev/null || true

if [ "$bench" = "--bench" ]; then
  echo "=== the Windows door's bytes on the wire under Wine ==="
  TAVR_WINDOWS_BIN="$windows_build/bin" "$linux_build/bin/windows_wire_bench" </dev/null
  exit $?
fi

echo "=== the Windows unit tests under Wine ==="
(cd "$windows_build" && ctest --output-on-failure -j "$jobs" </dev/null)

echo "=== the Windows programs end to end under Wine ==="
export TAVR_WINDOWS_BIN="$windows_build/bin"
status=0
found=false
for test in "$linux_build"/bin/windows_*_test; do
  [ -x "$test" ] || continue
  found=true
  "$test" </dev/null || status=1
done
if ! $found; then
  echo "no end-to-end tests of the Windows programs in $linux_build/bin" >&2
  exit 1
fi
exit $status
