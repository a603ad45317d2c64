// Colour descriptions in words ("bright yellow on blue"), as door_printf
// reads them between its colour delimiters.
#pragma once

#include <string_view>

// The PC attribute the words describe: the value starts as 7 (grey on
// black); the first colour word (BLACK BLUE GREEN CYAN RED MAGENTA YELLOW
// WHITE, BROWN = 6, GREY = 7) sets the foreground, each later one the
// background; BRIGHT sets bit 3, FLASHING bit 7; other words ("on") are
// ignored. Case does not matter. -1 when no word is a colour word.
int colour_from_words(std::string_view words);
