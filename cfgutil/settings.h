// TAVR.CFG as the utility reads and writes it: three lines, CR LF each —
// the host game's directory (ending in '/'), the visits per day, and 1 or 0
// for the news.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

namespace cfgutil {

// Where the host game lives when nothing else is known: its usual folder on
// the system ("/opt/pawlands/"; on Windows "C:\\PAWLANDS\\").
extern const char* const kDefaultHostDirectory;
inline constexpr const char* kSettingsName = "TAVR.CFG";
// The save's temporary, beside the file TAVR.CFG finally names.
inline constexpr const char* kSettingsTempName = "TAVR.!!!";

struct Settings {
  std::string host_directory = kDefaultHostDirectory;  // used as a plain prefix of file names
  int16_t turns_per_day = 1;                           // 1..4 when typed; not checked when read
  int16_t news_enabled = 1;                            // 1: the door writes news
};

// Reads `own_directory` + "TAVR.CFG". A missing or empty file, or an empty
// first line, gives the default directory; a missing second or third line
// gives 1. The numbers are not range-checked. Of the file no more is read
// than its three lines at full width and a margin.
Settings load_settings(const std::string& own_directory);
// The same from a file the caller opened.
Settings settings_from(platform::File& file);

// The file's exact bytes for `s`.
std::string settings_text(const Settings& s);

// Writes the file through the temporary TAVR.!!! and a rename, so that a
// failed write leaves the old file whole; the new file keeps the old one's
// owner, group and mode, and a linked TAVR.CFG its link (see held_file.h:
// where a temporary cannot keep the owner, the file is rewritten in place).
// Returns false on any failure.
bool save_settings(const std::string& own_directory, const Settings& s);

}  // namespace cfgutil
