/*
 * Draws text and reads keys through the Win32 console API, counting rows and columns from the
 * visible window rather than the screen buffer. Printable characters collect in pending_text_ with
 * their colours until flush() draws them; code that reads or moves the cursor flushes first,
 * because the real cursor lags behind until then. Keys come one code at a time from read_key or in
 * batches from wait_keys. The original modes and colour sit in one process-wide record, so one
 * instance at a time can hold the console, and the destructor, exit and the control handler
 * restore from the same place.
 */
#include "platform/console/win32_console.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/clock.h"

namespace platform {

namespace {

// The console as the program found it, for every way out.
struct Saved {
  // True while the console is held; it blocks a second take and makes a repeated restore do
  // nothing.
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
  // Cleared first, so that of the several paths that may call this, the destructor after restore()
  // for one, only the first changes the console.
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
  // Window edges are inclusive, so this fallback means 80 columns by 25 rows. The same rule is
  // behind each Right - Left + 1 below.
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
  // Alt is tested before Ctrl and Ctrl before Shift, which settles combinations. Codes run
  // consecutively within a group: Ctrl+F3 gives 94 + 2 = 96, Alt+F10 gives 104 + 9 = 113.
  if (vk >= VK_F1 && vk <= VK_F10) {
    const int f = vk - VK_F1;
    if (alt) return 104 + f;
    if (ctrl) return 94 + f;
    if (shift) return 84 + f;
    return scan::kF1 + f;
  }
  // F11 and F12 do not continue the runs above and need their own bases: Shift+F12 gives 135 + 1 =
  // 136.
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
    // Only Ctrl changes these keys; with Shift or Alt alone they give the plain code.
    if (k.vk == vk) return ctrl ? k.with_ctrl : k.plain;
  }
  return 0;
}

}  // namespace

std::unique_ptr<Win32Console> Win32Console::open() { return take(false); }

std::unique_ptr<Win32Console> Win32Console::open_for_terminal() { return take(true); }

std::unique_ptr<Win32Console> Win32Console::take(bool terminal) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD in_mode = 0, out_mode = 0;
  // GetConsoleMode fails on a handle redirected to a file or pipe, so this also refuses when
  // either end is not a console, before anything has been changed.
  if (g_saved.taken || !GetConsoleMode(in, &in_mode) || !GetConsoleMode(out, &out_mode)) {
    return nullptr;
  }
  g_saved = {true, in, out, in_mode, out_mode, attribute_of(out)};
  static bool registered = false;
  // The static flag adds the exit hook once per process, however often the console is taken; a
  // failed registration is tried again at the next take.
  if (!registered) registered = std::atexit(restore_console) == 0;
  std::unique_ptr<Win32Console> console(new Win32Console(in, out, attribute_of(out)));
  // In this mode the output mode, the screen contents and the control handling stay as they were
  // found; only the input mode changes.
  if (terminal) {
    // Keys one by one, no echo; Ctrl+C a control event, not a key.
    SetConsoleMode(in, ENABLE_PROCESSED_INPUT);
    return console;
  }
  SetConsoleCtrlHandler(on_control, TRUE);
  console->own_control_handler_ = true;
  SetConsoleMode(in, 0);                         // raw keys: no line editing, no echo, Ctrl+C a key
  SetConsoleMode(out, ENABLE_PROCESSED_OUTPUT);  // no wrap: the program places its text
  console->clear_screen();
  return console;
}

// Gives the console back while the object still exists; the destructor's own restore then has
// nothing left to do.
void Win32Console::restore() { restore_console(); }

Win32Console::~Win32Console() {
  // Queued text goes out before the output mode and colour are put back.
  flush();
  restore_console();
  if (own_control_handler_) SetConsoleCtrlHandler(on_control, FALSE);
}

void Win32Console::clear_screen() {
  flush();
  HANDLE out = static_cast<HANDLE>(output_);
  const SMALL_RECT w = window_of(out);
  const DWORD width = static_cast<DWORD>(w.Right - w.Left + 1);
  DWORD done = 0;
  // Filled row by row because the buffer can be wider than the window, and one long fill would
  // spill into columns outside it.
  for (SHORT row = w.Top; row <= w.Bottom; ++row) {
    FillConsoleOutputCharacterW(out, L' ', width, {w.Left, row}, &done);
    FillConsoleOutputAttribute(out, static_cast<WORD>(attribute_), width, {w.Left, row}, &done);
  }
  SetConsoleCursorPosition(out, {w.Left, w.Top});
}

