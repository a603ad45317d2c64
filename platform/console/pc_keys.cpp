/*
 * Turns a key and its modifier bits into a PC scan code by table and offset arithmetic, without
 * any state. pc_function_key() and pc_cursor_key() hold the rule for which modifier wins.
 * pc_terminfo_function_key() reduces its number to a key and modifiers and asks the first of them;
 * modified_key_sequences() pairs the byte sequences of xterm and rxvt with the codes both give, so
 * a change of the rule reaches those tables too.
 */
#include "platform/console/pc_keys.h"

#include <cstring>

#include "platform/console/console.h"

namespace platform {

namespace {

// Shift, Ctrl and Alt forms of a cursor-block key.
struct CursorCodes {
  int plain, ctrl, alt;
  char xterm_final;  // CSI 1;<m> <final>, or 0
  int xterm_number;  // CSI <n>;<m> ~, or 0
};
// Each row sets just one of xterm_final and xterm_number, and modified_key_sequences() picks the
// form of the sequence by which one is not 0.
constexpr CursorCodes kCursorKeys[] = {
    {scan::kUp, scan::kCtrlUp, 152, 'A', 0},
    {scan::kDown, scan::kCtrlDown, 160, 'B', 0},
    {scan::kRight, scan::kCtrlRight, 157, 'C', 0},
    {scan::kLeft, scan::kCtrlLeft, 155, 'D', 0},
    {scan::kHome, scan::kCtrlHome, 151, 'H', 0},
    {scan::kEnd, scan::kCtrlEnd, 159, 'F', 0},
    {scan::kInsert, scan::kCtrlInsert, 162, 0, 2},
    {scan::kDelete, scan::kCtrlDelete, 163, 0, 3},
    {scan::kPageUp, scan::kCtrlPageUp, 153, 0, 5},
    {scan::kPageDown, scan::kCtrlPageDown, 161, 0, 6},
};

// xterm's numbers for F5..F12 in CSI <n> ~.
constexpr int kFunctionNumber[13] = {0, 0, 0, 0, 0, 15, 17, 18, 19, 20, 21, 23, 24};

// The keyboard's rows as the PC numbers them, from scan code 16 (Q), 30
// (A) and 44 (Z); digits from 2 (1) to 11 (0), then - and =.
constexpr const char* kRows[] = {"qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
// The last row starts at 43, not 44, because its string begins with the backslash, one code before
// Z.
constexpr int kRowStart[] = {16, 30, 43};

}  // namespace

int pc_function_key(int n, int mods) {
  if (n < 1 || n > 12) return -1;
  const bool low = n <= 10;
  // F11 and F12 have ranges of their own: Ctrl+F12 gives k = 1 and so kCtrlF11 + 1.
  const int k = low ? n - 1 : n - 11;
  if (mods & kModAlt) return (low ? scan::kAltF1 : scan::kAltF11) + k;
  if (mods & kModCtrl) return (low ? scan::kCtrlF1 : scan::kCtrlF11) + k;
  if (mods & kModShift) return (low ? scan::kShiftF1 : scan::kShiftF11) + k;
  return (low ? scan::kF1 : scan::kF11) + k;
}

int pc_cursor_key(int scan_code, int mods) {
  for (const CursorCodes& c : kCursorKeys) {
    if (c.plain != scan_code) continue;
    if (mods & kModAlt) return c.alt;
    if (mods & kModCtrl) return c.ctrl;
    return c.plain;
  }
  return scan_code;
}

int pc_alt_key(int c) {
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  if (c >= '1' && c <= '9') return scan::kAlt1 + (c - '1');
  if (c == '0') return scan::kAlt1 + 9;
  if (c == '-') return scan::kAlt1 + 10;
  if (c == '=') return scan::kAlt1 + 11;
  // strchr also finds the 0 that ends a string, so without this check c = 0 would come out as 16 +
  // 12 = 28.
  if (c <= 0 || c > 127) return -1;
  for (size_t row = 0; row < 3; ++row) {
    // For 's' the second row matches at offset 1, which gives 30 + 1 = 31.
    if (const char* at = std::strchr(kRows[row], c)) return kRowStart[row] + (at - kRows[row]);
  }
  return -1;
}

int pc_terminfo_function_key(int n, bool vt220_numbering) {
  if (vt220_numbering && n >= 11 && n <= 20) return pc_function_key(n - 10, kModShift);
  if (n < 1 || n > 63) return -1;
  constexpr int kModsOfBlock[] = {0,       kModShift,          kModCtrl, kModCtrl | kModShift,
                                  kModAlt, kModAlt | kModShift};
  // Blocks of twelve: n = 38 gives key 37 % 12 + 1 = 2 and block 37 / 12 = 3, Ctrl+Shift, which
  // pc_function_key() answers as Ctrl+F2. The limit of 63 keeps the block index at 5 or below.
  return pc_function_key((n - 1) % 12 + 1, kModsOfBlock[(n - 1) / 12]);
}

std::vector<KeySequence> modified_key_sequences() {
  std::vector<KeySequence> out;
  for (int m = 2; m <= 8; ++m) {
    // Different sequences may share a code: m = 3, 4, 7 and 8 all contain the Alt bit and give the
    // Alt code.
    const int mods = m - 1;
    const std::string mod = ";" + std::to_string(m);
    for (int f = 1; f <= 12; ++f) {
      // Ctrl+F3 has m = 5 and becomes ESC [1;5R; Shift+F5 has m = 2 and becomes ESC [15;2~.
      const std::string bytes = f <= 4 ? "\033[1" + mod + static_cast<char>('P' + f - 1)
                                       : "\033[" + std::to_string(kFunctionNumber[f]) + mod + "~";
      out.push_back({bytes, pc_function_key(f, mods)});
    }
    for (const CursorCodes& c : kCursorKeys) {
      const std::string bytes = c.xterm_final
                                    ? "\033[1" + mod + c.xterm_final
                                    : "\033[" + std::to_string(c.xterm_number) + mod + "~";
      out.push_back({bytes, pc_cursor_key(c.plain, mods)});
    }
  }
  // rxvt: Ctrl with the cursor block and the function keys as ^ sequences,
  // Ctrl+arrows as SS3, Shift+F11 and F12 as $ sequences.
  for (const CursorCodes& c : kCursorKeys) {
    if (c.xterm_number) out.push_back({"\033[" + std::to_string(c.xterm_number) + "^", c.ctrl});
  }
  constexpr int kRxvtNumber[13] = {0, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  for (int f = 1; f <= 12; ++f) {
    out.push_back({"\033[" + std::to_string(kRxvtNumber[f]) + "^", pc_function_key(f, kModCtrl)});
  }
  out.push_back({"\033[23$", pc_function_key(11, kModShift)});
  out.push_back({"\033[24$", pc_function_key(12, kModShift)});
  out.push_back({"\033Oa", scan::kCtrlUp});
  out.push_back({"\033Ob", scan::kCtrlDown});
  out.push_back({"\033[Z", scan::kShiftTab});
  return out;
}

}  // namespace platform
