#include "cfgutil/settings.h"

#include "cfgutil/held_file.h"
#include "cfgutil/text.h"
#include "platform/file.h"

namespace cfgutil {

namespace {

constexpr size_t kDirectoryWidth = 125;  // characters of line 1 read at a time
constexpr size_t kNumberWidth = 125;

std::string settings_path(const std::string& own_directory) {
  return trimmed(own_directory + kSettingsName);
}

// The next line, at most `width` characters of it; the rest of a longer
// line is skipped, so it is never taken for the next setting. Of the file no
// more is read than its three lines at full width and a margin, so a huge
// file costs what a small one does.
bool read_setting_line(platform::File& f, std::string& line, size_t width, size_t& budget) {
  line.clear();
  return f.read_cut_line(line, width, budget);
}

}  // namespace

Settings load_settings(const std::string& own_directory) {
  platform::File f = platform::File::open(settings_path(own_directory), "rt");
  return settings_from(f);
}

Settings settings_from(platform::File& f) {
  Settings s;
  if (!f.is_open()) return s;
  std::string line;
  size_t budget = platform::text_budget(3, kDirectoryWidth);
  if (!read_setting_line(f, line, kDirectoryWidth, budget)) return s;
  s.host_directory = trimmed(line);
  if (read_setting_line(f, line, kNumberWidth, budget)) {
    s.turns_per_day = decimal_value(trimmed(line));
    if (read_setting_line(f, line, kNumberWidth, budget)) {
      s.news_enabled = decimal_value(trimmed(line));
    }
  }
  const std::string& dir = s.host_directory;
  if (dir.empty() || dir[0] == '\r' || dir[0] == '\n') s.host_directory = kDefaultHostDirectory;
  return s;
}

std::string settings_text(const Settings& s) {
  return s.host_directory + "\r\n" + std::to_string(s.turns_per_day) + "\r\n" +
         std::to_string(s.news_enabled) + "\r\n";
}

std::string board_files_owner(const std::string& own_directory, const Settings& s) {
  const std::string host = trimmed(s.host_directory);
  return platform::is_directory(host) ? host : own_directory;
}

bool save_settings(const std::string& own_directory, const Settings& s) {
  const std::string owner = board_files_owner(own_directory, s);
  const std::string path = settings_path(own_directory);
  HeldFile settings = hold_file(path, false);
  // A new file is made empty first, given to the board's user, then filled
  // through the temporary as a rewrite is: an empty TAVR.CFG is no setting
  // at all to the door and to this utility, as a missing one.
  if (settings.state == HeldFile::State::missing) settings = hold_file(path, true, owner);
  if (!save_replacing(settings, settings_text(s), kSettingsTempName)) return false;
  // The ledger the door counts visits in: there from now on, the board's
  // user's, also in a door directory only root may write.
  hold_file(trimmed(own_directory + kLedgerName), true, owner);
  return true;
}

}  // namespace cfgutil
