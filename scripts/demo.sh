#!/bin/sh
# A local visit to Grumbleby's Bar & Grill in the sample host game.
#   sh scripts/demo.sh BUILD_DIR     (make demo)
# Sets up BUILD_DIR/demo as a sysop would set up a door directory: TAVR.EXE,
# MEAL.DAT and a TAVR.CFG pointing at a fresh copy of sample/pawlands. Then
# plays node 0 in this terminal (or, when standard input is no terminal, a
# scripted visit with its keys piped in) and shows with tavrdump what the
# host game receives: the dog's notes, the visit ledger and the news.
set -eu

build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
case $build in /*) ;; *) build=$root/$build ;; esac
bin=$build/bin
demo=$build/demo

for program in TAVR.EXE tavrdump; do
  if [ ! -x "$bin/$program" ]; then
    echo "demo: $bin/$program is missing; build first (make demo builds it)" >&2
    exit 1
  fi
done

rm -rf "$demo"
mkdir -p "$demo"
cp "$bin/TAVR.EXE" "$demo/"
cp "$root/sample/MEAL.DAT" "$demo/"
cp -R "$root/sample/pawlands" "$demo/pawlands"
# TAVR.CFG: the host directory (ending in '/'), 4 visits a day, news on.
printf '%s\r\n%s\r\n%s\r\n' "$demo/pawlands/" 4 1 > "$demo/TAVR.CFG"

# A caller's keys, one at a time with pauses, since the title screen drops
# keys typed ahead: title pause, Go inside, Talk, pause, Order, meal B,
# pause, Quit the bar, Return to the streets.
scripted_caller() {
  sleep 1
  for key in x G T x O B x Q R; do
    printf '%s' "$key"
    sleep 0.4
  done
  sleep 3
}

cd "$demo"
status=0
if [ -t 0 ] && [ -t 1 ]; then
  ./TAVR.EXE /N:0 || status=$?
else
  echo "demo: standard input is no terminal; playing a scripted visit"
  scripted_caller | ./TAVR.EXE /N:0 || status=$?
fi
echo
echo "demo: TAVR.EXE ended with exit code $status"

echo
echo "=== What the host game Pawlands receives ==="
for file in pawlands/NOTE.7 TAVR.DAT pawlands/PWL.NWS; do
  echo
  echo "--- $demo/$file"
  if [ -e "$file" ]; then
    "$bin/tavrdump" "$file" || true
  else
    echo "(not written in this visit)"
  fi
done
