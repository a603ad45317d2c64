// The kinds of value a node configuration line (and a line of the sysop's
// custom drop file) can hold, read the way the DOS door kits read them.
// Pure functions: text in, value out; no input makes them fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kitfiles {

// Number: everything before the first decimal digit is skipped (a minus sign
// too, so "-5" reads 5), then the digits are read; no digit gives 0. The
// value wraps like the 16-bit (or 32-bit) register it was read into.
uint16_t read_number(std::string_view text);
uint32_t read_long_number(std::string_view text);
// Hex number: skips to the first character 0-9, A-F or a-f, then reads hex digits.
uint32_t read_hex_number(std::string_view text);
// Yes when the first character after blanks is 1, Y, T or G (either case).
bool read_yes_no(std::string_view text);

// Time: up to three decimal numbers, each followed by at most one of
// ":" "." "," ";". Blanks before the first number are skipped; reading stops
// at any other character. Parts that are missing are 0.
struct TimeValue {
  int parts[3] = {0, 0, 0};
  int count = 0;   // how many numbers were read
  size_t end = 0;  // where reading stopped in the text
};
TimeValue read_time(std::string_view text);

// Colour words (BLACK BLUE GREEN CYAN RED MAGENTA YELLOW WHITE BROWN GREY,
// BRIGHT, FLASHING; any case) to a PC text attribute. Starts at 7; the first
// colour word is the foreground, later ones the background; other words are
// ignored. "bright yellow on blue" is 30.
int read_colour(std::string_view text);

// Name case: lower case, a trailing line feed removed, then the first letter
// and every letter after a blank, tab, ',', '-' or '.' in upper case
// ("mc-donald" is "Mc-Donald").
std::string name_case(std::string_view text);

// The first `width` characters of `text`.
std::string cut(std::string_view text, size_t width);
// Compares two words without regard to (ASCII) case.
bool equal_no_case(std::string_view a, std::string_view b);
// `text` without leading and trailing blanks, tabs, CRs and LFs.
std::string_view trim(std::string_view text);

}  // namespace kitfiles
