/*
 * Converts configuration text to numbers, flags, times, colours and re-cased names, keeping
 * nothing between calls. The decimal readers and read_time share read_digits, which moves the
 * caller's position past the digits so that reading can go on from there. Case is changed by ASCII
 * arithmetic and not by the locale, so bytes above 127 pass through unchanged.
 */
#include "door/kit/files/values.h"

#include <cctype>

namespace kitfiles {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

int hex_digit(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Reads the decimal digits from `pos` on; unsigned arithmetic wraps, which is
// what the old 16- and 32-bit reads did with too many digits.
uint32_t read_digits(std::string_view text, size_t& pos) {
  uint32_t value = 0;
  for (; pos < text.size() && is_digit(text[pos]); ++pos) value = value * 10u + (text[pos] - '0');
  return value;
}

uint32_t read_decimal(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && !is_digit(text[pos])) ++pos;
  return read_digits(text, pos);
}

bool is_time_separator(char c) { return c == ':' || c == '.' || c == ',' || c == ';'; }

// PC colour of a colour word, or -1.
int colour_of(std::string_view word) {
  // The index is the PC colour number, so the order must stay. YELLOW shares 6 with BROWN and
  // WHITE shares 7 with GREY; BRIGHT adds 8 separately in read_colour.
  static constexpr std::string_view kNames[] = {"BLACK", "BLUE",    "GREEN",  "CYAN",
                                                "RED",   "MAGENTA", "YELLOW", "WHITE"};
  for (int i = 0; i < 8; ++i)
    if (equal_no_case(word, kNames[i])) return i;
  if (equal_no_case(word, "BROWN")) return 6;
  if (equal_no_case(word, "GREY")) return 7;
  return -1;
}

}  // namespace

// Cutting the 32-bit result gives the same value as wrapping at 16 bits after each digit, since
// 65536 divides 2^32: 70000 gives 4464.
uint16_t read_number(std::string_view text) { return static_cast<uint16_t>(read_decimal(text)); }

uint32_t read_long_number(std::string_view text) { return read_decimal(text); }

// Characters around the digits do no harm if they are not hex digits themselves: "$3F8" and "3F8h"
// both give 1016.
uint32_t read_hex_number(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && hex_digit(text[pos]) < 0) ++pos;
  uint32_t value = 0;
  for (; pos < text.size() && hex_digit(text[pos]) >= 0; ++pos)
    value = value * 16u + static_cast<uint32_t>(hex_digit(text[pos]));
  return value;
}

bool read_yes_no(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && is_blank(text[pos])) ++pos;
  if (pos == text.size()) return false;
  char c = upper(text[pos]);
  return c == '1' || c == 'Y' || c == 'T' || c == 'G';
}

TimeValue read_time(std::string_view text) {
  TimeValue time;
  size_t pos = 0;
  while (pos < text.size() && is_blank(text[pos])) ++pos;
  while (time.count < 3 && pos < text.size() && is_digit(text[pos])) {
    // The loop's count < 3 test keeps this index inside parts. A fourth number is left unread.
    time.parts[time.count++] = static_cast<uint16_t>(read_digits(text, pos));
    if (pos < text.size() && is_time_separator(text[pos])) {
      // The separator is consumed even when no number follows, so "18:" stops after the colon with
      // a count of 1.
      ++pos;
    } else {
      break;
    }
  }
  time.end = pos;
  return time;
}

int read_colour(std::string_view text) {
  int attribute = 7;
  bool have_foreground = false;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && is_blank(text[pos])) ++pos;
    size_t start = pos;
    while (pos < text.size() && !is_blank(text[pos])) ++pos;
    std::string_view word = text.substr(start, pos - start);
    // Blanks at the end of the text lead here with nothing left to read.
    if (word.empty()) break;
    int colour = colour_of(word);
    if (colour >= 0 && !have_foreground) {
      // Only the low three bits change, so an earlier BRIGHT survives. For "bright yellow on
      // blue", 7 becomes 15, yellow makes it 14, "on" is ignored and blue adds 16 for 30.
      attribute = (attribute & ~0x07) | colour;
      have_foreground = true;
    } else if (colour >= 0) {
      // The background takes bits 4 to 6 and leaves bit 7 to FLASHING. A third colour word
      // replaces the second.
      attribute = (attribute & ~0x70) | (colour << 4);
    } else if (equal_no_case(word, "BRIGHT")) {
      attribute |= 0x08;
    } else if (equal_no_case(word, "FLASHING")) {
      attribute |= 0x80;
    }
  }
  return attribute;
}

std::string name_case(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  std::string out(text);
  bool start_of_word = true;
  for (char& c : out) {
    c = start_of_word ? upper(c) : lower(c);
    // Other characters do not start a word, so "o'neil" becomes "O'neil".
    start_of_word = is_blank(c) || c == ',' || c == '-' || c == '.';
  }
  return out;
}

// Text shorter than the width comes back whole, because substr limits the count itself.
std::string cut(std::string_view text, size_t width) { return std::string(text.substr(0, width)); }

bool equal_no_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// The result points into the caller's characters and is valid only as long as they are.
std::string_view trim(std::string_view text) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace kitfiles
