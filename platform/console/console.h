// The utility's console: a text screen written at the cursor and a keyboard
// read one code at a time, as the PC console of the game's DOS days gave it.
#pragma once

#include <string_view>

namespace platform {

// PC scan codes of the extended keys. An extended key reaches the program as
// two codes: 0, then its scan code.
namespace scan {
constexpr int kF1 = 59;  // F1..F10 are 59..68
constexpr int kHome = 71;
constexpr int kUp = 72;
constexpr int kPageUp = 73;
constexpr int kLeft = 75;
constexpr int kRight = 77;
constexpr int kEnd = 79;
constexpr int kDown = 80;
constexpr int kPageDown = 81;
constexpr int kInsert = 82;
constexpr int kDelete = 83;
constexpr int kCtrlLeft = 115;
constexpr int kCtrlRight = 116;
constexpr int kCtrlEnd = 117;
constexpr int kCtrlHome = 119;
constexpr int kF11 = 133;  // F11 and F12 are 133 and 134
// With Shift, Ctrl or Alt held (Alt before Ctrl before Shift when several
// are): F1..F10 from these, F11 and F12 from the second ones.
constexpr int kShiftF1 = 84;
constexpr int kCtrlF1 = 94;
constexpr int kAltF1 = 104;
constexpr int kShiftF11 = 135;
constexpr int kCtrlF11 = 137;
constexpr int kAltF11 = 139;
constexpr int kCtrlPageDown = 118;
constexpr int kAlt1 = 120;  // Alt+1..Alt+9 are 120..128, Alt+0 129
constexpr int kCtrlPageUp = 132;
constexpr int kCtrlUp = 141;
constexpr int kCtrlDown = 145;
constexpr int kCtrlInsert = 146;
constexpr int kCtrlDelete = 147;
constexpr int kShiftTab = 15;
constexpr int kNul = 3;  // Ctrl+@ or Ctrl+Space, the byte 0
}  // namespace scan

// Ordinary key codes that the console normalises.
constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;
constexpr int kKeyEsc = 27;
// read_key's answer once no key can come any more (the input is gone).
constexpr int kNoMoreKeys = -1;

class Console {
 public:
  virtual ~Console() = default;

  // Blanks the whole screen and puts the cursor at the top left.
  virtual void clear_screen() = 0;

  // Writes text at the cursor in the console's current colours. Control
  // codes: CR goes to column 0, LF one row down (same column, scrolling at
  // the bottom), BS one column left (never past column 0), Tab to the next
  // multiple of 8. Other codes below 32 and 127 show nothing. A line end on
  // this console is CR LF.
  virtual void write(std::string_view text) = 0;

  // Waits for one key and returns its code, 1..255, or 0 followed (on the
  // next call) by the PC scan code of an extended key. Backspace comes as 8,
  // Enter as 13. With `echo` an ordinary key is also written at the cursor
  // (the 0 and the scan code of an extended key are not). Returns
  // kNoMoreKeys when the input has ended for good.
  // MAY END THE PROCESS: a signal that ends the program (on Linux SIGHUP,
  // SIGINT, SIGQUIT, SIGTERM, or the terminal hung up) seen while it waits
  // gives the terminal back and ends the process as the signal would; on
  // Windows, Ctrl+Break, a closed console or a log-off end it at any moment,
  // the console given back first.
  virtual int read_key(bool echo) = 0;

  // Waits `ms` milliseconds; cannot be cut short. Keys typed meanwhile stay
  // queued for the next read_key. MAY END THE PROCESS as read_key does.
  virtual void pause_ms(int ms) = 0;
};

}  // namespace platform
