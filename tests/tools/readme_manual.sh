#!/bin/sh
# The sysop's text lives in doc/manual.txt alone: the README points to it
# and has no section of its own on what the manual covers, so the two
# cannot drift apart.
#   sh readme_manual.sh README.md doc/manual.txt
set -u
readme=$1
manual=$2
failed=0
grep -q '(doc/manual.txt)' "$readme" || {
  echo "readme_manual: $readme does not point to doc/manual.txt"
  failed=1
}
# The manual's section titles without their numbers, and the names the
# README's sysop sections had.
titles=$(sed -n 's/^@section [^ ]* [0-9.]* //p' "$manual")
old="Files
Exit codes
Installing on a Linux board
Installing on a Windows board
Watching a node: tavrwatch
The node configuration file PWL<node>.CFG"
printf '%s\n%s\n' "$titles" "$old" | while IFS= read -r title; do
  [ -n "$title" ] || continue
  if grep -qxF "## $title" "$readme" || grep -qxF "### $title" "$readme"; then
    echo "readme_manual: $readme has a section \"$title\": move its text to doc/manual.txt"
    exit 1
  fi
done || failed=1
[ $failed = 0 ] && echo "readme_manual: the README points to the manual and repeats none of it"
exit $failed
