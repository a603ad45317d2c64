// Reading the host game's INFO.<node>, a value per line.
#include "door/hostlink/hostfiles.h"

#include <limits>

#include "door/hostlink/output.h"
#include "door/hostlink/share.h"
#include "door/hostlink/state.h"

namespace {

constexpr size_t kInfoWidth = 39;

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Line `number` of the open file, or "" when the file ends before it.
std::string read_info_line(platform::File& file, int16_t number) {
  std::string line;
  // Lines count from 1 and are reached by reading past the earlier ones; a number below 1 skips
  // the loop and gives "".
  for (int16_t n = 0; n < number; ++n) {
    line.clear();
    if (!file.read_line(line, kInfoWidth)) return std::string();
    if (line.back() != '\n') file.skip_line();  // cut at 39: the rest is not a line
  }
  return line.substr(0, line.find('\0'));  // a text ends at a NUL byte
}

}  // namespace

std::string info_path() {
  std::string path = session.host_directory + "INFO." + std::to_string(session.node_number);
  trim_right(path);
  return path;
}

std::string info_text(int16_t line) {
  platform::File file = share_open_existing(info_path(), "rt");
  // An unopened file gives "0" but a line past the end gives "", so only text callers can tell
  // them apart: text_to_long makes both 0.
  if (!file.is_open()) return "0";
  std::string text = read_info_line(file, line);
  share_close(file);
  trim_right(text);
  return text;
}

int32_t text_to_long(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // One above the largest 32-bit value, so that "-2147483648" can still be reached after the sign
  // is applied.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Holding after each digit keeps the next multiplication within 64 bits however long the text
    // is. "99999999999" stays at 2147483648, which becomes 2147483647 below, or -2147483648 with a
    // minus sign.
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

int32_t info_long(int16_t line) { return text_to_long(info_text(line)); }

int16_t info_int(int16_t line) {
  // Keeps the low 16 bits instead of holding at a limit: 70000 gives 70000 - 65536 = 4464.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(info_long(line))));
}

int32_t level_price(int16_t factor) {
  const uint32_t product = static_cast<uint32_t>(info_long(2)) * static_cast<uint32_t>(factor);
  return static_cast<int32_t>(product);
}
