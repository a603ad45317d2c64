#!/bin/sh
# A local visit to Grumbleby's Bar & Grill in the sample host game, from a
# build (make demo): the installed tavr-try (tools/tavr-try) run on the
# build's programs and the source's sample, in BUILD_DIR/demo.
#   sh scripts/demo.sh BUILD_DIR
set -eu

build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
case $build in /*) ;; *) build=$root/$build ;; esac
bin=$build/bin

for program in TAVR.EXE tavrdump; do
  if [ ! -x "$bin/$program" ]; then
    echo "demo: $bin/$program is missing; build first (make demo builds it)" >&2
    exit 1
  fi
done
# An older demo directory (made before tavr-try marked its own) goes too.
if [ -d "$build/demo" ] && [ ! -e "$build/demo/.tavr-try" ]; then
  rm -rf "$build/demo"
fi
TAVR_TRY_PROGRAMS=$bin TAVR_TRY_SAMPLE=$root/sample exec sh "$root/tools/tavr-try" "$build/demo"
