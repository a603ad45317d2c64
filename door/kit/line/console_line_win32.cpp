// The sysop's console as the caller's line on Windows, for local play.
#include <windows.h>

#include <string>
#include <vector>

#include "door/kit/line/ansi_console.h"
#include "door/kit/line/line_win32.h"
#include "door/kit/line/system.h"
#include "platform/clock.h"
#include "platform/console/win32_console.h"

namespace kitsys {
namespace {

// The sysop's console for local play, standing in for the caller's
// terminal. platform::Win32Console owns the console: its modes and colours,
// and putting them back at every way out. The kit sends code page 437 text
// with ANSI codes; AnsiConsole reads them as a caller's terminal would and
// draws the text in UTF-16 (box characters come out right whatever the
// console's code page) in the PC attribute, which the console takes as it
// is. Keys come as a terminal sends them: characters in code page 437,
// cursor keys as ANSI sequences. Ctrl+C stays a console control event (a
// lost carrier), not a key.
class ConsoleLine : public DoorLine, private ConsoleScreen {
 public:
  explicit ConsoleLine(std::unique_ptr<platform::Win32Console> console)
      : console_(std::move(console)), ansi_(*this, console_->attribute() & 0xFF) {}

  bool send(const char* data, size_t size) override {
    ansi_.feed(std::string_view(data, size));
    console_->flush();
    return true;
  }

  int receive(char* buffer, size_t size, int timeout_ms) override {
    const int64_t deadline = platform::clock().monotonic_ms() + timeout_ms;
    for (;;) {
      if (hangup_seen) return -1;
      if (!typed_.empty()) {
        size_t n = typed_.size() < size ? typed_.size() : size;
        typed_.copy(buffer, n);
        typed_.erase(0, n);
        return static_cast<int>(n);
      }
      int wait = -1;
      if (timeout_ms >= 0) {
        const int64_t left = deadline - platform::clock().monotonic_ms();
        if (left <= 0 && timeout_ms > 0) return 0;
        wait = left > 0 ? static_cast<int>(left) : 0;
      }
      std::vector<platform::Win32Console::KeyPress> keys;
      switch (console_->wait_keys(wait, hangup_event, keys)) {
        case platform::Win32Console::KeyWait::timeout:
          return 0;
        case platform::Win32Console::KeyWait::woken:  // the hang-up event
        case platform::Win32Console::KeyWait::gone:
          return -1;
        case platform::Win32Console::KeyWait::keys:
          break;
      }
      for (const auto& key : keys) typed_ += console_key_bytes(key.ch, key.scan);
      if (timeout_ms == 0 && typed_.empty()) return 0;
    }
  }
  bool buffered() const override { return true; }

 private:
  // ConsoleScreen, for AnsiConsole: the console's window.
  void write(std::u16string_view text) override {
    console_->write_text(std::wstring(text.begin(), text.end()));
  }
  void set_attribute(int attribute) override { console_->set_attribute(attribute); }
  int rows() const override { return console_->rows(); }
  int columns() const override { return console_->columns(); }
  int cursor_row() override { return console_->cursor_row(); }
  int cursor_column() override { return console_->cursor_column(); }
  void move_cursor(int row, int column) override { console_->move_cursor(row, column); }
  void erase(int row, int from, int to) override { console_->erase(row, from, to); }

  std::unique_ptr<platform::Win32Console> console_;
  AnsiConsole ansi_;
  std::string typed_;
};

}  // namespace

// The console is one program's at a time; should another part of this one
// hold it already, the line reads and writes its handles as it would pipes.
std::unique_ptr<DoorLine> make_console_line(HANDLE in, HANDLE out) {
  std::unique_ptr<platform::Win32Console> console = platform::Win32Console::open_for_terminal();
  if (!console) return make_pipe_line(in, out, false);
  return std::make_unique<ConsoleLine>(std::move(console));
}

void restore_terminal() { platform::Win32Console::restore(); }

}  // namespace kitsys
