// TAVR.CFG, the operator's three settings, beside the program:
//   line 1  the host game's directory, used as a plain prefix (ends in '/')
//   line 2  visits a caller may start per day, 1 to 4
//   line 3  1: statistic changes are posted as news; anything else: no news
// Text file, CR LF line ends; the meaning of a line is its position.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

// Reads visit.program_directory + "TAVR.CFG" (shared open, text mode) into
// visit.host_directory, visit.turns_per_day and visit.news_enabled.
// REQUIRES: visit.program_directory is set.
// Returns 0 when the settings were read, 1 when the file is missing, held by
// another node past the shared open's wait, or empty; the door must stop.
//   Directory: at most 125 characters (a longer line is cut and its rest
//     skipped), trailing CR, LF and blanks removed; an empty line is accepted.
//   Turns: missing, not a number, below 1 or above 4 gives 1.
//   News: missing gives 1; otherwise the line's number (only 1 means news).
int16_t read_settings();

// visit.program_directory + "TAVR.CFG".
std::string settings_path();
// The reading itself, from a file the caller opened (the door through its
// shared open; the setup check through a plain one, which locks nothing).
// Same results and rules as read_settings().
int16_t read_settings_from(platform::File& file);
