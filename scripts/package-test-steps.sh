#!/bin/sh
# The steps of scripts/package-test.sh, run as root inside the fresh root
# (chroot), with the package in /var/tmp/tavr-test. The board's user is
# nobody (group nogroup); the sysop's own user is tavrsysop.
#   sh steps.sh "INSTALL-COMMAND"   (dpkg -i, or apt-get install ...)
set -eu
install=$1
files=/var/tmp/tavr-test
door=/opt/tavr
pw=/opt/pawlands
failed=0

step() { echo "=== $*"; }
fail() {
  echo "FAILED: $*"
  failed=1
}
# check DESCRIPTION COMMAND...: the command must succeed.
check() {
  what=$1
  shift
  if "$@" >/dev/null 2>&1; then echo "ok: $what"; else fail "$what"; fi
}
# refused DESCRIPTION COMMAND...: the command must fail.
refused() {
  what=$1
  shift
  if "$@" >/dev/null 2>&1; then fail "$what"; else echo "ok: $what"; fi
}
owner() { stat -c %U:%G "$1"; }
mode() { stat -c %a "$1"; }
expect_owner() {
  if [ "$(owner "$1")" = "$2" ]; then echo "ok: $1 is $2's"; else fail "$1 is $(owner "$1")'s, not $2's"; fi
}
# The keys of a caller one at a time (the title screen drops keys typed
# ahead): title pause, Go inside, Talk, pause, Order, meal B, pause, Quit
# the bar, Return to the streets.
caller_keys() {
  sleep 1
  for key in x G T x O B x Q R; do
    printf '%s' "$key"
    sleep 0.4
  done
  sleep 3
}
# TAVRCFG's keys as a sysop types them at its prompts, given as KEY:PAUSE.
typed() {
  for key in "$@"; do
    sleep "${key##*:}"
    printf '%b' "${key%:*}"
  done
  sleep 3
}

rm -rf "$door" "$pw"
dpkg -r tavr >/dev/null 2>&1 || true
rm -rf "$door"

step "install: $install tavr.deb (as root)"
$install "$files/tavr.deb" >"$files/install.log" 2>&1 || { cat "$files/install.log"; exit 1; }
expect_owner "$door" root:root
[ "$(mode "$door")" = 755 ] && echo "ok: $door mode 755" || fail "$door mode $(mode "$door")"
for program in TAVR.EXE TAVRCFG.EXE tavrcheck tavrwatch tavrdump tavr-try; do
  expect_owner "$door/$program" root:root
  [ "$(mode "$door/$program")" = 755 ] || fail "$door/$program mode $(mode "$door/$program")"
done
for command in tavrcfg tavrcheck tavrwatch tavrdump tavr-try; do
  check "$command on the PATH" command -v "$command"
done
check "man tavrcheck's page" test -f /usr/share/man/man1/tavrcheck.1.gz
check "man TAVR.EXE's page (section 6)" test -f /usr/share/man/man6/TAVR.EXE.6.gz
check "MEAL.DAT made from the sample" cmp "$door/MEAL.DAT" "$door/sample/MEAL.DAT"
refused "no sudo on this system (the manual needs none)" command -v sudo

step "a Pawlands directory of the board's user, a sysop's own user"
mkdir -p "$pw"
cp "$door/sample/pawlands/INFO.0" "$pw/"
printf 'host game' >"$pw/PWL.EXE"
chown -R nobody:nogroup "$pw"
id tavrsysop >/dev/null 2>&1 || useradd -m tavrsysop

step "the manual's step 2 (as root): chgrp nogroup $door; chmod 1775 $door"
chgrp nogroup "$door"
chmod 1775 "$door"
echo "swapped" >/tmp/swap
chmod 755 /tmp/swap
refused "nobody cannot replace tavrwatch" runuser -u nobody -- mv -f /tmp/swap "$door/tavrwatch"
refused "nobody cannot remove tavrcheck" runuser -u nobody -- rm -f "$door/tavrcheck"
check "nobody may add a file of its own" runuser -u nobody -- touch "$door/by-nobody"
rm -f "$door/by-nobody"
refused "tavrwatch unchanged" grep -q swapped "$door/tavrwatch"

step "tavrcfg as root: Configure $pw/, Install, announce"
typed y:1.5 c:1 "$pw/\r:1" y:1 i:2.5 y:1 y:1.5 q:2.5 |
  script -qec tavrcfg /dev/null >"$files/tavrcfg.screen" 2>&1 || true
grep -q "is now installed!" "$files/tavrcfg.screen" && echo "ok: installed" ||
  fail "tavrcfg did not install (screen in $files/tavrcfg.screen)"
for file in "$door/TAVR.CFG" "$door/TAVR.DAT" "$pw/3RDPARTY.MNU" "$pw/PWL.NWS"; do
  expect_owner "$file" nobody:nogroup
