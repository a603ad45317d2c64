#!/bin/sh
# Each manual page renders without a word from groff or man: the check
# Debian's lintian runs on a package's pages, and groff's own warnings.
#   sh man_pages.sh PAGE.1...
set -u
[ $# -gt 0 ] || { echo "man_pages: no page given"; exit 1; }
failed=0
for page in "$@"; do
  out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  out="$out$(groff -man -Tutf8 -ww -z "$page" 2>&1)"
  if [ -n "$out" ]; then
    echo "man_pages: $page:"
    echo "$out"
    failed=1
  fi
  # Nothing wider than the 80 columns it was rendered for.
  width=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null | wc -L)
  if [ "$width" -gt 80 ]; then
    echo "man_pages: $page: $width columns wide at MANWIDTH=80 (a kept block is too long)"
    failed=1
  fi
  # NAME and a SYNOPSIS, as man's index (whatis) reads them.
  grep -q '^\.SH NAME' "$page" && grep -q '^\.SH SYNOPSIS' "$page" || {
    echo "man_pages: $page: no NAME or SYNOPSIS section"
    failed=1
  }
done
[ $failed = 0 ] && echo "man_pages: $# pages render cleanly"
exit $failed
