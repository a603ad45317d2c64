// The PC keyboard's extended keys as a terminal sends them: which PC BIOS
// scan code a Linux terminal's key (with its Shift, Ctrl and Alt) stands for.
// Pure functions, apart from the terminal; the ncurses console uses them.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Modifier bits as xterm counts them: its parameter is 1 + these.
constexpr int kModShift = 1;
constexpr int kModAlt = 2;
constexpr int kModCtrl = 4;

// The scan code of function key F`n` (1..12) with `mods` held; Alt wins
// over Ctrl, Ctrl over Shift, as on the PC. -1 for n outside 1..12.
int pc_function_key(int n, int mods);

// The scan code of a cursor-block key (scan::kUp, kDown, kLeft, kRight,
// kHome, kEnd, kPageUp, kPageDown, kInsert, kDelete) with `mods` held: Ctrl
// and Alt have codes of their own; Shift gives the key's own code.
int pc_cursor_key(int scan_code, int mods);

// The scan code of Alt with the key that types `c` (a letter of either
// case, a digit, or one of - = [ ] ; ' ` \ , . /); -1 for other keys.
int pc_alt_key(int c);

// The scan code of terminfo's function key kf`n` (ncurses KEY_F(n)): kf1-12
// plain, kf13-24 Shift, kf25-36 Ctrl, kf37-48 Ctrl+Shift, kf49-60 Alt,
// kf61-63 Alt+Shift. The Linux console and rxvt number as the VT220 did
// (`vt220_numbering`, their kf13 is ESC [ 25 ~): kf11-20 are Shift+F1..F10,
// since those keys send what F11 and F12 send (the two cannot be told apart).
// -1 for a number out of range.
int pc_terminfo_function_key(int n, bool vt220_numbering);

struct KeySequence {
  std::string bytes;
  int scan_code;
};
// xterm's forms of the keys with modifiers (CSI 1;<m> P..S for F1-F4,
// CSI <n>;<m> ~ for F5-F12 and Insert, Delete, PgUp, PgDn, CSI 1;<m> A..D,
// H, F for the arrows, Home and End), for every modifier, and the forms
// rxvt sends for Ctrl and for Shift+F11, F12; for terminals whose
// description does not name them.
std::vector<KeySequence> modified_key_sequences();

}  // namespace platform
