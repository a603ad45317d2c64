#!/bin/sh
# Runs the benchmarks against a build and prints their table (see
# bench/RESULTS.md for what each figure is and the last ones measured).
#   sh bench/run.sh BUILD_DIR [visit_bench options: --runs N, --growth-runs N,
#                              --nodes N, --skip-wait, --hold-ms MS, --dump DIR]
# The door measured is the benchmarks' build of TAVR.EXE (bin/bench/: the
# shipped program with a wall clock that starts at a fixed moment, so the
# random picks and the bytes repeat). About nine minutes: most of it the
# visits' own pauses (the closing screen waits 2 seconds), the 20-second
# wait for a held ledger, and strace (apt: strace) for the system calls.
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
if ! cmake --build "$build" --target visit_bench tavr tavr_bench -j "$(nproc 2>/dev/null || echo 2)" >"$log" 2>&1; then
  cat "$log" >&2
  echo "bench: the build failed" >&2
  exit 1
fi
exec "$build/bin/visit_bench" "$build/bin/bench/TAVR.EXE" "$@"
