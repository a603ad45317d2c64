#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each (default 10), several at once,
# each from its seed corpus, and exits non-zero when any target finds a
# crash, a leak, a hang or a broken check.
#
#   fuzz/run.sh [SECONDS] [TARGET...]      e.g.  fuzz/run.sh 60 ledger drop_file
#   fuzz/run.sh --runs=N [TARGET...]       the long run: N runs of each target,
#                                          spread over 2 processes per target
#
# Environment:
#   TAVR_FUZZ_BUILD  build directory (default: <repo>/build-fuzz; configured
#                    with clang and built here when needed)
#   TAVR_FUZZ_JOBS   processes at once (default: the cores, at most 8)
#   TAVR_FUZZ_OUT    where each target's grown corpus, log and findings go
#                    (default: <build>/fuzz-runs)
# The seed corpora in fuzz/corpus/ are only read. A finding is left as
# <out>/<target>/crash-* (or leak-, timeout-, oom-); the log beside it shows
# the report, and `<build>/bin/fuzz_<target> <file>` replays it.
set -u
seconds="${1:-10}"
shift || true
runs=""
case "$seconds" in
  --runs=*) runs="${seconds#--runs=}" seconds="" ;;
esac
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVR_FUZZ_BUILD:-$repo/build-fuzz}"
cores="$(nproc 2>/dev/null || echo 2)"
jobs="${TAVR_FUZZ_JOBS:-$((cores < 8 ? cores : 8))}"
out="${TAVR_FUZZ_OUT:-$build/fuzz-runs}"
all_targets="info settings meal node_config drop_file ledger menu_file key_input colour_print"
targets="${*:-$all_targets}"

if ! command -v clang++ >/dev/null; then
  echo "fuzz/run.sh: clang++ is needed (Debian: apt-get install clang)" >&2
  exit 2
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$repo" --preset fuzz -B "$build" >/dev/null || exit 2
fi
build_targets=""
for t in $targets; do build_targets="$build_targets fuzz_$t"; done
cmake --build "$build" -j "$cores" --target $build_targets >/dev/null || {
  echo "fuzz/run.sh: the fuzz targets did not build" >&2
  exit 2
}

# One target: a fresh copy of its seeds grows in <out>/<target>/corpus.
run_one() {
  local t="$1" dir="$out/$1"
  rm -rf "$dir" && mkdir -p "$dir/corpus"
  cp "$repo/fuzz/corpus/$t/"* "$dir/corpus/" 2>/dev/null
  local limit=(-max_total_time="$seconds")
  if [ -n "$runs" ]; then
    # libFuzzer's jobs share the corpus; each writes fuzz-<n>.log.
    limit=(-jobs=2 -workers=2 -runs=$(((runs + 1) / 2)))
  fi
  (cd "$dir" && "$build/bin/fuzz_$t" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/" corpus >log 2>&1)
  local rc=$?
  if ls "$dir" | grep -qE '^(crash|leak|timeout|oom)-'; then rc=1; fi
  # Runs and rate, summed over the processes' final statistics.
  local logs=("$dir/log")
  [ -n "$runs" ] && logs=("$dir"/fuzz-*.log)
  local total rate
  total="$(cat "${logs[@]}" 2>/dev/null | awk '/^stat::number_of_executed_units:/ {n += $2} END {print n + 0}')"
  rate="$(cat "${logs[@]}" 2>/dev/null | awk '/^stat::average_exec_per_sec:/ {n += $2} END {print n + 0}')"
  if [ "$rc" -eq 0 ]; then
    printf '%-14s ok       %10s runs %8s/s\n' "$t" "$total" "$rate"
  else
    printf '%-14s FINDING  see %s\n' "$t" "$dir/log"
    grep -m1 -E 'ERROR|runtime error|deadly signal' "$dir/log" | sed 's/^/               /'
  fi
  return "$rc"
}
export -f run_one
export repo build out seconds runs

mkdir -p "$out"
at_once="$jobs"
[ -n "$runs" ] && at_once=$((jobs > 1 ? jobs / 2 : 1))  # two processes each
printf '%s\n' $targets | xargs -P "$at_once" -I{} bash -c 'run_one {}'
