// DORINFOx.DEF (RBBS-PC, QuickBBS, RemoteAccess): 13 lines; the node is in the name.
#include "door/kit/files/drop_readers.h"
#include "door/kit/files/drop_text.h"
#include "platform/path.h"

namespace kitfiles {

bool read_dorinfo(platform::File& file, DropInfo& info) {
  DropLines lines(file, 20);
  if (lines.count() == 0) return false;
  info.port = port_from_com(lines.line(4));
  info.baud = to_int32(lines.number(5));  // "19200 BAUD,N,8,1"
  info.local =
      (!lines.line(4).empty() && info.port < 0) || (!lines.line(5).empty() && info.baud == 0);
  std::string name = lines.line(7);
  if (!lines.line(8).empty()) name += " " + lines.line(8);
  set_user_name(info, name);
  set_location(info, lines.line(9));
  // 0 plain; 1 and 2 mean ANSI to RBBS-PC boards and ANSI or AVATAR to
  // QuickBBS ones, so both count as ANSI only; 3 is RIP on EleBBS (ANSI too).
  int64_t graphics = lines.number(10);
  info.ansi = graphics >= 1 && graphics <= 3;
  info.security = to_count(lines.number(11));
  info.minutes_left = clamp_minutes(lines.number(12));
  return true;
}

int16_t dorinfo_node(std::string_view path) {
  std::string name = platform::base_name(std::string(path));
  if (name.size() != 12) return 0;
  char c = name[7];
  if (c >= '1' && c <= '9') return static_cast<int16_t>(c - '0');
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return (c >= 'A' && c <= 'Z') ? static_cast<int16_t>(c - 'A' + 10) : 0;
}

std::string dorinfo_name(int node) {
  char c = '1';
  if (node >= 1 && node <= 9) c = static_cast<char>('0' + node);
  if (node >= 10 && node <= 35) c = static_cast<char>('A' + node - 10);
  return std::string("DORINFO") + c + ".DEF";
}

}  // namespace kitfiles