done
check "TAVR.CFG names Pawlands" grep -q "^$pw/" "$door/TAVR.CFG"
check "the menu names the door" grep -q "^$door/TAVR.EXE /N:\*" "$pw/3RDPARTY.MNU"
expect_owner "$pw/PWL.EXE" nobody:nogroup
news_before=$(wc -c <"$pw/PWL.NWS")

step "the door as the board's user (runuser -u nobody -- $door/TAVR.EXE /N:0)"
caller_keys | runuser -u nobody -- "$door/TAVR.EXE" /N:0 >"$files/door.screen" 2>&1 ||
  fail "the door ended with $?"
check "the visit counted in TAVR.DAT (one 41-byte record)" test "$(wc -c <"$door/TAVR.DAT")" = 41
check "the notes written (NOTE.7)" test -s "$pw/NOTE.7"
[ "$(wc -c <"$pw/PWL.NWS")" -gt "$news_before" ] && echo "ok: the door wrote its news" ||
  fail "the door's news is lost"
check "tavrdump shows the notes" tavrdump "$pw/NOTE.7"

step "tavrcfg as the board's user (runuser -u nobody -- tavrcfg): Configure again"
typed y:1.5 c:1 "\r:1" y:1 q:2.5 |
  runuser -u nobody -- script -qec tavrcfg /dev/null >"$files/tavrcfg2.screen" 2>&1 || true
grep -q "Configuration complete!" "$files/tavrcfg2.screen" && echo "ok: saved as nobody" ||
  fail "tavrcfg as nobody did not save (screen in $files/tavrcfg2.screen)"
expect_owner "$door/TAVR.CFG" nobody:nogroup

step "tavrcheck as the manual runs it (runuser -u nobody -- tavrcheck 0)"
runuser -u nobody -- tavrcheck 0 >"$files/tavrcheck.out" 2>&1 || true
sed 's/^/  | /' "$files/tavrcheck.out"
grep -q "door directory \"$door/\"" "$files/tavrcheck.out" &&
  echo "ok: tavrcheck found the door directory" || fail "tavrcheck did not find $door"
grep -q "would start" "$files/tavrcheck.out" && ! grep -q "would not start" "$files/tavrcheck.out" &&
  echo "ok: tavrcheck says a visit would start" || fail "tavrcheck finds a problem"

step "tavr-try as a user without root (runuser -u tavrsysop -- tavr-try)"
(cd / && runuser -u tavrsysop -- env HOME=/home/tavrsysop tavr-try </dev/null) \
  >"$files/try.out" 2>&1 || fail "tavr-try ended with $?"
check "tavr-try showed the dog's notes" grep -q "NOTE.7" "$files/try.out"
check "tavr-try's ledger counted the visit" test "$(wc -c </home/tavrsysop/tavr-try/TAVR.DAT)" = 41
expect_owner /home/tavrsysop/tavr-try/pawlands/NOTE.7 tavrsysop:tavrsysop
check "a second tavr-try starts afresh" runuser -u tavrsysop -- env HOME=/home/tavrsysop tavr-try </dev/null
check "tavr-try's ledger again one visit" test "$(wc -c </home/tavrsysop/tavr-try/TAVR.DAT)" = 41

step "a reinstall keeps the sysop's MEAL.DAT, TAVR.CFG, TAVR.DAT"
printf 'Kibble Royale\r\n' >"$door/MEAL.DAT"
cp "$door/TAVR.CFG" "$files/cfg"
$install "$files/tavr.deb" >"$files/install.log" 2>&1 || { cat "$files/install.log"; exit 1; }
check "MEAL.DAT kept" grep -q "Kibble Royale" "$door/MEAL.DAT"
check "TAVR.CFG kept" cmp "$door/TAVR.CFG" "$files/cfg"
check "TAVR.DAT kept" test "$(wc -c <"$door/TAVR.DAT")" = 41
expect_owner "$door" root:nogroup
[ "$(mode "$door")" = 1775 ] && echo "ok: the sticky directory kept" || fail "$door mode $(mode "$door")"

step "an upgrade from a package that shipped MEAL.DAT, on the older manual's layout"
dpkg -r tavr >/dev/null
dpkg -i "$files/tavr-old.deb" >/dev/null 2>&1
chown -R nobody: "$door"
chmod 755 "$door"
printf 'Kibble Royale\r\n' >"$door/MEAL.DAT"
$install "$files/tavr.deb" >"$files/install.log" 2>&1 || { cat "$files/install.log"; exit 1; }
check "MEAL.DAT kept over the upgrade" grep -q "Kibble Royale" "$door/MEAL.DAT"
refused "no copy left beside it" test -e "$door/MEAL.DAT.dpkg-keep"
expect_owner "$door" root:nogroup
[ "$(mode "$door")" = 1775 ] && echo "ok: the directory is root's, sticky" || fail "$door mode $(mode "$door")"
expect_owner "$door/tavrwatch" root:root
expect_owner "$door/sample" root:root
refused "nobody cannot replace tavrwatch after the upgrade" runuser -u nobody -- mv -f /tmp/swap "$door/tavrwatch"

exit $failed
