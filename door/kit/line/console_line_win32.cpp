// The sysop's console as the caller's line on Windows, for local play.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "door/kit/encode.h"
#include "door/kit/line/line_win32.h"
#include "door/kit/line/system.h"
#include "platform/clock.h"

namespace kitsys {
namespace {

// The console's state before the door changed it, for every way out.
struct SavedConsole {
  bool saved = false;
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  DWORD input_mode = 0;
  WORD attribute = 0x07;
};
SavedConsole saved_console;

void restore_at_exit() { restore_terminal(); }

// The PC's colour order (blue is bit 0) from the ANSI order (red is 1).
constexpr WORD kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The sysop's console for local play. The kit sends code page 437 text with
// ANSI colour codes; this line shows the text as UTF-16 through
// WriteConsoleW (box characters come out right whatever the console's code
// page) and turns the colour codes into the PC attribute byte, which the
// console takes as it is. Keys come from key events: characters as typed
// (in code page 437), cursor keys as the ANSI sequences a terminal sends.
class ConsoleLine : public DoorLine {
 public:
  ConsoleLine(HANDLE in, HANDLE out) : in_(in), out_(out) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(out_, &info)) attribute_ = info.wAttributes;
    if (!saved_console.saved) {
      DWORD mode = 0;
      GetConsoleMode(in_, &mode);
      saved_console = {true, in_, out_, mode, attribute_};
      static bool registered = false;
      if (!registered) registered = std::atexit(restore_at_exit) == 0;
      // Keys one by one, no echo; Ctrl+C stays a control event (a lost
      // carrier), not a key.
      SetConsoleMode(in_, ENABLE_PROCESSED_INPUT);
    }
  }
  ~ConsoleLine() override { restore_terminal(); }

