// The host game's add-on menu file 3RDPARTY.MNU: a text file of CR LF
// lines in which each module has two lines, the command line that starts it
// and the name the host game lists it under. The door's two lines are
//   <door path> /N:*
//   `$Grumbleby's Bar & Grill
// The host game reads the file as DOS text: lines of up to 509 characters
// (a longer line comes as several pieces, each counted as a line), CR LF or
// a lone LF as a line end, a Ctrl-Z as the end of the file.
#pragma once

#include <string>
#include <string_view>

namespace cfgutil {

inline constexpr const char* kMenuName = "3RDPARTY.MNU";
inline constexpr const char* kMenuTempName = "3RDPARTY.!!!";

// The two lines of the door's entry, without line ends.
std::string entry_command(const std::string& door_path);
std::string entry_title();

// True when a line (piece) of `content` holds "TAVR.EXE" in exactly this case.
bool contains_entry(std::string_view content);
// `content` without every line that holds "TAVR.EXE" and the line after
// each; all other bytes are kept as they are, in order.
std::string without_entry(std::string_view content);
// A new file: the command line ended, the title not.
std::string created_menu_text(const std::string& door_path);
// `content` with the entry added after its last line (a last line without a
// line end gets one first, so the other module's line stays whole), both
// lines ended.
std::string appended_menu_text(std::string_view content, const std::string& door_path);

// File operations on host_directory + "3RDPARTY.MNU". Every write goes
// through a temporary file renamed over the old one: the menu file is
// either the old one or the new one, never a half-written one.
bool find_entry(const std::string& host_directory);  // false also when the file is missing
bool create_menu_file(const std::string& host_directory, const std::string& door_path);
bool append_entry(const std::string& host_directory, const std::string& door_path);

enum class RemoveResult {
  removed,        // the file was replaced by the copy without the entry
  no_menu_file,   // the menu file could not be read
  temp_failed,    // 3RDPARTY.!!! could not be written; the menu file is unchanged
  rename_failed,  // 3RDPARTY.!!! could not replace the menu file; it is unchanged
};
// Writes the filtered copy to host_directory + "3RDPARTY.!!!" (the host
// game's own temporary name; a copy left there by an earlier run is
// replaced), gives it the menu file's permissions, syncs it and renames it
// over the menu file in one step. The temporary file is removed again when
// anything fails, and the menu file is then as it was.
RemoveResult remove_entry(const std::string& host_directory);

// The whole file as stored; false when it cannot be opened or read whole.
bool read_whole_file(const std::string& path, std::string& out);

}  // namespace cfgutil
