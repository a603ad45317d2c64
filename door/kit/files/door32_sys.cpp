// DOOR32.SYS (revision 1): 11 lines, written by modern boards; line 2 may
// name a socket the door inherits.
#include "door/kit/files/drop_readers.h"
#include "door/kit/files/drop_text.h"
#include "door/kit/files/values.h"

namespace kitfiles {

namespace {

// How a board writes line 9, the caller's time left.
enum class TimeLeft { minutes, seconds };

// Boards whose DOOR32.SYS departs from the format, told by the first word of
// line 4 (the board's name and version, "WWIV 5.9.0"), any case.
struct BoardQuirk {
  std::string_view board;
  TimeLeft line9;
};
constexpr BoardQuirk kBoardQuirks[] = {
    {"WWIV", TimeLeft::seconds},  // WWIV 5 writes seconds, always: 18 minutes as 1080
};

const BoardQuirk* quirk_of(std::string_view board_line) {
  const std::string_view name = board_line.substr(0, board_line.find_first_of(" \t"));
  for (const BoardQuirk& quirk : kBoardQuirks)
    if (equal_no_case(name, quirk.board)) return &quirk;
  return nullptr;
}

// Line 9 is minutes; from a board that writes seconds there, seconds. Other
// boards seen writing seconds are caught as well: a value beyond a day that
// is a whole number of minutes is taken as seconds.
int32_t minutes_of_line9(int64_t value, const BoardQuirk* quirk) {
  if (quirk && quirk->line9 == TimeLeft::seconds) return clamp_minutes(value / 60);
  if (value > 1440 && value % 60 == 0) value /= 60;
  return clamp_minutes(value);
}

}  // namespace

bool read_door32_sys(platform::File& file, DropInfo& info) {
  DropLines lines(file, 20);
  if (lines.count() == 0) return false;
  info.comm_type = lines.line(1).empty() ? -1 : to_int32(lines.number(1));
  info.comm_handle = lines.line(2).empty() ? -1 : to_int32(lines.number(2));
  // Comm type 0 says "local" in the format's words, but boards on Linux
  // (WWIV always, Synchronet when the door uses standard I/O) write 0 for
  // remote callers joined to our standard input and output. Either way the
  // line is standard I/O, so the file's own minutes and emulation are kept
  // instead of the local-play defaults.
  info.local = false;
  info.baud = to_int32(lines.number(3));
  set_user_name(info, lines.line(6).empty() ? lines.line(7) : lines.line(6));
  set_user_alias(info, lines.line(7));
  info.security = to_count(lines.number(8));
  info.minutes_left = minutes_of_line9(lines.number(9), quirk_of(lines.line(4)));
  // 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 "maximum graphics"; 2 to 4 imply ANSI.
  int64_t emulation = lines.number(10);
  info.ansi = emulation >= 1 && emulation <= 4;
  info.avatar = emulation == 2;
  info.rip = emulation == 3;
  info.node = to_count(lines.number(11));
  return true;
}

}  // namespace kitfiles
