// What tavrwatch puts where on the sysop's terminal: the caller's screen on
// top, the help line for the keys, the status line on the bottom row.
// Pure code, apart from the ncurses drawing in tavrwatch.cpp.
#pragma once

#include <cstdint>
#include <string>

namespace tools {

struct StatusRow {
  uint8_t attribute = 0x70;
  std::string text;  // 80 code page 437 characters, "" until the door sent it
};

struct WatchLayout {
  int first_row = 0;   // the caller's first row shown
  int shown_rows = 0;  // how many of the caller's rows fit
  int help_row = -1;   // the terminal's row for the help line; -1 no room
  int status_row = 0;  // the terminal's row for the status line
};

// For a terminal of `lines` rows: 27 or more show all 25 of the caller's
// rows; fewer show the rows down to the caller's cursor.
WatchLayout watch_layout(int lines, int cursor_row);

constexpr int kHelpAttribute = 0x07;
// The keys that work now: the commands, or in a chat how it ends.
std::string help_line(bool chatting);

// The character to show for a code page 437 byte: its Unicode form, or in a
// locale of single-byte characters a plain ASCII stand-in ('+', '-', '|' for
// frames, '#' for blocks, '?' for the rest above 127).
wchar_t shown_character(uint8_t cp437, bool multibyte_locale);

// The bytes a key typed in a chat sends the door (code page 437; Enter CR,
// Backspace BS, Esc ends the chat); "" for a key that has none.
std::string chat_bytes(unsigned key, bool function_key);

}  // namespace tools
