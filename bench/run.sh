#!/bin/sh
# Runs the benchmarks against a build and prints their table (see
# bench/RESULTS.md for what each figure is and the last ones measured).
#   sh bench/run.sh BUILD_DIR [visit_bench options: --runs N, --nodes N,
#                              --skip-wait, --hold-ms MS, --dump DIR]
# About a minute and a half: most of it is the visits' own pauses (the
# closing screen waits 2 seconds) and the 20-second wait for a held ledger.
# Exits 1 when a figure misses its goal.
set -eu

build=${1:-build}
[ $# -gt 0 ] && shift
root=$(cd "$(dirname "$0")/.." && pwd)
case $build in /*) ;; *) build=$root/$build ;; esac

if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "bench: $build is not configured; run make first" >&2
  exit 1
fi
log=$build/bench-build.log
if ! cmake --build "$build" --target visit_bench tavr -j "$(nproc 2>/dev/null || echo 2)" >"$log" 2>&1; then
  cat "$log" >&2
  echo "bench: the build failed" >&2
  exit 1
fi
exec "$build/bin/visit_bench" "$build/bin/TAVR.EXE" "$@"
