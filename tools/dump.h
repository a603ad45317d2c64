// The inspector's views of the door's files, as text for a terminal. Each
// takes the file's bytes as stored; `plain` strips colour codes where the
// normal view shows them as ANSI colours. The texts are code page 437: with
// `utf8` (the sysop's locale is UTF-8) bytes from 0x80 show as their
// characters, otherwise as \xNN; control bytes from the files always show as
// \xNN, so none reaches the terminal raw.
#pragma once

#include <string>
#include <string_view>

namespace tools {

// A code page 437 text from a caller, a drop file or a host-game file, as
// the sysop's terminal may safely get it: control bytes as \xNN; bytes from
// 0x80 as their characters in a UTF-8 locale (`utf8`), else as \xNN.
std::string shown_text(std::string_view text, bool utf8);
// A file name (bytes in the sysop's own locale) the same way: control bytes
// as \xNN; in a UTF-8 locale whole UTF-8 characters as they are, apart from
// the C1 controls; every other byte from 0x80 as \xNN.
std::string shown_name(std::string_view name, bool utf8);

// "+300 bones", "-10 fleas", "rabies on"; "(not a change code)" otherwise.
std::string describe_stat_code(std::string_view code);
// A text with backtick colour codes, for a terminal: ANSI colours (reset at
// the end), or the codes removed when `plain`.
std::string render_colour_codes(std::string_view text, bool plain, bool utf8 = false);

// A stored text between double quotes, as the views show every text from a
// file: the quote and the backslash as \xNN too, so nothing in it can pass
// for the end of the text or act on the terminal.
std::string quoted_text(std::string_view text, bool utf8 = false);

std::string dump_notes(std::string_view bytes, bool plain, bool utf8 = false);
std::string dump_ledger(std::string_view bytes, bool utf8 = false);
std::string dump_news(std::string_view bytes, bool plain, bool utf8 = false);

}  // namespace tools
