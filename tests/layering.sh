#!/bin/sh
# The tree's layering, held: every #include of the C++ sources is checked
# against the layers of doc/design.md (the block after its "layers" marker):
# a layer includes its own files and those its line names, nothing else.
#   sh tests/layering.sh [SOURCE-DIR]
# Exit 0 when every include keeps to the rules, 1 naming each one that does
# not, 2 when the rules cannot be read.
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2
design=doc/design.md
rules=$(awk '/^<!-- layers: read by tests\/layering.sh -->$/ { on = 1; next }
             on && /^```/ { if (fenced) exit; fenced = 1; next }
             on && fenced && NF' "$design" 2>/dev/null)
if [ -z "$rules" ]; then
  echo "layering: no rules found in $design"
  exit 2
fi
# Every C++ source of the tree; build directories and dot folders left out.
find . \( -path './.*' -o -path './build*' -o -path ./dist \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort |
awk -v rules="$rules" '
function normal(path,   n, parts, out, i, k) {
  n = split(path, parts, "/"); k = 0
  for (i = 1; i <= n; i++) {
    if (parts[i] == "." || parts[i] == "") continue
    if (parts[i] == ".." && k > 0) { k--; continue }
    out[++k] = parts[i]
  }
  path = ""
  for (i = 1; i <= k; i++) path = path (i > 1 ? "/" : "") out[i]
  return path
}
function layer_of(path,   l, best) {
  best = ""
  for (l in allowed) if (index(path, l) == 1 && length(l) > length(best)) best = l
  return best
}
function may(from, path,   n, list, i) {
  if (layer_of(path) == from) return 1
  n = split(allowed[from], list, " ")
  for (i = 1; i <= n; i++) {
    if (list[i] == "*" || list[i] == path) return 1
    if (list[i] ~ /\/$/ && index(path, list[i]) == 1) return 1
  }
  return 0
}
BEGIN {
  n = split(rules, lines, "\n")
  for (i = 1; i <= n; i++) {
    split(lines[i], words, " ")
    allowed[words[1]] = substr(lines[i], index(lines[i], words[1]) + length(words[1]))
  }
}
{ files[++count] = $0; known[$0] = 1 }
END {
  bad = 0
  for (f = 1; f <= count; f++) {
    file = files[f]
    from = layer_of(file)
    if (from == "") {
      print "layering: " file " is in no layer of doc/design.md: add its folder there"
      bad = 1
      continue
    }
    dir = file; sub(/[^\/]*$/, "", dir)
    line_no = 0
    while ((getline text < file) > 0) {
      line_no++
      if (text !~ /^[ \t]*#[ \t]*include[ \t]*["<]/) continue
      quoted = text ~ /^[ \t]*#[ \t]*include[ \t]*"/
      name = text
      sub(/^[ \t]*#[ \t]*include[ \t]*["<]/, "", name)
      sub(/[">].*$/, "", name)
      target = ""
      if (quoted && (normal(dir name) in known)) target = normal(dir name)
      else if (normal(name) in known) target = normal(name)
      if (target == "" || may(from, target)) continue
      rule = allowed[from]; gsub(/[ \t]+/, " ", rule)
      print "layering: " file ":" line_no " includes " target ", above its layer " from \
            " (it may include its own files and" rule ")"
      bad = 1
    }
    close(file)
  }
  if (!bad) print "layering: " count " files, every include keeps to the layers of doc/design.md"
  exit bad
}'
