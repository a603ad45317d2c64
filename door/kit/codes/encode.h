// What the kit sends for "show this": pure functions from text, colours and
// the terminal's kind to the bytes on the line. Nothing here touches a line.
#pragma once

#include <cstddef>
#include <string>

#include "door/kit/codes/terminal_kind.h"

// The bytes that change the screen's attribute from `from` to `to` (PC text
// attributes: foreground bits 0-3, background bits 4-6, blink bit 7; `from`
// -1 when the screen's attribute is unknown). Empty when nothing changes or
// the terminal has no colours. Both colours are always set: `from` (when
// known) was sent by this encoder. ANSI takes the shortest form: only the
// parts that change, or a reset followed by both colours (and bright and
// blink as needed) when bright or blink must go, when `from` is unknown, or
// when that is shorter. AVATAR sends ^V ^B alone when only blink comes on.
std::string encode_attribute(DoorTerminal terminal, int from, int to);

// Hands the terminal back in its own colours, for the next program (ANSI:
// a reset; AVATAR, which has no such thing: grey on black).
std::string encode_default_colours(DoorTerminal terminal);

// Text as the terminal shows it: code page 437 bytes unchanged, or with bytes
// 128-255 translated to UTF-8 when `utf8`. Control bytes pass unchanged.
std::string encode_text(const char* text, size_t size, bool utf8);

// `count` copies of `c` (AVATAR sends its repeat code from three copies up).
std::string encode_repeat(DoorTerminal terminal, bool utf8, char c, int count);

// Erases from the cursor to the end of the line; empty in plain ASCII.
std::string encode_clear_line(DoorTerminal terminal);

// The Unicode code point of a code page 437 byte (0-127 map to themselves).
char32_t cp437_code_point(unsigned char byte);
// The code page 437 byte that shows `code_point`; -1 when there is none.
int cp437_from_code_point(char32_t code_point);
