/*
 * Translates between a terminal's byte stream and a text console, in both directions. Going out,
 * feed gathers plain bytes into runs of UTF-16 text and hands escape codes to csi, which turns
 * them into screen calls. The attribute, the saved cursor and a code cut short carry over from one
 * feed to the next, so bytes must come in order. Keys coming back use none of that state.
 */
#include "door/kit/line/ansi_console.h"

#include <algorithm>

#include "door/kit/codes/ansi_codes.h"
#include "door/kit/codes/encode.h"
#include "platform/console/console.h"

void AnsiConsole::feed(std::string_view bytes) {
  std::string joined;
  bytes = take_pending(pending_, bytes, joined);
  std::u16string text;
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b != 0x1b) {
      text.push_back(static_cast<char16_t>(cp437_code_point(b)));
      ++i;
      continue;
    }
    // Earlier text goes out first, so it is drawn before this code changes the colour or moves the
    // cursor.
    if (!text.empty()) screen_.write(text);
    text.clear();
    const EscapeCode code = read_escape(bytes.substr(i));
    if (code.length == 0) {
      pending_ = std::string(bytes.substr(i));
      return;
    }
    if (code.final_byte) csi(code.params, code.final_byte);
    i += code.length;
  }
  if (!text.empty()) screen_.write(text);
}

void AnsiConsole::csi(std::string_view params, char final_byte) {
  if (final_byte == 'm') {  // no look at the cursor: the text and its colours go out together
    attribute_ = apply_sgr_params(attribute_, params);
    screen_.set_attribute(attribute_);
    return;
  }
  const int columns = screen_.columns();
  const CsiEffect e = csi_effect(params, final_byte, screen_.cursor_row(), screen_.cursor_column(),
                                 screen_.rows(), columns);
  // The cells to blank, row by row.
  for (int at = e.erase_from; at < e.erase_to;) {
    // Cells count on across rows: with 80 columns, 100 to 170 blanks row 1 from 20 to 80, then row
    // 2 from 0 to 10.
    const int row = at / columns, end = std::min(e.erase_to, (row + 1) * columns);
    screen_.erase(row, at - row * columns, end - row * columns);
    at = end;
  }
  if (e.save) saved_row_ = screen_.cursor_row(), saved_column_ = screen_.cursor_column();
  if (e.restore) screen_.move_cursor(saved_row_, saved_column_);
  if (e.move) screen_.move_cursor(e.row, e.column);
}

std::string console_key_bytes(char16_t ch, int scan) {
  // The scan code counts only when there is no character.
  if (ch != 0) {
    const int byte = cp437_from_code_point(ch);
    return byte < 0 ? std::string() : std::string(1, static_cast<char>(byte));
  }
  struct Key {
    int plain, with_ctrl;
    const char* bytes;
  };
  namespace pc = platform::scan;
  static constexpr Key kKeys[] = {
      {pc::kUp, pc::kCtrlUp, "\x1b[A"},          {pc::kDown, pc::kCtrlDown, "\x1b[B"},
      {pc::kRight, pc::kCtrlRight, "\x1b[C"},    {pc::kLeft, pc::kCtrlLeft, "\x1b[D"},
      {pc::kHome, pc::kCtrlHome, "\x1b[H"},      {pc::kEnd, pc::kCtrlEnd, "\x1b[F"},
      {pc::kDelete, pc::kCtrlDelete, "\x1b[3~"},
  };
  for (const Key& k : kKeys) {
    if (scan == k.plain || scan == k.with_ctrl) return k.bytes;
  }
  return "";
}
