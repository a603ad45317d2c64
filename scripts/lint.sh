#!/bin/sh
# The tree's format and plain-text checks (CONTRIBUTING.md).
#   sh scripts/lint.sh [FILE...]          both checks below, on FILEs or the whole tree
#   sh scripts/lint.sh --text [FILE...]   only the plain-text checks
#   sh scripts/lint.sh --fix [FILE...]    reformat the C++ sources in place
# The plain-text checks: no blank before a line end, a final newline, LF
# line ends. Exempt are the files kept byte for byte as boards and DOS
# programs write them (CR LF, no final newline, Ctrl-Z): sample/, every
# fixtures/ and corpus/ folder, and whatever .gitattributes marks -text.
# The format check: clang-format in check mode, with the repository's
# .clang-format, pinned to Debian's clang-format 14 (other versions format
# differently), on the C++ sources (*.cpp, *.h).
# Exit 0 clean, 1 naming each file that is not, 2 when clang-format is missing.
set -u
cd "$(dirname "$0")/.." || exit 2
mode=all
case "${1:-}" in
  --text) mode=text; shift ;;
  --fix) mode=fix; shift ;;
esac

if [ $# -gt 0 ]; then
  files=$(printf '%s\n' "$@")
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files)
else
  files=$(find . \( -path './.*' -o -path './build*' -o -path ./dist \) -prune -o -type f -print |
    sed 's|^\./||')
fi
sources=$(printf '%s\n' "$files" | grep -E '\.(cpp|h)$')

clang_format() {
  if ! command -v clang-format-14 >/dev/null 2>&1; then
    echo "lint: clang-format-14 is needed (sh scripts/setup-deps.sh --lint)" >&2
    exit 2
  fi
  # shellcheck disable=SC2086
  [ -z "$sources" ] || printf '%s\n' "$sources" | xargs clang-format-14 "$@"
}

if [ "$mode" = fix ]; then
  clang_format -i
  exit 0
fi

exempt() {
  case "$1" in
    sample/* | fixtures/* | */fixtures/* | corpus/* | */corpus/*) return 0 ;;
  esac
  git check-attr text -- "$1" 2>/dev/null | grep -q ': text: unset$'
}

failed=0
cr=$(printf '\r')
for f in $files; do
  [ -f "$f" ] && [ -s "$f" ] || continue
  grep -qI . "$f" || continue  # binary
  exempt "$f" && continue
  if grep -q "$cr" "$f"; then
    echo "lint: $f: CR LF line ends (LF in the tree)"
    failed=1
  elif grep -qE '[[:blank:]]$' "$f"; then
    echo "lint: $f:$(grep -nE '[[:blank:]]$' "$f" | head -1 | cut -d: -f1): blanks at the end of a line"
    failed=1
  fi
  if [ "$(tail -c 1 "$f" | od -An -c | tr -d ' ')" != '\n' ]; then
    echo "lint: $f: no newline at the end"
    failed=1
  fi
done

if [ "$mode" = all ]; then
  out=$(clang_format --dry-run --Werror 2>&1) || {
    printf '%s\n' "$out" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' |
      sort -u | sed 's/^/lint: not as .clang-format has it (sh scripts\/lint.sh --fix): /'
    failed=1
  }
fi
[ $failed = 0 ] && echo "lint: $(printf '%s\n' "$files" | wc -l) files clean ($mode)"
exit $failed
