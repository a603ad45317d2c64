// Small text helpers of the utility.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cfgutil {

// Removes trailing carriage returns, line feeds and spaces, one at a time,
// until the last character is none of them or the text is empty.
void trim_right(std::string& text);
std::string trimmed(std::string text);

// `n` console line ends (CR LF each).
std::string line_ends(int n);

// The value of a decimal text as the C library's atoi reads it: leading
// blanks skipped, an optional sign, digits up to the first non-digit (none
// gives 0); kept in 16 bits as the settings are.
int16_t decimal_value(std::string_view text);

// 'a'..'z' become 'A'..'Z'; every other code is returned unchanged.
int upper_key(int code);

// The text with every "%s" replaced by `value`.
std::string with_value(std::string_view format, std::string_view value);

}  // namespace cfgutil
