/*
 * Edits one line of text in a fixed-width console field, using only printed characters and
 * backspaces to update the screen. edit_line draws the field, then passes each key to a Field
 * method until Enter or the end of input returns the text. Field keeps the text, the cursor and
 * the insert mode, and each of its editing methods must leave the screen cursor `cursor` columns
 * from the field's start, because the next one moves relative to it.
 */
#include "cfgutil/edit_line.h"

#include <cstring>

namespace cfgutil {

namespace {

constexpr char kFill = '_';

struct Field {
  platform::Console& console;
  size_t width;
  std::string text;
  // Runs from 0 to text.size(), which type keeps at or below `width`.
  size_t cursor = 0;
  bool insert = true;

  void out(std::string_view s) { console.write(s); }
  void out(size_t count, char c) { out(std::string(count, c)); }
  // Characters of the text. A control code (Tab, Ctrl+A...) is kept in the
  // text but shown as '?', so every character takes exactly one column and
  // the backspaces that bring the cursor back stay inside the field.
  void out_text(std::string_view s) {
    std::string shown(s);
    for (char& c : shown) {
      unsigned char u = static_cast<unsigned char>(c);
      if (u < 32 || u == 127) c = '?';
    }
    out(shown);
  }
  void erase_place() { out("\b_\b"); }
  bool at_end() const { return cursor == text.size(); }

  // Shows the text from the cursor on, one fill character for the place the
  // text gave up, and goes back to the cursor.
  void redraw_tail() {
    out_text(std::string_view(text).substr(cursor));
    out(1, kFill);
    // The extra 1 covers the fill character. Deleting 'b' from "abcd" leaves "acd" with the cursor
    // at 1: "cd_" is printed, then three backspaces.
    out(text.size() - cursor + 1, '\b');
  }

  void backspace() {
    if (cursor == 0) return;
    if (at_end()) {
      erase_place();
      text.pop_back();
      --cursor;
      return;
    }
    // The cursor drops first, so the character before it is the one erased; the screen then steps
    // back once to match before the tail is redrawn.
    text.erase(--cursor, 1);
    out(1, '\b');
    redraw_tail();
  }

  void clear_field() {
    if (text.empty()) return;
    // Printing fill over the tail also brings the screen cursor to the end of the text, from where
    // the loop can erase backwards over its full length.
    out(text.size() - cursor, kFill);
    for (size_t i = 0; i < text.size(); ++i) erase_place();
    text.clear();
    cursor = 0;
  }

  void left() {
    if (cursor == 0) return;
    out(1, '\b');
    --cursor;
  }
  void right() {
    if (at_end()) return;
    // Printing the character again is what moves the screen cursor right.
    out_text(std::string_view(text).substr(cursor++, 1));
  }

  void home() {
    out(cursor, '\b');
    cursor = 0;
  }
  void end() {
    out_text(std::string_view(text).substr(cursor));
    cursor = text.size();
  }

  void del() {
    if (at_end()) return;
    text.erase(cursor, 1);
    redraw_tail();
  }

  void delete_to_end() {
    size_t rest = text.size() - cursor;
    out(rest, kFill);
    out(rest, '\b');
    text.resize(cursor);
  }

  void delete_to_start() {
    if (cursor == 0) return;
    if (at_end()) {
      for (size_t i = 0; i < text.size(); ++i) erase_place();
      text.clear();
      cursor = 0;
      return;
    }
    while (cursor > 0) backspace();
  }

  // strchr also matches the closing NUL of its list, so '\0' is ruled out first.
  static bool white(char c) { return c != '\0' && std::strchr(" \t\n\v\f\r", c) != nullptr; }
  bool white_under_cursor() const { return !at_end() && white(text[cursor]); }

  // Stops on the white space after a word, or at the end: in "ab cd ef" the cursor goes from 0 to
  // 2, then to 5, then to 8.
  void word_right() {
    if (at_end()) return;
    right();
    while (!at_end() && white_under_cursor()) right();
    right();
    while (!at_end() && !white_under_cursor()) right();
  }

  // Stops on the white space before a word, or at 0: in "ab cd ef" the cursor goes from 8 to 5,
  // then to 2, then to 0.
  void word_left() {
    if (cursor == 0) return;
    left();
    while (cursor > 0 && white_under_cursor()) left();
    left();
    while (cursor > 0 && !white_under_cursor()) left();
  }

  void type(char c) {
    if (cursor == width) return;
    if (!insert || at_end()) {
      if (at_end()) {
        text.push_back(c);
      } else {
        text[cursor] = c;
      }
      out_text(std::string_view(&c, 1));
      ++cursor;
      return;
    }
    // A full field refuses insertion, but overwriting above still works because it does not
    // lengthen the text.
    if (text.size() == width) return;
    text.insert(cursor, 1, c);
    out_text(std::string_view(text).substr(cursor));
    ++cursor;
    // Typing 'b' into "ac" at 1 prints "bc" and leaves the cursor at 2, so one backspace returns
    // the screen to it.
    out(text.size() - cursor, '\b');
  }

  void extended(int scan_code) {
    namespace scan = platform::scan;
    switch (scan_code) {
      case scan::kLeft:
        return left();
      case scan::kRight:
        return right();
      case scan::kHome:
        return home();
      case scan::kEnd:
        return end();
      case scan::kInsert:
        insert = !insert;
        return;
      case scan::kDelete:
        return del();
      case scan::kCtrlEnd:
        return delete_to_end();
      case scan::kCtrlHome:
        return delete_to_start();
      case scan::kCtrlRight:
        return word_right();
      case scan::kCtrlLeft:
        return word_left();
      default:
        return;
    }
  }
};

}  // namespace

std::string edit_line(platform::Console& console, int width) {
  // A width below 1 becomes 1, which also keeps a negative number from turning into a huge size_t.
  Field f{console, static_cast<size_t>(width < 1 ? 1 : width), {}};
  f.out(f.width, kFill);
  f.out(f.width, '\b');
  for (;;) {
    int key = console.read_key(false);
    if (key == platform::kNoMoreKeys || key == platform::kKeyEnter) return f.text;
    // A zero announces an extended key, whose scan code is the next value read; without this
    // second read the code would be typed as text.
    if (key == 0) {
      int scan_code = console.read_key(false);
      if (scan_code == platform::kNoMoreKeys) return f.text;
      f.extended(scan_code);
    } else if (key == platform::kKeyBackspace) {
      f.backspace();
    } else if (key == platform::kKeyEsc) {
      f.clear_field();
    } else {
      f.type(static_cast<char>(key));
    }
  }
}

}  // namespace cfgutil
