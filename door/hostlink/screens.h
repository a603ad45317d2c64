// The boxed title screen and the closing screen of every visit, drawn from
// DoorControl.program_name and program_notice.
#pragma once

#include <string>

// Draws the title box, drops keys typed ahead, waits for one key with the
// "PAW A KEY!" pause and leaves yellow set. May end the process
// (door_get_key).
void title_screen();
// Draws the closing lines, waits two seconds (door_sleep; no key needed) and
// drops keys typed ahead. May end the process (door_sleep).
void closing_screen();

// A box row's 40 columns for `text` (cut at 40): 20 - L/2 blanks before it,
// blanks after it up to 40. Returns the count of blanks before.
int centre_padding(const std::string& text);
