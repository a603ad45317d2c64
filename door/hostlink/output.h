// The door's colour-coded output helpers and prompts. Everything goes to the
// caller through the kit; a line break is LF CR.
#pragma once

#include <cstdint>
#include <string>

// PC text colours used by the helpers (on black).
enum : int {
  COLOUR_BLACK = 0,
  COLOUR_CYAN = 3,
  COLOUR_LIGHT_BLUE = 9,
  COLOUR_LIGHT_GREEN = 10,
  COLOUR_LIGHT_CYAN = 11,
  COLOUR_LIGHT_RED = 12,
  COLOUR_LIGHT_MAGENTA = 13,
  COLOUR_YELLOW = 14,
  COLOUR_WHITE = 15,
};

constexpr const char* LINE_BREAK = "\n\r";
// The light-red rule under the title and around the menus.
constexpr const char* SEPARATOR_RULE =
    "---:---:---:---:---:---:---:---:---:---:---:---:---:---:---:---";

// The code page 437 double-line frame of the boxes.
constexpr char FRAME_TOP_LEFT = '\xC9', FRAME_TOP_RIGHT = '\xBB';
constexpr char FRAME_BOTTOM_LEFT = '\xC8', FRAME_BOTTOM_RIGHT = '\xBC';
constexpr char FRAME_HORIZONTAL = '\xCD', FRAME_VERTICAL = '\xBA';

// Backtick colour codes: "`1".."`9" pick colours 1-9, "`0" 10, "`!" 11,
// "`@" 12, "`#" 13, "`$" 14, "`%" 15. The colour a code character selects,
// or -1 when the pair shows nothing and changes nothing (as "`n" or "``").
int colour_code_attribute(char code);
// The code character of colour 1-15 ('1'..'9','0','!','@','#','$','%'), or 0.
char colour_code_char(int colour);

// Shows a text with backtick colour codes, one character at a time; trims
// `text` in place first. A backtick as the last character ends the output.
void colour_print(std::string& text);
void trim_right(std::string& text);  // removes trailing CR, LF and blanks
void trim_right(char* text);
void set_colour(int colour);  // `colour` on black
void line_breaks(int count);  // `count` line breaks
// A box's top or bottom edge: `indent` blanks, then in light blue `left`,
// `width` horizontal lines and `right`; black on black after it.
void print_frame_edge(int indent, char left, int width, char right);
void print_separator();              // light red "---:" line, then a line break
void print_hotkey(const char* key);  // "(" key ")", leaves light cyan set
void pause_key();                    // "(PAW A KEY!)", waits for any key (may end the process)
void print_para(const char* text);   // cyan text, three line breaks
void print_header();                 // the program title over a separator

// DoorControl.program_name without its last seven characters (" v.2.00"):
// "Grumbleby's BAR & GRILL".
std::string title_without_version();
