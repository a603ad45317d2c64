// Reading the host game's INFO.<node>, a value per line.
#include "door/hostlink/info_file.h"

#include <algorithm>
#include <limits>

#include "door/hostlink/output.h"
#include "door/hostlink/share.h"
#include "door/hostlink/visit.h"
#include "door/kit/door.h"

namespace {

constexpr size_t kInfoWidth = 39;
constexpr int16_t kKeptLines = 64;  // lines read and kept of the file

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A line as the door uses it: up to its NUL, without the bytes a terminal
// would act on (control characters and DEL: an escape sequence in a dog's
// name would reach every caller through the news), line end and trailing
// blanks removed. Backtick colour codes are text and stay.
std::string clean_info_text(const std::string& line) {
  std::string text;
  for (const char c : line.substr(0, line.find('\0'))) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte != 127) text.push_back(c);
  }
  trim_right(text);
  return text;
}

// The first kKeptLines lines of the open file, each cut at 39 (the rest is
// not a line), and of the file no more than those at full width and a
// margin: a huge file costs what a small one does.
std::vector<std::string> read_info_lines(platform::File& file) {
  std::vector<std::string> lines;
  size_t budget = platform::text_budget(kKeptLines, kInfoWidth);
  std::string line;
  while (lines.size() < static_cast<size_t>(kKeptLines) &&
         file.read_cut_line(line, kInfoWidth, budget)) {
    lines.push_back(line);
  }
  return lines;
}

// The file's lines as they are now: those kept while the file is unchanged,
// else read afresh (and kept). nullptr when the file cannot be opened.
// Within one need (InfoNeed) the first look answers the rest until the door
// waits.
const std::vector<std::string>* current_info_lines() {
  auto& kept = visit.info_read;
  const std::string path = info_path();
  // A look within an open need answers for it until the door next waits.
  const auto looked = [&kept] {
    kept.looked_in_need = kept.needs_open > 0;
    kept.waits_at_look = door_waits();
    return &kept.lines;
  };
  if (kept.path == path && kept.looked_in_need && kept.waits_at_look == door_waits()) {
    return &kept.lines;
  }
  if (kept.path == path && platform::unchanged_since(path, kept.stamp)) return looked();
  platform::File file = share_open_existing(path, "rt");
  if (!file.is_open()) {
    kept.path.clear();
    kept.lines.clear();
    kept.stamp = {};
    kept.looked_in_need = false;
    return nullptr;
  }
  kept.lines = read_info_lines(file);
  kept.stamp = platform::stamp_of(file);  // under the lock, after the read
  kept.path = path;
  share_close(file);
  return looked();
}

// The player a text names, as the note file's name reads it: 16 bits.
int16_t player_of(const std::string& text) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(text_to_long(text))));
}

// What stands in for line `number` when the file cannot be read now, or
// names another player: the line as read at start-up, "0" before that.
std::string start_value(int16_t number) {
  const auto& kept = visit.info_at_start;
  if (kept.empty()) return "0";
  if (number < 1 || static_cast<size_t>(number) > kept.size()) return std::string();
  return kept[static_cast<size_t>(number - 1)];
}

}  // namespace

InfoNeed::InfoNeed() { ++visit.info_read.needs_open; }

InfoNeed::~InfoNeed() { end(); }

void InfoNeed::end() {
  if (ended_) return;
  ended_ = true;
  if (--visit.info_read.needs_open == 0) visit.info_read.looked_in_need = false;
}

std::string info_path() {
  std::string path = visit.host_directory + "INFO." + std::to_string(visit.node_number);
  trim_right(path);
  return path;
}

namespace {

void keep_start_values(const std::vector<std::string>& lines) {
  visit.info_at_start.clear();
  for (const std::string& line : lines) visit.info_at_start.push_back(clean_info_text(line));
  if (visit.info_at_start.empty()) visit.info_at_start.push_back(std::string());
  visit.player_number = player_of(visit.info_at_start[0]);
}

}  // namespace

void info_keep_start_values_from(platform::File& file) { keep_start_values(read_info_lines(file)); }

void info_keep_start_values() {
  visit.info_at_start.clear();
  if (const std::vector<std::string>* lines = current_info_lines()) keep_start_values(*lines);
}

std::string info_text(int16_t line) {
  const std::vector<std::string>* lines = current_info_lines();
  if (!lines) return start_value(line);
  const std::string first = lines->empty() ? std::string() : lines->front();
  // The host game rewrote the file for the node's next caller: not ours.
  if (!visit.info_at_start.empty() && player_of(clean_info_text(first)) != visit.player_number) {
    return start_value(line);
  }
  if (line < 1 || static_cast<size_t>(line) > lines->size()) return std::string();
  return clean_info_text((*lines)[static_cast<size_t>(line - 1)]);
}

int32_t held_to_32_bits(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int32_t text_to_long(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

int32_t info_long(int16_t line) { return text_to_long(info_text(line)); }

int16_t info_int(int16_t line) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(info_long(line))));
}

// Held one short of the lowest 32-bit value as well, so that a loss (the
// amount negated) never wraps.
int32_t level_times(int32_t factor) {
  const int64_t product = int64_t{info_long(2)} * factor;
  return held_to_32_bits(std::max<int64_t>(product, -std::numeric_limits<int32_t>::max()));
}

int32_t level_price(int16_t factor) {
  const int32_t price = level_times(factor);
  return price < 0 ? 0 : price;
}
