// Local play in the sysop's console: the console stands in for the caller's
// terminal. What the kit sends (code page 437 text, the ANSI codes of its
// encoder and of the game) becomes the calls a text console takes, and the
// console's keys become the bytes a terminal sends. Pure code: the Windows
// console line drives the Win32 console through it, and tests drive a grid.
#pragma once

#include <string>
#include <string_view>

// A text console's screen, as the window shows it: rows and columns from 0.
class ConsoleScreen {
 public:
  virtual ~ConsoleScreen() = default;
  // Text at the cursor in the current attribute, wrapping at the right edge
  // and scrolling at the bottom. CR goes to column 0, LF one row down (same
  // column), BS one column left, Tab to the next multiple of 8; other codes
  // below 32 show nothing.
  virtual void write(std::u16string_view text) = 0;
  // The PC text attribute of what is written or erased from now on.
  virtual void set_attribute(int attribute) = 0;
  virtual int rows() const = 0;
  virtual int columns() const = 0;
  virtual int cursor_row() = 0;
  virtual int cursor_column() = 0;
  // Inside the screen (the caller clamps).
  virtual void move_cursor(int row, int column) = 0;
  // Blanks columns from..to-1 of `row` in the current attribute.
  virtual void erase(int row, int from, int to) = 0;
};

// Reads the bytes the kit sends to the caller and shows them on a console:
// code page 437 text, the ANSI colour codes (every SGR parameter the screen
// model of a caller's terminal takes), cursor position and moves (H, f, A,
// B, C, D, s, u) and erases (J, K). Other codes are passed over; a code cut
// at the end of one feed is completed by the next.
class AnsiConsole {
 public:
  // `attribute`: the console's own attribute as found.
  AnsiConsole(ConsoleScreen& screen, int attribute) : screen_(screen), attribute_(attribute) {}

  void feed(std::string_view bytes);
  int attribute() const { return attribute_; }

 private:
  void csi(std::string_view params, char final_byte);

  ConsoleScreen& screen_;
  int attribute_;
  int saved_row_ = 0, saved_column_ = 0;
  std::string pending_;  // a code cut at the end of the last feed
};

// The bytes a terminal sends for a key pressed on the console: a character
// (`ch`, UTF-16) in code page 437, nothing for one that code page lacks; an
// extended key (`ch` 0, `scan` its PC scan code, as platform::Win32Console
// gives it) as the ANSI sequence of a cursor key, Home, End or Delete, with
// or without Ctrl; nothing for the other keys.
std::string console_key_bytes(char16_t ch, int scan);
