// The console on Windows, through the Win32 console API.
#pragma once

#include <deque>
#include <memory>
#include <string_view>

#include "platform/console/console.h"

namespace platform {

// Owns the console mode while an instance lives: keys one at a time, no
// echo, Ctrl+C a key (3) as on a raw terminal. Keys come from key events,
// which carry the PC scan code and the state of Shift, Ctrl and Alt; the
// extended keys are handed out as 0 and their scan code (Shift+F2 is 85).
// The text goes to the window the console shows, in its colours; the mode
// and colours are put back when the instance goes and at exit().
//
// Only one instance may exist at a time.
class Win32Console : public Console {
 public:
  // Takes over the console on standard input and output. Returns null when
  // either is not a console (nothing is changed then).
  static std::unique_ptr<Win32Console> open();
  ~Win32Console() override;

  void clear_screen() override;
  void write(std::string_view text) override;
  int read_key(bool echo) override;
  void pause_ms(int ms) override;

 private:
  Win32Console(void* input, void* output) : input_(input), output_(output) {}
  void put(unsigned char c);
  void flush();
  void scroll_up();

  void* input_;
  void* output_;
  std::string pending_text_;  // printable bytes not yet written at the cursor
  std::deque<int> pending_;   // scan code still to hand out after a 0
};

}  // namespace platform
