#include "door/kit/files/node_config.h"

#include "door/kit/files/values.h"

namespace kitfiles {

namespace {

constexpr size_t kKeywordWidth = 32;

// Paths are kept whole: the DOS widths (59 for BBSDir, 79 for the others)
// would cut an ordinary Linux board's node directory and send the search
// astray. The line's own limit of 256 characters still holds.

// The keywords, in the kit's table order, and one of our own (Telnet) at the end.
enum Keyword {
  kNode,
  kBBSDir,
  kDoorDir,
  kLogFileName,
  kDisableLogging,
  kSundayPagingHours,
  kMondayPagingHours,
  kTuesdayPagingHours,
  kWednesdayPagingHours,
  kThursdayPagingHours,
  kFridayPagingHours,
  kSaturdayPagingHours,
  kMaximumDoorTime,
  kSysopName,
  kSystemName,
  kSwappingDisable,
  kSwappingDir,
  kSwappingNoEMS,
  kLockedBPS,
  kSerialPort,
  kCustomFileName,
  kCustomFileLine,
  kInactivityTimeout,
  kPageDuration,
  kChatUserColour,
  kChatSysopColour,
  kFileListTitleColour,
  kFileListNameColour,
  kFileListSizeColour,
  kFileListDescriptionColour,
  kFileListOfflineColour,
  kPersonality,
  kNoFossil,
  kPortAddress,
  kPortIRQ,
  kReceiveBuffer,
  kTransmitBuffer,
  kPagePromptColour,
  kLocalMode,
  kPopupMenuTitleColour,
  kPopupMenuBorderColour,
  kPopupMenuTextColour,
  kPopupMenuKeyColour,
  kPopupMenuHighlightColour,
  kPopupMenuHighKeyColour,
  kNoFIFO,
  kFIFOTriggerSize,
  kDisableDTR,
  kNoDTRDisable,
  kTelnet,
  kKeywordCount
};
constexpr std::string_view kKeywords[kKeywordCount] = {"Node",
                                                       "BBSDir",
                                                       "DoorDir",
                                                       "LogFileName",
                                                       "DisableLogging",
                                                       "SundayPagingHours",
                                                       "MondayPagingHours",
                                                       "TuesdayPagingHours",
                                                       "WednesdayPagingHours",
                                                       "ThursdayPagingHours",
                                                       "FridayPagingHours",
                                                       "SaturdayPagingHours",
                                                       "MaximumDoorTime",
                                                       "SysopName",
                                                       "SystemName",
                                                       "SwappingDisable",
                                                       "SwappingDir",
                                                       "SwappingNoEMS",
                                                       "LockedBPS",
                                                       "SerialPort",
                                                       "CustomFileName",
                                                       "CustomFileLine",
                                                       "InactivityTimeout",
                                                       "PageDuration",
                                                       "ChatUserColour",
                                                       "ChatSysopColour",
                                                       "FileListTitleColour",
                                                       "FileListNameColour",
                                                       "FileListSizeColour",
                                                       "FileListDescriptionColour",
                                                       "FileListOfflineColour",
                                                       "Personality",
                                                       "NoFossil",
                                                       "PortAddress",
                                                       "PortIRQ",
                                                       "ReceiveBuffer",
                                                       "TransmitBuffer",
                                                       "PagePromptColour",
                                                       "LocalMode",
                                                       "PopupMenuTitleColour",
                                                       "PopupMenuBorderColour",
                                                       "PopupMenuTextColour",
                                                       "PopupMenuKeyColour",
                                                       "PopupMenuHighlightColour",
                                                       "PopupMenuHighKeyColour",
                                                       "NoFIFO",
                                                       "FIFOTriggerSize",
                                                       "DisableDTR",
                                                       "NoDTRDisable",
                                                       "Telnet"};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

int keyword_index(std::string_view keyword) {
  for (int i = 0; i < kKeywordCount; ++i)
    if (equal_no_case(keyword, kKeywords[i])) return i;
  return -1;
}

int16_t number(std::string_view value) { return static_cast<int16_t>(read_number(value)); }

// A colour that works out to black on black would hide the text: the default stands instead.
int colour_or(std::string_view value, int fallback) {
  int colour = read_colour(value);
  return colour != 0 ? colour : fallback;
}

int minutes_of(const TimeValue& t) {
  int minutes = t.parts[0] * 60 + t.parts[1];
  return minutes > 24 * 60 ? 24 * 60 : minutes;
}

void set_paging_hours(std::string_view value, NodeConfig& config) {
  TimeValue start = read_time(value);
  TimeValue end = read_time(value.substr(start.end));
  config.paging_today_set = true;
  config.paging_start_min = minutes_of(start);
  config.paging_end_min = minutes_of(end);
}

// DoorDir keeps a trailing separator only on a root ("/", "C:\") or a
// one-character value.
std::string door_dir_of(std::string_view value) {
  std::string dir(value);
  bool root = dir.size() <= 1 || (dir.size() == 3 && dir[1] == ':');
  if (!root && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir;
}

StatusStyle style_of(std::string_view name) {
  if (equal_no_case(name, "REMOTEACCESS")) return StatusStyle::remote_access;
  if (equal_no_case(name, "WILDCAT")) return StatusStyle::wildcat;
  if (equal_no_case(name, "PCBOARD")) return StatusStyle::pcboard;
  return StatusStyle::standard;
}

int16_t fifo_trigger_of(int16_t size) {
  return (size == 1 || size == 4 || size == 8 || size == 14) ? size : 4;
}

void open_custom_file(std::string_view value, ConfigReading& r) {
  NodeConfig& c = r.config;
  if (r.custom.is_open() || c.custom.found || c.local_mode) return;
  std::string name(value);
  if (r.custom.open(name, c.bbs_dir, c.serial_port, c.custom)) c.custom_file_name = name;
}

}  // namespace

bool split_config_line(std::string_view line, std::string& keyword, std::string& value) {
  size_t stop = line.find_first_of("\n\r;");
  if (stop != std::string_view::npos) line = line.substr(0, stop);
  size_t pos = 0;
  while (pos < line.size() && is_blank(line[pos])) ++pos;
  size_t start = pos;
  while (pos < line.size() && !is_blank(line[pos])) ++pos;
  if (pos == start) return false;
  keyword = cut(line.substr(start, pos - start), kKeywordWidth);
  std::string_view rest = line.substr(pos);
  while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
  while (!rest.empty() && is_blank(rest.back())) rest.remove_suffix(1);
  value = std::string(rest);
  return true;
}

void apply_config_keyword(std::string_view keyword, std::string_view value, ConfigReading& r) {
  NodeConfig& c = r.config;
  const int index = keyword_index(keyword);
  switch (index) {
    case kNode:
      c.node = number(value);
      break;
    case kBBSDir:
      c.bbs_dir = std::string(value);
      break;
    case kDoorDir:
      c.door_dir = door_dir_of(value);
      break;
    case kLogFileName:
      c.log_file_name = std::string(value);
      break;
    case kDisableLogging:
      c.disable_logging = true;
      break;
    case kSundayPagingHours:
    case kMondayPagingHours:
    case kTuesdayPagingHours:
    case kWednesdayPagingHours:
    case kThursdayPagingHours:
    case kFridayPagingHours:
    case kSaturdayPagingHours:
      if (index - kSundayPagingHours == r.weekday) set_paging_hours(value, c);
      break;
    case kMaximumDoorTime:
      c.maximum_door_time = number(value);
      break;
    case kSysopName:
      c.sysop_name = cut(value, 39);
      break;
    case kSystemName:
      c.system_name = cut(value, 39);
      break;
    case kSwappingDisable:
      c.swapping_disable = true;
      break;
    case kSwappingDir:
      c.swapping_dir = std::string(value);
      break;
    case kSwappingNoEMS:
      c.swapping_no_ems = true;
      break;
    case kLockedBPS:
      c.locked_bps = static_cast<int32_t>(read_long_number(value));
      break;
    case kSerialPort:
      c.serial_port = number(value);
      break;
    case kCustomFileName:
      open_custom_file(value, r);
      break;
    case kCustomFileLine:
      r.custom.read_line(value, c.custom);
      break;
    case kInactivityTimeout: {
      int16_t seconds = number(value);  // signed 16 bits: 40000 is negative
      c.inactivity_timeout = seconds > 0 ? seconds : 0;
      break;
    }
    case kPageDuration:
      c.page_duration = number(value);
      break;
    case kChatUserColour:
      c.chat_user_colour = colour_or(value, 15);
      break;
    case kChatSysopColour:
      c.chat_sysop_colour = colour_or(value, 12);
      break;
    case kFileListTitleColour:
    case kFileListNameColour:
    case kFileListSizeColour:
    case kFileListDescriptionColour:
    case kFileListOfflineColour:
      c.file_list_colours[index - kFileListTitleColour] = read_colour(value);
      break;
    case kPersonality:
      c.personality = cut(value, 32);
      c.personality_style = style_of(c.personality);
      break;
    case kNoFossil:
      c.no_fossil = true;
      break;
    case kPortAddress:
      c.port_address = read_hex_number(value);
      break;
    case kPortIRQ: {
      int16_t irq = number(value);
      if (irq >= 1 && irq <= 14) c.port_irq = irq;
      break;
    }
    case kReceiveBuffer:
      c.receive_buffer = number(value) ? number(value) : 256;
      break;
    case kTransmitBuffer:
      c.transmit_buffer = number(value) ? number(value) : 3072;
      break;
    case kPagePromptColour:
      c.page_prompt_colour = read_colour(value);
      break;
    case kLocalMode:
      c.local_mode = true;
      break;
    case kPopupMenuTitleColour:
    case kPopupMenuBorderColour:
    case kPopupMenuTextColour:
    case kPopupMenuKeyColour:
    case kPopupMenuHighlightColour:
    case kPopupMenuHighKeyColour:
      c.popup_menu_colours[index - kPopupMenuTitleColour] = read_colour(value);
      break;
    case kNoFIFO:
      c.no_fifo = true;
      break;
    case kFIFOTriggerSize:
      c.fifo_trigger_size = fifo_trigger_of(number(value));
      break;
    case kDisableDTR:
      c.disable_dtr = cut(value, 39);
      break;
    case kNoDTRDisable:
      c.no_dtr_disable = true;
      break;
    case kTelnet:
      c.telnet = read_yes_no(value);
      break;
    default:
      break;  // not a keyword of the kit: ignored
  }
}

}  // namespace kitfiles
