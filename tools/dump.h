// The inspector's views of the door's files, as text for a terminal. Each
// takes the file's bytes as stored; `plain` strips colour codes where the
// normal view shows them as ANSI colours.
#pragma once

#include <string>
#include <string_view>

// "+300 bones", "-10 fleas", "rabies on"; "(not a change code)" otherwise.
std::string describe_stat_code(std::string_view code);
// A text with backtick colour codes, for a terminal: ANSI colours (reset at
// the end), or the codes removed when `plain`.
std::string render_colour_codes(std::string_view text, bool plain);

std::string dump_notes(std::string_view bytes, bool plain);
std::string dump_ledger(std::string_view bytes);
std::string dump_news(std::string_view bytes, bool plain);
