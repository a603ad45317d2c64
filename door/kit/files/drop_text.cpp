/*
 * Turns a text drop file into trimmed lines and bounded numbers, so the format readers need no
 * range checks of their own. DropLines reads its share of the file once, on construction; later
 * lookups are answered from memory, and their results pass through the narrowing helpers into
 * DropInfo.
 */
#include "door/kit/files/drop_text.h"

#include <algorithm>

#include "door/kit/files/values.h"

namespace kitfiles {

namespace {

constexpr size_t kDropLineWidth = 255;
constexpr int64_t kNumberLimit = int64_t{1} << 40;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

DropLines::DropLines(platform::File& file, size_t max_lines) {
  size_t budget = platform::text_budget(max_lines, kDropLineWidth);
  std::string line;
  while (lines_.size() < max_lines && file.read_cut_line(line, kDropLineWidth, budget)) {
    lines_.emplace_back(trim(line));
  }
}

const std::string& DropLines::line(size_t number) const {
  // Static, because the caller gets a reference that must outlive this call.
  static const std::string kEmpty;
  return (number >= 1 && number <= lines_.size()) ? lines_[number - 1] : kEmpty;
}

int64_t DropLines::number(size_t number) const { return field_number(line(number)); }

int64_t field_number(std::string_view text) {
  // The first sign ends the skip even when no digit follows it: "A-B5" gives 0, not 5.
  size_t pos = 0;
  while (pos < text.size() && !is_digit(text[pos]) && text[pos] != '-' && text[pos] != '+') ++pos;
  bool negative = pos < text.size() && text[pos] == '-';
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) ++pos;
  int64_t value = 0;
  // Capping at each digit keeps value * 10 near 1.1e13, so a long run of digits cannot overflow.
  for (; pos < text.size() && is_digit(text[pos]); ++pos)
    value = std::min(value * 10 + (text[pos] - '0'), kNumberLimit);
  return negative ? -value : value;
}

int16_t to_int16(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, -32768, 32767));
}

int32_t to_int32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int32_t clamp_minutes(int64_t minutes) {
  return static_cast<int32_t>(std::clamp<int64_t>(minutes, 0, 1440));
}

int16_t to_count(int64_t value) { return to_int16(std::max<int64_t>(value, 0)); }

void set_screen_length(DropInfo& info, int64_t lines) {
  // An implausible count leaves the earlier value, 24 in a fresh DropInfo.
  if (lines >= 1 && lines <= 255) info.screen_length = static_cast<int16_t>(lines);
}

// Trimmed first, so leading blanks do not use up the 35 characters.
void set_user_name(DropInfo& info, std::string_view name) { info.user_name = cut(trim(name), 35); }
void set_user_alias(DropInfo& info, std::string_view alias) {
  info.user_alias = cut(trim(alias), 35);
}
void set_location(DropInfo& info, std::string_view location) {
  info.location = cut(trim(location), 25);
}

int16_t port_from_com(std::string_view text) {
  int64_t n = field_number(text);
  // "COM1:" gives 0; "COM0:" and an empty line both give -1, so read_door_sys tests for the empty
  // line itself.
  return n >= 1 ? to_int16(n - 1) : -1;
}

}  // namespace kitfiles
