// The utility's one-line input field.
#pragma once

#include <string>

#include "platform/console/console.h"

namespace cfgutil {

// Draws a field of `width` (1 or more) underscores at the cursor and lets the
// operator type into it: insert (on at the start of every call) or
// overwrite after Ins, Backspace, Del, Esc (clear the field), Home, End,
// Left, Right, Ctrl+Left/Right (word moves), Ctrl+Home (delete to the
// start), Ctrl+End (delete to the end). Returns the text, 0 to width
// characters, when Enter is pressed (or the input ends); prints no line end,
// so the cursor stays where it was at Enter.
std::string edit_line(platform::Console& console, int width);

}  // namespace cfgutil
