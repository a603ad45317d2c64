// CHAIN.TXT (WWIV): 32 lines; time left in seconds, often padded and with decimals.
#include "door/kit/files/drop_readers.h"
#include "door/kit/files/drop_text.h"
#include "door/kit/files/values.h"

namespace kitfiles {

bool read_chain_txt(platform::File& file, DropInfo& info) {
  DropLines lines(file, 40);
  if (lines.count() == 0) return false;
  set_user_alias(info, lines.line(2));
  set_user_name(info, lines.line(3).empty() ? lines.line(2) : lines.line(3));
  set_screen_length(info, lines.number(10));
  info.security = to_count(lines.number(11));
  info.ansi = lines.number(14) == 1;
  info.minutes_left = clamp_minutes(lines.number(16) / 60);  // "    3540.00"
  info.baud = to_int32(lines.number(20));
  info.port = to_int16(lines.number(21) - 1);
  // Line 15 is 0 at the local console; line 20 says "KB" there too.
  info.local =
      (!lines.line(15).empty() && lines.number(15) == 0) || equal_no_case(lines.line(20), "KB");
  return true;
}

}  // namespace kitfiles