  bool send(const char* data, size_t size) override {
    for (size_t i = 0; i < size; ++i) put(static_cast<unsigned char>(data[i]));
    flush_text();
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
      DWORD wait = INFINITE;
      if (timeout_ms >= 0) {
        const int64_t left = deadline - platform::clock().monotonic_ms();
        if (left <= 0 && timeout_ms > 0) return 0;
        wait = left > 0 ? static_cast<DWORD>(left) : 0;
      }
      HANDLE waits[2] = {in_, hangup_event};
      DWORD r = WaitForMultipleObjects(hangup_event ? 2 : 1, waits, FALSE, wait);
      if (r == WAIT_TIMEOUT) return 0;
      if (r != WAIT_OBJECT_0) return -1;  // the hang-up event, or a console gone
      if (!read_events()) return -1;
      if (timeout_ms == 0 && typed_.empty()) return 0;
    }
  }
  bool buffered() const override { return true; }

 private:
  // Takes the waiting input events; false when the console is gone.
  bool read_events() {
    INPUT_RECORD records[64];
    DWORD count = 0;
    if (!ReadConsoleInputW(in_, records, 64, &count)) return false;
    for (DWORD i = 0; i < count; ++i) {
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      if (!key.bKeyDown) continue;
      std::string bytes = key_bytes(key);
      for (WORD r = 0; r < (key.wRepeatCount ? key.wRepeatCount : 1); ++r) typed_ += bytes;
    }
    return true;
  }

  static std::string key_bytes(const KEY_EVENT_RECORD& key) {
    if (wchar_t c = key.uChar.UnicodeChar) {
      int byte = cp437_from_code_point(static_cast<char32_t>(c));
      return byte < 0 ? std::string() : std::string(1, static_cast<char>(byte));
    }
    switch (key.wVirtualKeyCode) {
      case VK_UP:
        return "\x1b[A";
      case VK_DOWN:
        return "\x1b[B";
      case VK_RIGHT:
        return "\x1b[C";
      case VK_LEFT:
        return "\x1b[D";
      case VK_HOME:
        return "\x1b[H";
      case VK_END:
        return "\x1b[F";
      case VK_DELETE:
        return "\x1b[3~";
      default:
        return "";  // Shift, Ctrl and the like, or a key without a meaning here
    }
  }

  void put(unsigned char c) {
    switch (state_) {
      case State::text:
        if (c == 0x1b) {
          flush_text();
          state_ = State::escape;
        } else {
          text_.push_back(c < 0x80 ? static_cast<wchar_t>(c)
                                   : static_cast<wchar_t>(cp437_code_point(c)));
        }
        return;
      case State::escape:
        params_.clear();
        state_ = c == '[' ? State::csi : State::text;
        return;
      case State::csi:
        if ((c >= '0' && c <= '9') || c == ';' || c == '?' || c == '!') {
          params_.push_back(static_cast<char>(c));
        } else {
          if (c >= 0x40 && c <= 0x7e) act(static_cast<char>(c));
          state_ = State::text;
        }
        return;
    }
  }

  std::vector<int> numbers() const {
    std::vector<int> out(1, 0);
    for (char c : params_) {
      if (c == ';') {
        out.push_back(0);
      } else if (c >= '0' && c <= '9') {
        out.back() = out.back() * 10 + (c - '0');
      }
    }
    return out;
  }

  void act(char final) {
    std::vector<int> n = numbers();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (final == 'm') {
      for (int p : n) sgr(p);
      SetConsoleTextAttribute(out_, attribute_);
    } else if (final == 'K' && GetConsoleScreenBufferInfo(out_, &info)) {
      const DWORD width = static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X);
      fill(info.dwCursorPosition, width);
    } else if (final == 'J' && n[0] == 2 && GetConsoleScreenBufferInfo(out_, &info)) {
      fill({0, 0}, static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y));
      SetConsoleCursorPosition(out_, {0, info.srWindow.Top});
    } else if ((final == 'H' || final == 'f') && GetConsoleScreenBufferInfo(out_, &info)) {
      const int row = n[0] > 0 ? n[0] - 1 : 0;
      const int column = n.size() > 1 && n[1] > 0 ? n[1] - 1 : 0;
      SetConsoleCursorPosition(
          out_, {static_cast<SHORT>(column), static_cast<SHORT>(info.srWindow.Top + row)});
    }
  }

  void sgr(int p) {
    if (p == 0) {
      attribute_ = 0x07;
    } else if (p == 1) {
      attribute_ |= 0x08;
    } else if (p == 5) {
      attribute_ |= 0x80;
    } else if (p >= 30 && p <= 37) {
      attribute_ = static_cast<WORD>((attribute_ & 0xF8) | kPcColour[p - 30]);
    } else if (p >= 40 && p <= 47) {
      attribute_ = static_cast<WORD>((attribute_ & 0x8F) | (kPcColour[p - 40] << 4));
    }
  }

  void fill(COORD from, DWORD cells) {
    DWORD done = 0;
    FillConsoleOutputCharacterW(out_, L' ', cells, from, &done);
    FillConsoleOutputAttribute(out_, attribute_, cells, from, &done);
  }

  void flush_text() {
    if (text_.empty()) return;
    DWORD written = 0;
    WriteConsoleW(out_, text_.data(), static_cast<DWORD>(text_.size()), &written, nullptr);
    text_.clear();
  }

  enum class State { text, escape, csi };
  HANDLE in_;
  HANDLE out_;
  WORD attribute_ = 0x07;
  State state_ = State::text;
  std::string params_;
  std::wstring text_;
  std::string typed_;
};

}  // namespace

std::unique_ptr<DoorLine> make_console_line(HANDLE in, HANDLE out) {
  return std::make_unique<ConsoleLine>(in, out);
}

void restore_terminal() {
  if (!saved_console.saved) return;
  SetConsoleMode(saved_console.input, saved_console.input_mode);
  SetConsoleTextAttribute(saved_console.output, saved_console.attribute);
  saved_console.saved = false;
}

}  // namespace kitsys
