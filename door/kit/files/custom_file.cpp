/*
 * Fills a DropInfo from a text file whose layout the caller supplies, one word for each line.
 * open() takes the first file in the search directories that opens and resets info to defaults;
 * each read_line() then consumes one line and stores it as its word says, so the calls must follow
 * the order of the file. finish() closes the file, settles the minutes and sets found. The open
 * file and its reading budget carry over between these calls; without an open file, read_line()
 * and finish() leave info alone.
 */
#include "door/kit/files/custom_file.h"

#include <algorithm>
#include <cstdint>

#include "door/kit/files/drop_text.h"
#include "door/kit/files/search.h"
#include "door/kit/files/values.h"

namespace kitfiles {

namespace {

constexpr size_t kCustomLineWidth = 254;

// The CustomFileLine words, in the kit's table order.
enum Word {
  kIgnore,
  kComPort,
  kFossilPort,
  kModemBPS,
  kLocalMode,
  kUserName,
  kUserFirstName,
  kUserLastName,
  kAlias,
  kHoursLeft,
  kMinutesLeft,
  kSecondsLeft,
  kANSI,
  kAVATAR,
  kPagePausing,
  kScreenLength,
  kScreenClearing,
  kSecurity,
  kCity,
  kNode,
  kSysopName,
  kSysopFirstName,
  kSysopLastName,
  kSystemName,
  kRIP,
  kWordCount
};
// word_index() returns a position in this table and the callers read it as a Word, so both lists
// must keep the same order.
constexpr std::string_view kWords[kWordCount] = {
    "Ignore",       "ComPort",        "FossilPort",    "ModemBPS",   "LocalMode",
    "UserName",     "UserFirstName",  "UserLastName",  "Alias",      "HoursLeft",
    "MinutesLeft",  "SecondsLeft",    "ANSI",          "AVATAR",     "PagePausing",
    "ScreenLength", "ScreenClearing", "Security",      "City",       "Node",
    "SysopName",    "SysopFirstName", "SysopLastName", "SystemName", "RIP"};

int word_index(std::string_view word) {
  for (int i = 0; i < kWordCount; ++i)
    if (equal_no_case(word, kWords[i])) return i;
  return -1;
}

// Minutes a HoursLeft, MinutesLeft or SecondsLeft line adds.
int64_t minutes_of(int word, const TimeValue& t) {
  const int64_t a = t.parts[0], b = t.parts[1], c = t.parts[2];
  if (word == kHoursLeft) return a * 60;
  if (word == kMinutesLeft) return t.count >= 2 ? a * 60 + b : a;
  if (t.count >= 3) return a * 60 + b + c / 60;
  return t.count == 2 ? a + b / 60 : a / 60;
}

void add_minutes(DropInfo& info, int64_t minutes) {
  // Held well inside 32 bits; the final clamp to 0..1440 comes in finish().
  info.minutes_left = static_cast<int32_t>(std::min<int64_t>(info.minutes_left + minutes, 1 << 20));
}

// Appends to whatever the name holds, while the first-name words overwrite it, so the first name
// has to be read before the last.
void add_name_part(std::string& name, std::string_view part, size_t width) {
  name = cut(name + " " + name_case(part), width);
}

}  // namespace

void apply_custom_line(std::string_view word, std::string_view line, DropInfo& info) {
  const int index = word_index(trim(word));
  const int16_t number = static_cast<int16_t>(read_number(line));
  switch (index) {
    case kComPort:
      // ComPort counts from 1: 1 is stored as port 0, and 0 becomes -1, which finish() turns into
      // a local visit.
      info.port = static_cast<int16_t>(number - 1);
      break;
    case kFossilPort:
      info.port = number;
      break;
    case kModemBPS:
      // Read again at full width, since a speed such as 115200 does not fit the 16 bits of number.
      info.baud = read_number(line);
      break;
    case kLocalMode:
      // A no leaves the flag as it was; this word can only switch local on.
      if (read_yes_no(line)) info.local = true;
      break;
    case kUserName:
    case kUserFirstName:
      info.user_name = cut(name_case(line), 34);
      break;
    case kUserLastName:
      add_name_part(info.user_name, line, 35);
      break;
    case kAlias:
      info.user_alias = cut(name_case(line), 35);
      break;
    case kHoursLeft:
    case kMinutesLeft:
    case kSecondsLeft:
      add_minutes(info, minutes_of(index, read_time(line)));
      break;
    case kANSI:
      info.ansi = read_yes_no(line);
      break;
    case kAVATAR:
      info.avatar = read_yes_no(line);
      break;
    case kRIP:
      info.rip = read_yes_no(line);
      break;
    case kPagePausing:
      info.page_pausing = read_yes_no(line);
      break;
    case kScreenClearing:
      info.screen_clearing = read_yes_no(line);
      break;
    case kScreenLength:
      if (number > 0) info.screen_length = number;
      break;
    case kSecurity:
      info.security = number;
      break;
    case kCity:
      info.location = cut(name_case(line), 25);
      break;
    case kNode:
      info.node = number;
      break;
    case kSysopName:
    case kSysopFirstName:
      info.sysop_name = cut(name_case(line), 38);
      break;
    case kSysopLastName:
      add_name_part(info.sysop_name, line, 39);
      break;
    case kSystemName:
      info.system_name = cut(line, 39);
      break;
    default:
      break;  // Ignore, and words the kit does not know
  }
}

bool CustomDropFile::open(const std::string& name, const std::string& bbs_dir, int16_t serial_port,
                          DropInfo& info) {
  if (name.empty()) return false;
  for (const std::string& dir : drop_file_dirs(bbs_dir)) {
    std::string path = join_path(dir, name);
    if (!is_readable_file(path)) continue;
    file_ = platform::File::open(path, "rt");
    if (!file_.is_open()) continue;
    budget_ = platform::text_budget(kMaxLines, kCustomLineWidth);
    info = DropInfo{};
    info.path = platform::resolve_case(path);
    info.kind = "CUSTOM";
    info.user_name = "Unknown User";
    info.location = "Unknown Location";
    info.ansi = true;
    info.screen_length = 23;
    info.security = 1;
    info.port = serial_port;
    return true;
  }
  return false;
}

void CustomDropFile::read_line(std::string_view word, DropInfo& info) {
  if (!file_.is_open()) return;
  std::string line;
  // When no further line can be read, the field keeps its default from open() or its earlier
  // value.
  if (!file_.read_cut_line(line, kCustomLineWidth, budget_)) return;
  apply_custom_line(word, trim(line), info);
}

void CustomDropFile::finish(DropInfo& info) {
  if (!file_.is_open()) return;
  file_.close();
  info.found = true;
  // A total of 0 becomes 60 before the clamp, so a negative total still ends at 0, and 2000 ends
  // at 1440.
  if (info.minutes_left == 0) info.minutes_left = 60;
  info.minutes_left = std::clamp<int32_t>(info.minutes_left, 0, 1440);
  if (info.port == -1) info.local = true;
}

}  // namespace kitfiles
