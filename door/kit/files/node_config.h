// The node configuration file's line syntax and keyword table, apart from
// the file itself so that single lines can be checked.
#pragma once

#include <string>
#include <string_view>

#include "door/kit/files/custom_file.h"
#include "door/kit/files/dropinfo.h"

namespace kitfiles {

// One line split as the kit reads it: the line ends at the first LF, CR or
// ';' (a comment follows); blanks and tabs lead the keyword, which runs to
// the next blank or tab and counts with its first 32 characters; the value
// is the rest, blanks and tabs trimmed from both ends. False for a line with
// no keyword.
bool split_config_line(std::string_view line, std::string& keyword, std::string& value);

// What reading a file carries from line to line.
struct ConfigReading {
  NodeConfig& config;
  int weekday = 0;  // today, 0 Sunday .. 6 Saturday
  CustomDropFile custom;
};

// Acts on one keyword (any case) with its value; unknown keywords do nothing.
void apply_config_keyword(std::string_view keyword, std::string_view value, ConfigReading& reading);

}  // namespace kitfiles
