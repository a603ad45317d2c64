/*
 * Splits a line of the node configuration into keyword and value and stores what it says in a
 * NodeConfig. read_lines passes the pair from split_config_line to apply_config_keyword, which
 * runs the matching row of kKeywords; the row converts the text, mostly with the readers of
 * values.h. ConfigReading carries the state shared between lines: the NodeConfig, today's weekday
 * and the custom drop file. Lines act in the order they come, so a repeated plain setting keeps
 * its last value, while CustomFileName depends on what earlier lines have set.
 */
#include "door/kit/files/node_config.h"

#include "door/kit/files/values.h"

namespace kitfiles {

namespace {

// Wider than the longest name in kKeywords (FileListDescriptionColour, 25 characters), so the cut
// spoils no match: a longer word is cut to 32 characters and still matches no row.
constexpr size_t kKeywordWidth = 32;

// Paths are kept whole: the DOS widths (59 for BBSDir, 79 for the others)
// would cut an ordinary Linux board's node directory and send the search
// astray. The line's own limit of 256 characters still holds.

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Keeps the low 16 bits as a signed value: 40000 comes out as -25536, and text without a digit as
// 0. Rows that need a range check it themselves.
int16_t number(std::string_view value) { return static_cast<int16_t>(read_number(value)); }

// A colour that works out to black on black would hide the text: the default stands instead.
int colour_or(std::string_view value, int fallback) {
  // Only a result of 0 takes the fallback. A value with no colour word reads as 7, where
  // read_colour starts, and is kept.
  int colour = read_colour(value);
  return colour != 0 ? colour : fallback;
}

// Only the first two parts count; a third one is dropped. 17:30 gives 1050, while 25:00 gives 1500
// and is held at 1440, the end of the day.
int minutes_of(const TimeValue& t) {
  int minutes = t.parts[0] * 60 + t.parts[1];
  return minutes > 24 * 60 ? 24 * 60 : minutes;
}

void set_paging_hours(std::string_view value, NodeConfig& config) {
  TimeValue start = read_time(value);
  // The second time is read from where the first one stopped: in "9:00 17:30" that is the blank,
  // which read_time skips, so the two are 540 and 1050 minutes. With a single time the remaining
  // text is empty and the end becomes 0.
  TimeValue end = read_time(value.substr(start.end));
  config.paging_today_set = true;
  config.paging_start_min = minutes_of(start);
  config.paging_end_min = minutes_of(end);
}

// DoorDir keeps a trailing separator only on a root ("/", "C:\") or a
// one-character value.
std::string door_dir_of(std::string_view value) {
  std::string dir(value);
  // An empty value counts as a root too, which keeps back() from being called on an empty string.
  // "C:\" has three characters with a colon in second place and stays whole; "C:\DOORS\" loses its
  // last separator.
  bool root = dir.size() <= 1 || (dir.size() == 3 && dir[1] == ':');
  if (!root && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir;
}

// The whole name has to match, in any case; a name with anything added to it gets the standard
// style.
StatusStyle style_of(std::string_view name) {
  if (equal_no_case(name, "REMOTEACCESS")) return StatusStyle::remote_access;
  if (equal_no_case(name, "WILDCAT")) return StatusStyle::wildcat;
  if (equal_no_case(name, "PCBOARD")) return StatusStyle::pcboard;
  return StatusStyle::standard;
}

// CP437 or UTF8 (also written "UTF-8"), any case; anything else is Detect,
// and a value that is not "Detect" either is kept for the setup check.
void set_character_set(std::string_view value, NodeConfig& config) {
  // Cleared first, so that a name kept from an earlier unknown value does not outlive a later
  // valid line.
  config.character_set_unknown.clear();
  if (equal_no_case(value, "CP437")) {
    config.character_set = CharacterSet::cp437;
  } else if (equal_no_case(value, "UTF8") || equal_no_case(value, "UTF-8")) {
    config.character_set = CharacterSet::utf8;
  } else {
    config.character_set = CharacterSet::detect;
    if (!equal_no_case(value, "Detect")) config.character_set_unknown = std::string(value);
  }
}

int16_t fifo_trigger_of(int16_t size) {
  // Only these four sizes pass; 0, 16 or a negative number becomes 4.
  return (size == 1 || size == 4 || size == 8 || size == 14) ? size : 4;
}

void open_custom_file(std::string_view value, ConfigReading& r) {
  NodeConfig& c = r.config;
  // The first custom file that opens wins, and a LocalMode line stops the search only if it comes
  // before this one.
  if (r.custom.is_open() || c.custom.found || c.local_mode) return;
  std::string name(value);
  // The directory and port are used as they stand now, so BBSDir and SerialPort lines must come
  // before CustomFileName to have an effect. The name is stored only on success; after a failure a
  // later CustomFileName line may try again.
  if (r.custom.open(name, c.bbs_dir, c.serial_port, c.custom)) c.custom_file_name = name;
}

void paging_hours_on(int weekday, std::string_view value, ConfigReading& r) {
  // Lines for other days are dropped unread, so paging_today_set stays as it was unless today's
  // own line appears.
  if (weekday == r.weekday) set_paging_hours(value, r.config);
}

// The keywords, in the kit's table order, and two of our own (Telnet,
// CharacterSet) at the end; each with what it sets. A name matches without
// regard to case.
struct KeywordRow {
  std::string_view name;
  // A plain function pointer, so a row's lambda can capture nothing: all it works on comes through
  // the value and the ConfigReading.
  void (*apply)(std::string_view value, ConfigReading& r);
};
using V = std::string_view;
using R = ConfigReading;
// Rows that leave their value unnamed are switches: the keyword alone turns them on, and even
// "NoFossil No" sets no_fossil. The indexes into file_list_colours and popup_menu_colours fix
// which entry holds which colour, so whatever reads those arrays has to use the same order.
constexpr KeywordRow kKeywords[] = {
    {"Node", [](V v, R& r) { r.config.node = number(v); }},
    {"BBSDir", [](V v, R& r) { r.config.bbs_dir = std::string(v); }},
    {"DoorDir", [](V v, R& r) { r.config.door_dir = door_dir_of(v); }},
    {"LogFileName", [](V v, R& r) { r.config.log_file_name = std::string(v); }},
    {"DisableLogging", [](V, R& r) { r.config.disable_logging = true; }},
    {"SundayPagingHours", [](V v, R& r) { paging_hours_on(0, v, r); }},
    {"MondayPagingHours", [](V v, R& r) { paging_hours_on(1, v, r); }},
    {"TuesdayPagingHours", [](V v, R& r) { paging_hours_on(2, v, r); }},
    {"WednesdayPagingHours", [](V v, R& r) { paging_hours_on(3, v, r); }},
    {"ThursdayPagingHours", [](V v, R& r) { paging_hours_on(4, v, r); }},
    {"FridayPagingHours", [](V v, R& r) { paging_hours_on(5, v, r); }},
    {"SaturdayPagingHours", [](V v, R& r) { paging_hours_on(6, v, r); }},
    {"MaximumDoorTime", [](V v, R& r) { r.config.maximum_door_time = number(v); }},
    {"SysopName", [](V v, R& r) { r.config.sysop_name = cut(v, 39); }},
    {"SystemName", [](V v, R& r) { r.config.system_name = cut(v, 39); }},
    {"SwappingDisable", [](V, R& r) { r.config.swapping_disable = true; }},
    {"SwappingDir", [](V v, R& r) { r.config.swapping_dir = std::string(v); }},
    {"SwappingNoEMS", [](V, R& r) { r.config.swapping_no_ems = true; }},
    {"LockedBPS",
     [](V v, R& r) { r.config.locked_bps = static_cast<int32_t>(read_long_number(v)); }},
    {"SerialPort", [](V v, R& r) { r.config.serial_port = number(v); }},
    {"CustomFileName", [](V v, R& r) { open_custom_file(v, r); }},
    {"CustomFileLine", [](V v, R& r) { r.custom.read_line(v, r.config.custom); }},
    {"InactivityTimeout",
     [](V v, R& r) {
       int16_t seconds = number(v);  // signed 16 bits: 40000 is negative
       // Zero and negative results are both stored as 0: 40000 wraps to -25536 and ends up as 0.
       r.config.inactivity_timeout = seconds > 0 ? seconds : 0;
     }},
    {"PageDuration", [](V v, R& r) { r.config.page_duration = number(v); }},
    {"ChatUserColour", [](V v, R& r) { r.config.chat_user_colour = colour_or(v, 15); }},
    {"ChatSysopColour", [](V v, R& r) { r.config.chat_sysop_colour = colour_or(v, 12); }},
    {"FileListTitleColour", [](V v, R& r) { r.config.file_list_colours[0] = read_colour(v); }},
    {"FileListNameColour", [](V v, R& r) { r.config.file_list_colours[1] = read_colour(v); }},
    {"FileListSizeColour", [](V v, R& r) { r.config.file_list_colours[2] = read_colour(v); }},
    {"FileListDescriptionColour",
     [](V v, R& r) { r.config.file_list_colours[3] = read_colour(v); }},
    {"FileListOfflineColour", [](V v, R& r) { r.config.file_list_colours[4] = read_colour(v); }},
    {"Personality",
     [](V v, R& r) {
       r.config.personality = cut(v, 32);
       // Judged on the stored name, after the cut to 32 characters, so name and style always come
       // from the same text.
       r.config.personality_style = style_of(r.config.personality);
     }},
    {"NoFossil", [](V, R& r) { r.config.no_fossil = true; }},
    {"PortAddress", [](V v, R& r) { r.config.port_address = read_hex_number(v); }},
    {"PortIRQ",
     [](V v, R& r) {
       int16_t irq = number(v);
       // A number outside 1 to 14 leaves port_irq as it was, so a bad line does not undo an
       // earlier good one.
       if (irq >= 1 && irq <= 14) r.config.port_irq = irq;
     }},
    {"ReceiveBuffer", [](V v, R& r) { r.config.receive_buffer = number(v) ? number(v) : 256; }},
    {"TransmitBuffer", [](V v, R& r) { r.config.transmit_buffer = number(v) ? number(v) : 3072; }},
    {"PagePromptColour", [](V v, R& r) { r.config.page_prompt_colour = read_colour(v); }},
    {"LocalMode", [](V, R& r) { r.config.local_mode = true; }},
    {"PopupMenuTitleColour", [](V v, R& r) { r.config.popup_menu_colours[0] = read_colour(v); }},
    {"PopupMenuBorderColour", [](V v, R& r) { r.config.popup_menu_colours[1] = read_colour(v); }},
    {"PopupMenuTextColour", [](V v, R& r) { r.config.popup_menu_colours[2] = read_colour(v); }},
    {"PopupMenuKeyColour", [](V v, R& r) { r.config.popup_menu_colours[3] = read_colour(v); }},
    {"PopupMenuHighlightColour",
     [](V v, R& r) { r.config.popup_menu_colours[4] = read_colour(v); }},
    {"PopupMenuHighKeyColour", [](V v, R& r) { r.config.popup_menu_colours[5] = read_colour(v); }},
    {"NoFIFO", [](V, R& r) { r.config.no_fifo = true; }},
    {"FIFOTriggerSize", [](V v, R& r) { r.config.fifo_trigger_size = fifo_trigger_of(number(v)); }},
    {"DisableDTR", [](V v, R& r) { r.config.disable_dtr = cut(v, 39); }},
    {"NoDTRDisable", [](V, R& r) { r.config.no_dtr_disable = true; }},
    {"Telnet", [](V v, R& r) { r.config.telnet = read_yes_no(v); }},
    {"CharacterSet", [](V v, R& r) { set_character_set(v, r.config); }},
};

}  // namespace

const char* character_set_name(CharacterSet set) {
  switch (set) {
    case CharacterSet::cp437:
      return "CP437";
    case CharacterSet::utf8:
      return "UTF8";
    case CharacterSet::detect:
      break;
  }
  // Reached by detect, and by a value outside the enumeration as well, so the result is never
  // null.
  return "Detect";
}

bool split_config_line(std::string_view line, std::string& keyword, std::string& value) {
  // Cut before anything else is looked at, so a ';' ends the line even inside a value: "SerialPort
  // 2 ; modem" leaves "SerialPort 2 ".
  size_t stop = line.find_first_of("\n\r;");
  if (stop != std::string_view::npos) line = line.substr(0, stop);
  size_t pos = 0;
  while (pos < line.size() && is_blank(line[pos])) ++pos;
  size_t start = pos;
  while (pos < line.size() && !is_blank(line[pos])) ++pos;
  // An empty line, or one with only blanks or a comment, ends here with keyword and value
  // untouched; the caller must not use them then, as they may still hold the previous line's text.
  if (pos == start) return false;
  keyword = cut(line.substr(start, pos - start), kKeywordWidth);
  // Starts after the whole word, not after its first 32 characters, so the tail of an overlong
  // keyword does not slip into the value.
  std::string_view rest = line.substr(pos);
  while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
  while (!rest.empty() && is_blank(rest.back())) rest.remove_suffix(1);
  // May be empty: a keyword standing alone still returns true, which the switch keywords rely on.
  value = std::string(rest);
  return true;
}

void apply_config_keyword(std::string_view keyword, std::string_view value, ConfigReading& r) {
  for (const KeywordRow& row : kKeywords) {
    if (equal_no_case(keyword, row.name)) {
      // The search ends at the first match, so a second row with the same name would not be
      // reached.
      row.apply(value, r);
      return;
    }
  }
  // not a keyword of the kit: ignored
}

}  // namespace kitfiles
