// The console on Windows, through the Win32 console API.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"

namespace platform {

// Owns the console mode while an instance lives: keys one at a time, no
// echo, Ctrl+C a key (3) as on a raw terminal. Keys come from key events,
// which carry the PC scan code and the state of Shift, Ctrl and Alt; the
// extended keys are handed out as 0 and their scan code (Shift+F2 is 85).
// The text goes to the window the console shows, in its colours; the mode
// and colours are put back when the instance goes and at exit().
//
// A program that shows a terminal's screen on the console (the door's local
// play) opens it with open_for_terminal() instead, and draws with the calls
// below Console's: UTF-16 text, the PC attribute, the cursor, erases; its
// keys come with wait_keys().
//
// Only one instance may exist at a time.
class Win32Console : public Console {
 public:
  // Takes over the console on standard input and output and clears the
  // window. Returns null when either is not a console, or the console is
  // taken already (nothing is changed then).
  static std::unique_ptr<Win32Console> open();
  // The same for a terminal's screen: the window is left as it stands, and
  // Ctrl+C and Ctrl+Break stay console control events for the program's own
  // handler (a terminal's caller cannot send them as keys).
  static std::unique_ptr<Win32Console> open_for_terminal();
  // Puts the console's modes and colours back as open() found them; does
  // nothing when no instance has it. For every way out of the program.
  static void restore();
  ~Win32Console() override;

  void clear_screen() override;
  void write(std::string_view text) override;
  int read_key(bool echo) override;
  void pause_ms(int ms) override;

  // UTF-16 text at the cursor, control codes as write() takes them. It is
  // gathered with its colours and goes out in one write at flush(), or
  // when the cursor moves or is asked for, an erase, or a wait for keys.
  void write_text(std::wstring_view text);
  void flush();
  // The PC text attribute of what is written and erased from now on, and
  // the attribute now.
  void set_attribute(int attribute);
  int attribute() const { return attribute_; }
  // The window, rows and columns from 0.
  int rows() const;
  int columns() const;
  int cursor_row();
  int cursor_column();
  void move_cursor(int row, int column);
  // Blanks columns from..to-1 of `row` in the current attribute.
  void erase(int row, int from, int to);

  // A key pressed: its character (UTF-16), or 0 and the PC scan code of an
  // extended key (as read_key gives it).
  struct KeyPress {
    wchar_t ch = 0;
    int scan = 0;
  };
  enum class KeyWait { keys, timeout, woken, gone };
  // Waits up to `timeout_ms` (-1: no limit) for input, or for `wake` (an
  // event handle, or null) to be set, then takes the key presses waiting
  // (a held key as often as it repeated) into `keys`. `keys` may stay empty
  // when the input was no key (a mouse or focus event). gone: the console
  // is gone.
  KeyWait wait_keys(int timeout_ms, void* wake, std::vector<KeyPress>& keys);

 private:
  Win32Console(void* input, void* output, int attribute)
      : input_(input), output_(output), attribute_(attribute) {}
  static std::unique_ptr<Win32Console> take(bool terminal);
  void put(wchar_t c);
  void scroll_up();

  struct Cell {
    wchar_t ch;
    int attribute;
  };
  void* input_;
  void* output_;
  int attribute_;  // the PC attribute text is written and erased in
  bool own_control_handler_ = false;
  std::vector<Cell> pending_text_;  // printable characters not yet written at the cursor
  std::deque<int> pending_;         // scan code still to hand out after a 0
};

}  // namespace platform
