// The console on a Linux terminal, through ncurses.
#pragma once

#include <deque>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "platform/console/console.h"

namespace platform {

// Owns the terminal mode: while an instance lives the terminal is in raw,
// no-echo mode with the keypad translated. The terminal is restored when the
// instance goes, at exit(), and on SIGHUP, SIGINT, SIGQUIT and SIGTERM (the
// handlers only set a flag; the console notices it within 50 ms while it
// waits for a key or pauses, restores the terminal and re-raises the signal
// with its default action).
//
// Every PC extended key comes as 0 and its scan code: the function keys and
// the cursor block, with Shift, Ctrl or Alt (from the terminal's description
// where it names them, from xterm's and rxvt's forms otherwise), Alt with a
// letter, digit or punctuation key (sent as Esc and the key), and Ctrl+@ or
// Ctrl+Space (the byte 0) as 0 and 3. Escape sequences that none of these
// know are dropped whole; Esc alone gives 27. A resize of the terminal
// draws the whole screen again.
//
// Only one instance may exist at a time.
class CursesConsole : public Console {
 public:
  // Takes over the terminal on standard input and output. Returns null when
  // there is no usable terminal (nothing is changed then).
  static std::unique_ptr<CursesConsole> open();
  ~CursesConsole() override;

  void clear_screen() override;
  void write(std::string_view text) override;
  int read_key(bool echo) override;
  void pause_ms(int ms) override;

 private:
  CursesConsole() = default;
  void map_keys();
  void map_sequence(const char* sequence, int scan_code);
  // One key code from the terminal, or -1 after a wait of up to `wait_ms`.
  int next_code(int wait_ms);
  void drop_unknown_sequence();
  // Hands out 0 now and `scan_code` at the next read_key.
  int extended(int scan_code);
  int after_escape();
  void act_on_signal();
  void put(unsigned char c);

  std::unordered_map<int, int> scan_of_;  // ncurses key code -> PC scan code
  int next_private_code_ = 0;
  std::deque<int> pending_;  // scan code still to hand out after a 0
};

}  // namespace platform
