/*
 * Trims, builds and converts short texts for the settings and screens, keeping no state between
 * calls.
 */
#include "cfgutil/text.h"

namespace cfgutil {

void trim_right(std::string& text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
}

std::string trimmed(std::string text) {
  trim_right(text);
  return text;
}

std::string line_ends(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\r\n";
  return s;
}

int16_t decimal_value(std::string_view text) {
  size_t i = 0;
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (i < text.size() && blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t value = 0;  // wraps like the 16-bit original; only the low bits count
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Unsigned arithmetic may wrap without harm, since the low 16 bits stay right: "40000" ends as
    // 40000 - 65536 = -25536.
    value = value * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<int16_t>(static_cast<uint16_t>(value & 0xffffu));
}

int upper_key(int code) { return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code; }

std::string with_value(std::string_view format, std::string_view value) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    // The bounds test comes before the look at the next character, so a '%' that ends the format
    // is copied as it is. An inserted value is not searched again, so a "%s" inside it stays.
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      out += value;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

}  // namespace cfgutil
