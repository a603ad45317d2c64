#include "platform/console/win32_console.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "platform/clock.h"

namespace platform {

namespace {

// The console as the program found it, for every way out.
struct Saved {
  bool taken = false;
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  WORD attribute = 0x07;
};
Saved g_saved;

void restore_console() {
  if (!g_saved.taken) return;
  g_saved.taken = false;
  SetConsoleMode(g_saved.input, g_saved.input_mode);
  SetConsoleMode(g_saved.output, g_saved.output_mode);
  SetConsoleTextAttribute(g_saved.output, g_saved.attribute);
}

// Ctrl+Break, a closed console, log-off: the console goes back first, then
// Windows ends the program as it would have.
BOOL WINAPI on_control(DWORD) {
  restore_console();
  return FALSE;
}

// The window the console shows: the screen of the PC console.
SMALL_RECT window_of(HANDLE out) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out, &info)) return {0, 0, 79, 24};
  return info.srWindow;
}

COORD cursor_of(HANDLE out) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out, &info)) return {0, 0};
  return info.dwCursorPosition;
}

WORD attribute_of(HANDLE out) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  return GetConsoleScreenBufferInfo(out, &info) ? info.wAttributes : 0x07;
}

// The PC scan code of an extended key, as the BIOS gave it with Shift, Ctrl
// or Alt held; 0 for keys that are no extended key.
int extended_scan(WORD vk, DWORD state) {
  const bool shift = state & SHIFT_PRESSED;
  const bool ctrl = state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
  const bool alt = state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
  if (vk >= VK_F1 && vk <= VK_F10) {
    const int f = vk - VK_F1;
    if (alt) return 104 + f;
    if (ctrl) return 94 + f;
    if (shift) return 84 + f;
    return scan::kF1 + f;
  }
  if (vk == VK_F11 || vk == VK_F12) {
    const int f = vk - VK_F11;
    if (alt) return 139 + f;
    if (ctrl) return 137 + f;
    if (shift) return 135 + f;
    return scan::kF11 + f;
  }
  struct Key {
    WORD vk;
    int plain;
    int with_ctrl;
  };
  static constexpr Key kKeys[] = {
      {VK_HOME, scan::kHome, scan::kCtrlHome},
      {VK_UP, scan::kUp, 141},
      {VK_PRIOR, scan::kPageUp, 132},
      {VK_LEFT, scan::kLeft, scan::kCtrlLeft},
      {VK_RIGHT, scan::kRight, scan::kCtrlRight},
      {VK_END, scan::kEnd, scan::kCtrlEnd},
      {VK_DOWN, scan::kDown, 145},
      {VK_NEXT, scan::kPageDown, 118},
      {VK_INSERT, scan::kInsert, 146},
      {VK_DELETE, scan::kDelete, 147},
  };
  for (const Key& k : kKeys) {
    if (k.vk == vk) return ctrl ? k.with_ctrl : k.plain;
  }
  return 0;
}

}  // namespace

std::unique_ptr<Win32Console> Win32Console::open() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD in_mode = 0, out_mode = 0;
  if (g_saved.taken || !GetConsoleMode(in, &in_mode) || !GetConsoleMode(out, &out_mode)) {
    return nullptr;
  }
  g_saved = {true, in, out, in_mode, out_mode, attribute_of(out)};
  static bool registered = false;
  if (!registered) registered = std::atexit(restore_console) == 0;
  SetConsoleCtrlHandler(on_control, TRUE);
  SetConsoleMode(in, 0);                         // raw keys: no line editing, no echo, Ctrl+C a key
  SetConsoleMode(out, ENABLE_PROCESSED_OUTPUT);  // no wrap: the program places its text
  std::unique_ptr<Win32Console> console(new Win32Console(in, out));
  console->clear_screen();
  return console;
}

Win32Console::~Win32Console() {
  flush();
  restore_console();
  SetConsoleCtrlHandler(on_control, FALSE);
}

void Win32Console::clear_screen() {
  flush();
  HANDLE out = static_cast<HANDLE>(output_);
  const SMALL_RECT w = window_of(out);
  const DWORD width = static_cast<DWORD>(w.Right - w.Left + 1);
  DWORD done = 0;
  for (SHORT row = w.Top; row <= w.Bottom; ++row) {
    FillConsoleOutputCharacterW(out, L' ', width, {w.Left, row}, &done);
    FillConsoleOutputAttribute(out, attribute_of(out), width, {w.Left, row}, &done);
  }
  SetConsoleCursorPosition(out, {w.Left, w.Top});
}

