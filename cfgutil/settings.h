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

// The door's visit ledger beside TAVR.CFG.
inline constexpr const char* kLedgerName = "TAVR.DAT";

// Writes the file through the temporary TAVR.!!! and a rename, so that a
// failed write leaves the old file whole; the new file keeps the old one's
// owner, group and mode, and a linked TAVR.CFG its link (see held_file.h:
// where a temporary cannot keep the owner, the file is rewritten in place).
// Then makes the ledger TAVR.DAT, empty, when it is missing. Run as root,
// a TAVR.CFG or TAVR.DAT made here is given to the board's user: see
// board_files_owner(). Returns false on any failure of TAVR.CFG's save (the
// ledger's own is left to the door's check, tavrcheck, to name).
bool save_settings(const std::string& own_directory, const Settings& s);

// The directory whose owner and group TAVR.CFG and TAVR.DAT get when the
// utility, run as root, makes them: the host game's directory (its owner is
// the user the board runs the game and the door as, who writes the ledger at
// every visit, while the door directory itself may be root's so that no
// other user can change the programs in it); the door directory when the
// host game's directory is not there.
std::string board_files_owner(const std::string& own_directory, const Settings& s);

}  // namespace cfgutil
