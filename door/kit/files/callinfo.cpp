// CALLINFO.BBS (Wildcat! 2.x): 36 lines.
#include "door/kit/files/drop_readers.h"
#include "door/kit/files/drop_text.h"
#include "door/kit/files/values.h"

namespace kitfiles {

namespace {

// Line 2 holds a code, not a speed; 5 is the local console.
int32_t baud_of_code(int64_t code) {
  // Indexed by the code itself, so the order of the entries matters: 1 gives 300 and 4 gives
  // 19200. Code 5 yields 0, the same value as a code outside 0 to 6.
  static constexpr int32_t kBauds[] = {2400, 300, 1200, 9600, 19200, 0, 38400};
  return (code >= 0 && code <= 6) ? kBauds[code] : 0;
}

}  // namespace

bool read_callinfo(platform::File& file, DropInfo& info) {
  DropLines lines(file, 40);
  if (lines.count() == 0) return false;
  set_user_name(info, lines.line(1));
  info.baud = baud_of_code(lines.number(2));
  set_location(info, lines.line(3));
  info.security = to_count(lines.number(4));
  info.minutes_left = clamp_minutes(lines.number(5));
  info.ansi = equal_no_case(lines.line(6), "COLOR");
  set_screen_length(info, lines.number(23));
  info.local =
      lines.line(28).empty() ? lines.line(2) == "5" : equal_no_case(lines.line(28), "LOCAL");
  info.port = port_from_com(lines.line(29));
  info.node = to_count(lines.number(35));
  return true;
}

}  // namespace kitfiles
