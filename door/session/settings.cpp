// The door's reader of TAVR.CFG.
#include "door/session/settings.h"

#include <string>

#include "door/hostlink/info_file.h"
#include "door/hostlink/output.h"
#include "door/hostlink/share.h"
#include "door/hostlink/visit.h"

namespace {

constexpr size_t kLineWidth = 125;  // the settings' 127-byte buffers
constexpr size_t kLines = 3;

// The next line, trimmed; false at the end of the file. A line longer than
// the width is cut there and its rest skipped, so it never becomes the next
// setting; of the file no more is read than the three lines at full width
// and a margin, so a huge file costs what a small one does.
bool read_setting_line(platform::File& file, std::string& line, size_t& budget) {
  line.clear();
  if (!file.read_cut_line(line, kLineWidth, budget)) return false;
  const size_t nul = line.find('\0');  // the settings are C texts: a NUL ends one
  if (nul != std::string::npos) line.resize(nul);
  trim_right(line);
  return true;
}

int16_t to_16_bits(int32_t value) {
  if (value > INT16_MAX) return INT16_MAX;
  if (value < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(value);
}

int16_t turns_from_line(const std::string& line) {
  const int32_t turns = text_to_long(line);
  return (turns < 1 || turns > 4) ? int16_t{1} : static_cast<int16_t>(turns);
}

}  // namespace

std::string settings_path() {
  std::string path = visit.program_directory + "TAVR.CFG";
  trim_right(path);
  return path;
}

int16_t read_settings_from(platform::File& file) {
  std::string line;
  size_t budget = platform::text_budget(kLines, kLineWidth);
  if (!read_setting_line(file, line, budget)) return 1;
  visit.host_directory = line;
  visit.turns_per_day = read_setting_line(file, line, budget) ? turns_from_line(line) : int16_t{1};
  visit.news_enabled =
      read_setting_line(file, line, budget) ? to_16_bits(text_to_long(line)) : int16_t{1};
  return 0;
}

int16_t read_settings() {
  platform::File file = share_open_existing(settings_path(), "rt");
  if (!file.is_open()) return 1;
  const int16_t result = read_settings_from(file);
  share_close(file);
  return result;
}
