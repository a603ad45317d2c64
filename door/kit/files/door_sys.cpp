// DOOR.SYS, the GAP standard: 52 lines (31 in the original form).
#include "door/kit/files/drop_readers.h"
#include "door/kit/files/drop_text.h"
#include "door/kit/files/values.h"

namespace kitfiles {

bool read_door_sys(platform::File& file, DropInfo& info) {
  DropLines lines(file, 60);
  if (lines.count() == 0) return false;
  info.port = port_from_com(lines.line(1));  // "COM0:" is the local console
  info.local = !lines.line(1).empty() && info.port < 0;
  info.baud = to_int32(lines.number(2));
  info.node = to_count(lines.number(4));
  set_user_name(info, lines.line(10));
  set_location(info, lines.line(11));
  info.security = to_count(lines.number(15));
  // Line 19 holds minutes; some boards cap the seconds of line 18 at 32767.
  int64_t minutes = lines.line(19).empty() ? lines.number(18) / 60 : lines.number(19);
  info.minutes_left = clamp_minutes(minutes);
  const std::string& graphics = lines.line(20);
  info.rip = equal_no_case(graphics, "RIP");
  // Line 39 "Y": the terminal knows ANSI though the caller chose no graphics.
  info.ansi = equal_no_case(graphics, "GR") || info.rip || equal_no_case(lines.line(39), "Y");
  set_screen_length(info, lines.number(21));
  set_user_alias(info, lines.line(36));
  return true;
}

}  // namespace kitfiles
