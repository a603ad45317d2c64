// The sysop's status line: one row of 80 columns under the caller's screen,
// laid out in the style the node configuration's Personality names.
#pragma once

#include <cstdint>
#include <string>

#include "door/kit/files/dropinfo.h"

struct StatusFields {
  std::string name;      // the caller's name
  std::string location;  // the caller's location
  int minutes_left = 0;
  bool paging_on = false;   // today's paging window is open now
  std::string status_text;  // the program's status text (its banner)
};

struct StatusLine {
  std::string text;  // exactly 80 code page 437 characters
  uint8_t attribute = 0x70;
};

// The row for `style`. Every style shows the name, the location, the
// minutes left, "(PAGE ON) " or "(PAGE OFF)" and the status text; long
// fields are cut where their room ends.
StatusLine status_line(StatusStyle style, const StatusFields& fields);

// True when `minute_of_day` lies in the paging window from `start_min` to
// `end_min` (minutes after midnight). A window whose end comes before its
// start passes midnight; a window with equal ends is open all day.
bool paging_open(int start_min, int end_min, int minute_of_day);
