# Renders the door's documents from their one source, doc/manual.txt:
#   awk -v what=doc  -v eol=crlf|lf -v version=V -v out=FILE -f render.awk SRC SRC
#   awk -v what=diz  -v eol=crlf|lf -v version=V -v out=FILE -f render.awk SRC SRC
#   awk -v what=man  -v page=NAME -v section=N -v version=V -v out=FILE -f render.awk SRC SRC
# The source is read twice (the first pass collects the sections a manual
# page takes over). Its lines:
#   @diz ... @end            the lines of FILE_ID.DIZ
#   @doc                     the manual's text begins (its title block)
#   @section ID Title        a numbered section of the manual
#   @sub ID Title            a part of a section, under a heading of its own
#   @part ID                 a part of a section without a heading
#   @page NAME Description   a manual page NAME(N), up to its @end:
#     @sh HEADING            a heading of the page
#     @use ID                the body of the manual's section or part ID
#   @# ...                   a comment
# Other lines are text: the manual shows them as they stand (each under 80
# columns). A manual page fills paragraphs; makes "- " lines a list; makes
# a block indented by two a list of terms ("  TERM  its text", the text's
# further lines indented more); keeps a block indented by four as it is.
# @VERSION@ is the version.
# Run with LC_ALL=C: the text is taken byte by byte.

function fix(line) {
  gsub(/@VERSION@/, version, line)
  return line
}

function emit(line) {
  if (eol == "crlf") printf "%s\r\n", line > out
  else printf "%s\n", line > out
  last_blank = (line == "")
}

# --- the first pass: each section's and part's body, by its ID -----------

FNR == NR {
  if ($0 ~ /^@(section|sub|part) /) { collecting = $2; body[collecting] = ""; next }
  if ($0 ~ /^@/) { collecting = ""; next }
  if (collecting != "") body[collecting] = body[collecting] fix($0) "\n"
  next
}

# --- the second pass: the document asked for ------------------------------

{ line = fix($0) }

line ~ /^@#/ { next }
line ~ /^@diz$/ { mode = "diz"; next }
line ~ /^@doc$/ { mode = "doc"; next }
line ~ /^@section / { mode = "section"; if (what == "doc") heading(line, "="); next }
line ~ /^@sub / { if (what == "doc" && mode == "section") heading(line, "-"); next }
line ~ /^@part / { next }
line ~ /^@page / {
  mode = (what == "man" && line ~ ("^@page " page " ")) ? "page" : "other-page"
  if (mode == "page") man_header(line)
  next
}
line ~ /^@end$/ { if (mode == "page") flush_block(); mode = ""; next }

mode == "diz" { if (what == "diz") emit(line); next }
mode == "doc" || mode == "section" { if (what == "doc") emit(line); next }
mode == "page" {
  if (line ~ /^@sh /) { flush_block(); emit(".SH " substr(line, 5)); next }
  if (line ~ /^@use /) { flush_block(); use_body(substr(line, 6)); next }
  man_line(line)
  next
}

END { if (what == "man") flush_block(); close(out) }

# --- the manual -----------------------------------------------------------

# "@section ID Title": a blank line (unless one is there), the title and a
# line of `rule` under it; a blank line after a section's.
function heading(line, rule,   title, under) {
  title = line
  sub(/^@[a-z]+ [^ ]+ /, "", title)
  under = title
  gsub(/./, rule, under)
  if (!last_blank) emit("")
  emit(title)
  emit(under)
  if (rule == "=") emit("")
}

# --- manual pages ----------------------------------------------------------

function man_header(line,   description) {
  description = line
  sub(/^@page [^ ]+ /, "", description)
  emit(".TH " page " " (section == "" ? 1 : section) " \"\" \"TAVR " version "\" \"TAVR sysop's manual\"")
  emit(".nh")
  emit(".SH NAME")
  emit(roff_text(page) " \\- " roff_text(description))
}

function use_body(id,   n, lines, i) {
  if (!(id in body)) { print "render.awk: no section " id > "/dev/stderr"; failed = 1; exit 1 }
  n = split(body[id], lines, "\n")
  for (i = 1; i < n; i++) man_line(lines[i])
  flush_block()
}

# Text lines gather into blocks separated by blank lines.
function man_line(line) {
  if (line ~ /^[ \t]*$/) { flush_block(); return }
  block[++block_lines] = line
}

function flush_block(   i, kind) {
  if (block_lines == 0) return
  if (block[1] ~ /^  [^ ]/) {
    definitions()
  } else if (block[1] ~ /^ /) {
    emit(".PP")
    emit(".nf")
    for (i = 1; i <= block_lines; i++) emit(roff_line(block[i]))
    emit(".fi")
  } else if (block[1] ~ /^- /) {
    for (i = 1; i <= block_lines; i++) {
      if (block[i] ~ /^- /) { emit(".IP \\(bu 2"); emit(roff_line(substr(block[i], 3))) }
      else emit(roff_line(trimmed(block[i])))
    }
  } else {
    emit(".PP")
    for (i = 1; i <= block_lines; i++) emit(roff_line(block[i]))
  }
  block_lines = 0
}

# A block indented by two, "  TERM  text" with its continuation lines
# indented further: a tagged paragraph per term, its text filled.
function definitions(   i, term, text) {
  for (i = 1; i <= block_lines; i++) {
    if (block[i] ~ /^  [^ ]/) {
      term = substr(block[i], 3)
      text = ""
      if (match(term, /   */)) {
        text = substr(term, RSTART + RLENGTH)
        term = substr(term, 1, RSTART - 1)
      }
      emit(".TP")
      emit(roff_line(term))
      if (text != "") emit(roff_line(text))
    } else {
      emit(roff_line(trimmed(block[i])))
    }
  }
}

function trimmed(text) { sub(/^ +/, "", text); return text }

# A line as roff text: backslashes as \e, a leading . or ' kept from being
# a request, and the dashes of options and ranges as \- (a hyphen would
# show as U+2010 and not paste into a shell).
function roff_line(text,   out) {
  out = roff_text(text)
  if (out ~ /^[.']/) out = "\\&" out
  return out
}

function roff_text(text,   out, i, c, prev) {
  gsub(/\\/, "\\e", text)
  out = ""
  prev = " "
  for (i = 1; i <= length(text); i++) {
    c = substr(text, i, 1)
    if (c == "-" && (prev ~ /[ (\[|\/=-]/ || substr(text, i + 1, 1) ~ /[0-9-]/)) out = out "\\-"
    else out = out c
    prev = c
  }
  return out
}
