// Works out what the watcher's terminal shows and what its keys send, without drawing or sending
// anything itself. The layout gives the bottom row to the status line, the row above it to the
// help line if there is room, and the rest to the caller's screen. Characters go from code page
// 437 to the terminal, typed keys the other way. The define must come before curses.h to have an
// effect there.
#define NCURSES_WIDECHAR 1
#include "tools/watch_view.h"

#include <curses.h>

#include <algorithm>

#include "door/kit/codes/encode.h"
#include "door/kit/watch/screen.h"

namespace tools {

WatchLayout watch_layout(int lines, int cursor_row) {
  WatchLayout l;
  l.status_row = std::max(lines - 1, 0);
  l.help_row = lines >= 3 ? lines - 2 : -1;
  const int room = l.help_row >= 0 ? l.help_row : l.status_row;
  l.shown_rows = std::clamp(room, 0, ScreenModel::kRows);
  // Puts the cursor on the last shown row once it would fall below the window. With 24 lines, 22
  // rows fit: cursor row 24 gives 24 + 1 - 22 = 3, so rows 3 to 24 show; cursor row 5 gives a
  // negative number, clamped to 0.
  l.first_row = std::clamp(cursor_row + 1 - l.shown_rows, 0, ScreenModel::kRows - l.shown_rows);
  return l;
}

std::string help_line(bool chatting) {
  if (chatting) return "CHAT with the caller: type to talk, Esc ends the chat";
  return "H hang up  D drop to BBS  + minute more  - minute less  C chat  Q stop watching";
}

wchar_t shown_character(uint8_t cp437, bool multibyte_locale) {
  if (cp437 < 0x20) return L' ';
  if (cp437 < 0x80) return cp437;
  if (multibyte_locale) return static_cast<wchar_t>(cp437_code_point(cp437));
  if (cp437 == 0xB3 || cp437 == 0xBA) return L'|';
  if (cp437 == 0xC4 || cp437 == 0xCD) return L'-';
  if ((cp437 >= 0xB0 && cp437 <= 0xB2) || (cp437 >= 0xDB && cp437 <= 0xDF)) return L'#';
  // Catches the corners and junctions left in this range, so the straight lines must be tested
  // before it.
  if (cp437 >= 0xB4 && cp437 <= 0xDA) return L'+';
  return L'?';
}

std::string chat_bytes(unsigned key, bool function_key) {
  if (function_key) {
    if (key == KEY_ENTER) return "\r";
    if (key == KEY_BACKSPACE) return "\b";
    return "";
  }
  if (key == 27) return "\x1b";
  if (key == '\r' || key == '\n') return "\r";
  if (key == 8 || key == 127) return "\b";
  if (key < 32) return "";
  const int byte = cp437_from_code_point(key);
  return byte < 0 ? "" : std::string(1, static_cast<char>(byte));
}

}  // namespace tools
