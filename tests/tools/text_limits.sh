#!/bin/sh
# The archive files' check (doc/check_text.cmake) on a table of small files:
# each must pass or be refused as the table says.
#   sh text_limits.sh CMAKE CHECK_SCRIPT
set -u
cmake=$1
check=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0

# expect pass|fail NAME LINE_END MAX_LINES MAX_COLUMNS BYTES (printf format)
expect() {
  printf "$6" > "$dir/$2"
  if "$cmake" -DFILE="$dir/$2" -DMAX_LINES="$4" -DMAX_COLUMNS="$5" -DLINE_END="$3" \
       -P "$check" >/dev/null 2>&1; then got=pass; else got=fail; fi
  if [ "$got" != "$1" ]; then
    echo "text_limits: $2: expected $1, got $got"
    failed=1
  fi
}

expect pass diz_at_limits       CRLF 2 5 'abcde\r\n12345\r\n'
expect pass doc_lf              LF   0 79 'a line\n\nanother\n'
expect fail one_line_too_many   CRLF 1 5 'abc\r\ndef\r\n'
expect fail one_column_too_many CRLF 2 5 'abcdef\r\n'
expect fail long_last_line      LF   0 5 'abc\nabcdef\n'
expect fail lone_lf_in_crlf     CRLF 0 9 'abc\r\ndef\n'
expect fail lone_cr             CRLF 0 9 'abc\rdef\r\n'
expect fail cr_in_lf            LF   0 9 'abc\r\n'
expect fail no_last_line_end    CRLF 0 9 'abc\r\ndef'
expect fail tab                 LF   0 9 'a\tb\n'
expect fail escape              LF   0 9 'a\033[0mb\n'
expect fail utf8_half           LF   0 9 'ENiGMA\302\275\n'
expect fail cp437_half          LF   0 9 'ENiGMA\253\n'
expect fail ctrl_z              CRLF 0 9 'abc\r\n\032'
expect fail empty               LF   0 9 ''

# A failing file never takes the made file's place.
printf 'abcdef\r\n' > "$dir/made.unchecked"
"$cmake" -DFILE="$dir/made.unchecked" -DMAX_LINES=1 -DMAX_COLUMNS=5 -DLINE_END=CRLF \
  -DRENAME_TO="$dir/made" -P "$check" >/dev/null 2>&1
if [ -e "$dir/made" ]; then
  echo "text_limits: a refused file was renamed into place"
  failed=1
fi
[ $failed = 0 ] && echo "text_limits: all cases as expected"
exit $failed
