// Where a DOS text file's text ends: at its first Ctrl-Z. Every DOS reader
// (the C library's text streams, TYPE, the host game) stops there, so the
// bytes after it are never shown: the padding a file sent by XMODEM brings
// to its 128-byte block (more Ctrl-Z), a CR LF an editor put after the mark,
// or what an appender that never looked for the mark wrote after it.
//
// The one rule for every reader and writer of the game's text files: the
// stream of platform::File, tavrdump, the utility's menu file and the news.
// A writer adds its lines at the end of the text, before that Ctrl-Z, and
// keeps the Ctrl-Z and what follows it behind them: the file belongs to the
// host game, and it ends as it ended before.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr char kTextEndMark = '\x1a';  // Ctrl-Z

// The length of the text in `bytes`: up to the first Ctrl-Z, else all.
size_t text_length(std::string_view bytes);

// `bytes` with `addition` at the end of its text, the Ctrl-Z and what
// follows it kept after the addition. `end_open_line`: a text whose last
// line has no line end gets CR LF before the addition (else the addition
// continues that line).
std::string with_text_added(std::string_view bytes, std::string_view addition, bool end_open_line);

// How much of its end File::add_to_text looks through for the Ctrl-Z, so that
// adding to a huge file costs what adding to a small one does. A text that
// ends further than this before the end of its file (that much of padding or
// junk after the mark) is taken to end at the first Ctrl-Z in this last part,
// or at the end of the file.
inline constexpr size_t kTextEndSearch = 64 * 1024;

}  // namespace platform
