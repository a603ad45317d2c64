#!/bin/sh
# Runs a Windows program under Wine as the tests want it: no Wine debug
# output, a UTF-8 locale (box characters survive the console's trip to a
# terminal), and a throw-away prefix when the caller set none.
#   sh scripts/wine.sh PROGRAM.EXE ARGS...
export WINEDEBUG="${WINEDEBUG:--all}"
export LANG="${TAVR_WINE_LANG:-C.UTF-8}"
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/tavr-wine-XXXXXX")"
  export WINEPREFIX
  made_prefix=yes
  trap 'wineserver_bin=$(command -v wineserver || echo /usr/lib/wine/wineserver64); "$wineserver_bin" -k 2>/dev/null; rm -rf "$WINEPREFIX"' EXIT
fi
if command -v wine64 >/dev/null 2>&1; then
  wine=wine64
elif [ -x /usr/lib/wine/wine64 ]; then
  wine=/usr/lib/wine/wine64
else
  wine=wine
fi
if [ -n "${made_prefix:-}" ]; then
  "$wine" "$@"
else
  exec "$wine" "$@"  # signals and the exit status are the program's own
fi
