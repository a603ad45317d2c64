// ANSI codes as a caller's terminal reads them: the escape codes, their
// parameters, what a cursor or erase code does, and the colour codes (SGR,
// "select graphic rendition": ESC [ ... m) against the PC text attribute
// (foreground bits 0-3, bit 3 bright; background bits 4-6; blink bit 7).
// One place for the colour order and for what each code does, used by the
// encoder, the model of the caller's screen, the sysop's console in local
// play and tavrdump alike.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// The PC numbers its eight colours black, blue, green, cyan, red, magenta,
// brown, grey (blue is bit 0, red bit 2); ANSI numbers the same colours
// black, red, green, yellow, blue, magenta, cyan, white (red is bit 0). The
// one order turns into the other by swapping bits 0 and 2.
int ansi_from_pc_colour(int pc_colour);    // 0-7, of pc_colour & 7
int pc_from_ansi_colour(int ansi_colour);  // 0-7, of ansi_colour & 7

// The attribute after one SGR parameter: 0 grey on black; 1 bright, 22 not;
// 5 and 6 blink, 25 not; 30-37 and 40-47 the foreground and background
// colours, 39 grey and 49 black (the ANSI defaults), 90-97 the bright
// foregrounds. Any other parameter leaves the attribute as it is.
int apply_sgr(int attribute, int parameter);

// The numbers of a CSI code's parameters, in order ("1;33" is 1, then 33),
// each at most 9999; an empty one reads as 0, and so does an empty list.
// Bytes other than digits and ';' are passed over.
template <class F>
void for_each_csi_param(std::string_view params, F&& f) {
  int value = 0;
  for (char c : params) {
    if (c == ';') {
      f(value);
      value = 0;
    } else if (c >= '0' && c <= '9') {
      value = std::min(value * 10 + (c - '0'), 9999);
    }
  }
  f(value);
}

// Parameter `index` (from 0) of a CSI code, or `fallback` when it is
// missing or 0 (ANSI's "default").
int csi_param(std::string_view params, int index, int fallback);

// The attribute after a whole SGR code's parameters ("0;1;33"), in order.
int apply_sgr_params(int attribute, std::string_view params);

// A longer "code" is garbage, not a code; so no code cut at the end of one
// write and kept for the next is this long.
constexpr size_t kLongestEscapeCode = 64;

// A reader of a stream keeps a code cut at the end of one write
// (`pending`) for the next: the bytes to read now are the kept ones, then
// `bytes` (joined in `joined`). `pending` is emptied.
std::string_view take_pending(std::string& pending, std::string_view bytes, std::string& joined);

// The escape code at data[0] (an ESC) as a terminal reads it.
struct EscapeCode {
  size_t length = 0;    // the bytes it takes; 0 when it is not complete yet
  char final_byte = 0;  // of a plain CSI code (ESC [ digits and ';'), else 0
  std::string_view params;
};
// ESC and one byte other than '[' take two bytes and do nothing; a CSI code
// ends at its final byte (0x40-0x7E). Private forms (ESC [ ? 25 l) and
// intermediates (the RIP query ESC [ !) are read and do nothing. A CSI code
// broken off by another byte ends before it (the rest is text); one running
// on to kLongestEscapeCode bytes is garbage, and only its ESC is passed over.
EscapeCode read_escape(std::string_view data);

// What a plain CSI code does on a screen of `rows` x `columns` with the
// cursor at `row`, `column`, in the order given: the attribute changes
// (`colour`: apply_sgr_params), cells are blanked, the cursor is saved or
// goes back to where it was saved, the cursor moves. The codes: m; H and f
// (row;column from 1); A B C D (up, down, right, left); J and K (0 to the
// end, 1 from the start, 2 all: of the screen or of the row; a whole-screen
// erase also homes the cursor, as ANSI.SYS and BBS terminals do); s and u.
struct CsiEffect {
  bool colour = false;
  int erase_from = 0, erase_to = 0;  // cells from..to-1, counted row by row
  bool save = false, restore = false;
  bool move = false;
  int row = 0, column = 0;  // where the cursor moves, inside the screen
};
CsiEffect csi_effect(std::string_view params, char final_byte, int row, int column, int rows,
                     int columns);