void Win32Console::flush() {
  if (pending_text_.empty()) return;
  HANDLE out = static_cast<HANDLE>(output_);
  const SMALL_RECT w = window_of(out);
  // Text that reaches the right edge goes on at the start of the next row,
  // and the screen scrolls at the bottom, as on the PC console.
  size_t at = 0;
  while (at < pending_text_.size()) {
    COORD c = cursor_of(out);
    const size_t room = static_cast<size_t>(w.Right - c.X + 1);
    const size_t n = std::min(room, pending_text_.size() - at);
    std::wstring wide(pending_text_.begin() + static_cast<std::ptrdiff_t>(at),
                      pending_text_.begin() + static_cast<std::ptrdiff_t>(at + n));
    DWORD written = 0;
    WriteConsoleOutputCharacterW(out, wide.data(), static_cast<DWORD>(n), c, &written);
    FillConsoleOutputAttribute(out, attribute_of(out), static_cast<DWORD>(n), c, &written);
    at += n;
    if (n == room) {
      if (c.Y >= w.Bottom) {
        scroll_up();
        SetConsoleCursorPosition(out, {w.Left, w.Bottom});
      } else {
        SetConsoleCursorPosition(out, {w.Left, static_cast<SHORT>(c.Y + 1)});
      }
    } else {
      SetConsoleCursorPosition(out, {static_cast<SHORT>(c.X + n), c.Y});
    }
  }
  pending_text_.clear();
}

void Win32Console::scroll_up() {
  HANDLE out = static_cast<HANDLE>(output_);
  const SMALL_RECT w = window_of(out);
  SMALL_RECT from = {w.Left, static_cast<SHORT>(w.Top + 1), w.Right, w.Bottom};
  CHAR_INFO blank;
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = attribute_of(out);
  ScrollConsoleScreenBufferW(out, &from, &w, {w.Left, w.Top}, &blank);
}

void Win32Console::put(unsigned char c) {
  HANDLE out = static_cast<HANDLE>(output_);
  if (c >= 32 && c != 127) {
    // One cell for every byte keeps a field's columns right; bytes above
    // 127 show as '?', as on the Linux console.
    pending_text_.push_back(c < 128 ? static_cast<char>(c) : '?');
    return;
  }
  flush();
  const SMALL_RECT w = window_of(out);
  COORD at = cursor_of(out);
  switch (c) {
    case '\r':
      at.X = w.Left;
      break;
    case '\n':
      if (at.Y >= w.Bottom) {
        scroll_up();
      } else {
        ++at.Y;
      }
      break;
    case '\b':
      if (at.X > w.Left) --at.X;
      break;
    case '\t':
      pending_text_.append(static_cast<size_t>(8 - (at.X - w.Left) % 8), ' ');
      flush();
      return;
    case '\a':
      MessageBeep(MB_OK);
      return;
    default:
      return;
  }
  SetConsoleCursorPosition(out, at);
}

void Win32Console::write(std::string_view text) {
  for (char c : text) put(static_cast<unsigned char>(c));
  flush();
}

int Win32Console::read_key(bool echo) {
  if (!pending_.empty()) {
    int scan_code = pending_.front();
    pending_.pop_front();
    return scan_code;
  }
  flush();
  HANDLE in = static_cast<HANDLE>(input_);
  for (;;) {
    INPUT_RECORD record;
    DWORD count = 0;
    if (!ReadConsoleInputW(in, &record, 1, &count)) return kNoMoreKeys;
    if (count == 0 || record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    if (!key.bKeyDown) continue;
    const DWORD state = key.dwControlKeyState;
    const wchar_t ch = key.uChar.UnicodeChar;
    if (ch == 0 || (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED))) {
      int scan_code = extended_scan(key.wVirtualKeyCode, state);
      if (scan_code == 0) continue;  // Shift alone, Alt+letter and the like
      pending_.push_back(scan_code);
      return 0;
    }
    if (ch > 255) continue;  // no single byte on this console
    int code = ch == 127 ? kKeyBackspace : ch == '\n' ? kKeyEnter : static_cast<int>(ch);
    if (echo) {
      const char typed = static_cast<char>(code);
      write(std::string_view(&typed, 1));
    }
    return code;
  }
}

void Win32Console::pause_ms(int ms) {
  flush();
  if (ms > 0) clock().sleep_ms(ms);
}

}  // namespace platform
