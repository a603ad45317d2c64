// SFDOORS.DAT (Spitfire; SFMAIN.DAT, SFFILE.DAT, SFMESS.DAT and SFSYSOP.DAT share the layout).
#include "door/kit/files/drop_readers.h"
#include "door/kit/files/drop_text.h"
#include "door/kit/files/values.h"

namespace kitfiles {

bool read_sfdoors(platform::File& file, DropInfo& info) {
  DropLines lines(file, 40);
  if (lines.count() == 0) return false;
  set_user_name(info, lines.line(2));
  info.baud = to_int32(lines.number(5));
  info.local = !lines.line(5).empty() && info.baud == 0;
  // The file's port number is lowered by one, so 1 becomes 0 and 0 becomes -1.
  info.port = to_int16(lines.number(6) - 1);
  info.minutes_left = clamp_minutes(lines.number(7));
  info.ansi = equal_no_case(lines.line(10), "TRUE");
  info.security = to_count(lines.number(11));
  info.node = to_count(lines.number(24));
  set_location(info, lines.line(32));
  return true;
}

}  // namespace kitfiles