void Win32Console::flush() {
  if (pending_text_.empty()) return;
  HANDLE out = static_cast<HANDLE>(output_);
  const SMALL_RECT w = window_of(out);
  // Text that reaches the right edge goes on at the start of the next row,
  // and the screen scrolls at the bottom, as on the PC console.
  std::vector<CHAR_INFO> cells;
  size_t at = 0;
  while (at < pending_text_.size()) {
    COORD c = cursor_of(out);
    // Cells left in this row, the cursor's included. With a window of columns 0 to 79, the cursor
    // at 70 and 15 characters queued, room is 10: ten go here, the cursor moves to the next row,
    // and the second pass writes five and leaves it at column 5.
    const size_t room = static_cast<size_t>(w.Right - c.X + 1);
    const size_t n = std::min(room, pending_text_.size() - at);
    // Characters and their colours in one write: the console never shows
    // the one without the other.
    cells.resize(n);
    for (size_t i = 0; i < n; ++i) {
      cells[i].Char.UnicodeChar = pending_text_[at + i].ch;
      cells[i].Attributes = static_cast<WORD>(pending_text_[at + i].attribute);
    }
    SMALL_RECT region = {c.X, c.Y, static_cast<SHORT>(c.X + n - 1), c.Y};
    WriteConsoleOutputW(out, cells.data(), {static_cast<SHORT>(n), 1}, {0, 0}, &region);
    at += n;
    // WriteConsoleOutputW does not move the cursor, so it is placed by hand. Text that ends
    // exactly at the edge wraps at once, without waiting for another character.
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

// Moves the rows below the top one up by one. The window is also the clip rectangle, so the buffer
// around it is untouched, and the freed bottom row gets blanks in the current colour. The cursor
// is left to the caller.
void Win32Console::scroll_up() {
  HANDLE out = static_cast<HANDLE>(output_);
  const SMALL_RECT w = window_of(out);
  SMALL_RECT from = {w.Left, static_cast<SHORT>(w.Top + 1), w.Right, w.Bottom};
  CHAR_INFO blank;
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = static_cast<WORD>(attribute_);
  ScrollConsoleScreenBufferW(out, &from, &w, {w.Left, w.Top}, &blank);
}

void Win32Console::put(wchar_t c) {
  HANDLE out = static_cast<HANDLE>(output_);
  // Printable characters only join the queue, each with the colour in force now, so a later
  // set_attribute does not recolour them.
  if (c >= 32 && c != 127) {
    pending_text_.push_back({c, attribute_});
    return;
  }
  // Control codes act on the real cursor, which is right only once the queued text has been drawn.
  flush();
  const SMALL_RECT w = window_of(out);
  COORD at = cursor_of(out);
  switch (c) {
    case '\r':
      at.X = w.Left;
      break;
    case '\n':
      // The column is kept in both cases; on the bottom row the text moves up instead of the
      // cursor moving down.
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
      // Blanks up to the next multiple of 8: column 10 gets 6 and ends at 16, column 16 gets a
      // full 8. Going through the queue lets flush() handle the right edge.
      pending_text_.insert(pending_text_.end(), static_cast<size_t>(8 - (at.X - w.Left) % 8),
                           Cell{L' ', attribute_});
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
  // One cell for every byte keeps a field's columns right; bytes above 127
  // show as '?', as on the Linux console.
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    put(byte < 128 ? static_cast<wchar_t>(byte) : L'?');
  }
  flush();
}

// Unlike write(), this leaves text queued, so pieces in several colours can be drawn together at
// the next flush; a control character in the text forces one earlier.
void Win32Console::write_text(std::wstring_view text) {
  for (wchar_t c : text) put(c);
}

void Win32Console::set_attribute(int attribute) {
  if (attribute == attribute_) return;
  attribute_ = attribute;
  SetConsoleTextAttribute(static_cast<HANDLE>(output_), static_cast<WORD>(attribute));
}

int Win32Console::rows() const {
  const SMALL_RECT w = window_of(static_cast<HANDLE>(output_));
  return w.Bottom - w.Top + 1;
}

int Win32Console::columns() const {
  const SMALL_RECT w = window_of(static_cast<HANDLE>(output_));
  return w.Right - w.Left + 1;
}

int Win32Console::cursor_row() {
  flush();
  HANDLE out = static_cast<HANDLE>(output_);
  // With the window's top at buffer row 100 and the cursor at 105, this gives 5.
  return cursor_of(out).Y - window_of(out).Top;
}

int Win32Console::cursor_column() {
  flush();
  HANDLE out = static_cast<HANDLE>(output_);
  return cursor_of(out).X - window_of(out).Left;
}

void Win32Console::move_cursor(int row, int column) {
  flush();
  HANDLE out = static_cast<HANDLE>(output_);
  const SMALL_RECT w = window_of(out);
  SetConsoleCursorPosition(out,
                           {static_cast<SHORT>(w.Left + column), static_cast<SHORT>(w.Top + row)});
}

// The range excludes `to`: from 10 to 15 blanks columns 10 to 14 in the current colour. The cursor
// does not move.
void Win32Console::erase(int row, int from, int to) {
  flush();
  if (to <= from) return;
  HANDLE out = static_cast<HANDLE>(output_);
  const SMALL_RECT w = window_of(out);
  const COORD at = {static_cast<SHORT>(w.Left + from), static_cast<SHORT>(w.Top + row)};
  DWORD done = 0;
  FillConsoleOutputCharacterW(out, L' ', static_cast<DWORD>(to - from), at, &done);
  FillConsoleOutputAttribute(out, static_cast<WORD>(attribute_), static_cast<DWORD>(to - from), at,
                             &done);
}

// A negative timeout waits without limit, and a null wake waits for input alone. KeyWait::keys can
// come back with nothing added, because key releases and events other than keys signal the input
// handle too.
Win32Console::KeyWait Win32Console::wait_keys(int timeout_ms, void* wake,
                                              std::vector<KeyPress>& keys) {
  flush();
  HANDLE in = static_cast<HANDLE>(input_);
  HANDLE waits[2] = {in, static_cast<HANDLE>(wake)};
  const DWORD r = WaitForMultipleObjects(
      wake ? 2 : 1, waits, FALSE, timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
  if (r == WAIT_TIMEOUT) return KeyWait::timeout;
  if (wake && r == WAIT_OBJECT_0 + 1) return KeyWait::woken;
  if (r != WAIT_OBJECT_0) return KeyWait::gone;
  INPUT_RECORD records[64];
  DWORD count = 0;
  if (!ReadConsoleInputW(in, records, 64, &count)) return KeyWait::gone;
  for (DWORD i = 0; i < count; ++i) {
    if (records[i].EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    if (!key.bKeyDown) continue;
    KeyPress press;
    press.ch = key.uChar.UnicodeChar;
    // A key that has a character keeps it whatever modifiers are held, whereas read_key treats a
    // key with Alt held as extended.
    if (press.ch == 0) press.scan = extended_scan(key.wVirtualKeyCode, key.dwControlKeyState);
    if (press.ch == 0 && press.scan == 0) continue;  // Shift, Ctrl and the like
    // One record can stand for several presses of a held key; a count of 0 is taken as 1.
    for (WORD n = 0; n < (key.wRepeatCount ? key.wRepeatCount : 1); ++n) keys.push_back(press);
  }
  return KeyWait::keys;
}

int Win32Console::read_key(bool echo) {
  // The previous call returned 0 for an extended key and left its scan code here; it must go out
  // before any new key is read.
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
    // Takes a single record, so keys typed ahead stay in the console's own queue for later calls.
    if (!ReadConsoleInputW(in, &record, 1, &count)) return kNoMoreKeys;
    if (count == 0 || record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    if (!key.bKeyDown) continue;
    const DWORD state = key.dwControlKeyState;
    const wchar_t ch = key.uChar.UnicodeChar;
    if (ch == 0 || (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED))) {
      int scan_code = extended_scan(key.wVirtualKeyCode, state);
      if (scan_code == 0) continue;  // Shift alone, Alt+letter and the like
      // Ctrl+Left, for example, returns 0 now and 115 from the next call; neither is echoed.
      pending_.push_back(scan_code);
      return 0;
    }
    if (ch > 255) continue;  // no single byte on this console
    // Windows delivers Ctrl+Backspace as 127 and Ctrl+Enter as LF; both become the plain key's
    // code.
    int code = ch == 127 ? kKeyBackspace : ch == '\n' ? kKeyEnter : static_cast<int>(ch);
    if (echo) {
      const char typed = static_cast<char>(code);
      // An echoed Enter is a bare CR, so the cursor returns to column 0 without changing rows. A
      // code above 127 shows as '?' but is returned unchanged.
      write(std::string_view(&typed, 1));
    }
    return code;
  }
}

void Win32Console::pause_ms(int ms) {
  // Text queued by write_text has to be visible during the pause, not after it.
  flush();
  if (ms > 0) clock().sleep_ms(ms);
}

}  // namespace platform
