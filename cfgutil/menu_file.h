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

// A line (piece) of `content` is a command line of the door program when the
// program it starts (its first word's last path component, '/', '\\' or ':'
// separated) is TAVR.EXE in any letter case; the line after it is its
// title. It is this door's entry when that first word is `door_path`, the
// path Install writes (compared by the system's rule for names: byte for
// byte on Linux, any letter case on Windows); every other is another copy's
// (another door directory, or the path spelt another way), which this door
// never takes for its own.
struct MenuEntries {
  bool ours = false;       // this door's entry is listed
  std::string other_copy;  // the program path of the first other copy's entry, or ""
};
MenuEntries entries_of(std::string_view content, const std::string& door_path);
bool contains_entry(std::string_view content, const std::string& door_path);
// `content` without each of this door's command lines and the line after
// each; all other bytes (another copy's entry too) are kept as they are, in
// order.
std::string without_entry(std::string_view content, const std::string& door_path);
// A new file: the command line ended, the title not.
std::string created_menu_text(const std::string& door_path);
// `content` with the entry added after its last line (a last line without a
// line end gets one first, so the other module's line stays whole), both
// lines ended.
std::string appended_menu_text(std::string_view content, const std::string& door_path);

// File operations on host_directory + "3RDPARTY.MNU", each under the
// file's lock from its read to its last write (see held_file.h): entries
// are added in place, Uninstall's copy replaces the file through the
// temporary 3RDPARTY.!!! beside the file the name finally points to.
// This door's entry is listed; false also when the file is missing.
bool find_entry(const std::string& host_directory, const std::string& door_path);

enum class AddResult {
  added,
  already_installed,  // the file holds this door's entry; unchanged
  no_menu_file,       // missing (and not to be created)
  unreadable,         // there but cannot be read; unchanged
  not_written,        // the write failed; the file is as it was
};
// Adds the door's entry after the last line. `create`: a missing file is
// created holding the entry alone (the title without a line end).
// *other_copy (may be null): the program path of another copy's entry that
// the file lists, or "" (set whenever the file was read).
AddResult add_entry(const std::string& host_directory, const std::string& door_path, bool create,
                    std::string* other_copy = nullptr);
bool create_menu_file(const std::string& host_directory, const std::string& door_path);
bool append_entry(const std::string& host_directory, const std::string& door_path);

enum class RemoveResult {
  removed,          // the file now holds the copy without the entry
  no_menu_file,     // there is no menu file
  unreadable,       // the menu file is there but cannot be read; unchanged
  not_installed,    // the file holds no entry of this door; unchanged
  temp_failed,      // 3RDPARTY.!!! could not be written; the menu file is unchanged
  rename_failed,    // 3RDPARTY.!!! could not replace the menu file; it is unchanged
  in_place_failed,  // the in-place rewrite failed; the old bytes were put back
};
// The filtered copy goes to 3RDPARTY.!!! (the host game's own temporary
// name; a copy left there by an earlier run is replaced), takes the menu
// file's owner, group and mode, is synced and renamed over the menu file in
// one step. Where it cannot keep the owner (or the menu file has other hard
// links, or the directory may not be written) the menu file is rewritten in
// place. The temporary is removed again when anything fails.
// Only this door's entries go; *other_copy (may be null) as for add_entry.
RemoveResult remove_entry(const std::string& host_directory, const std::string& door_path,
                          std::string* other_copy = nullptr);

// The whole file as stored, read under its lock; false when it is missing,
// cannot be opened or cannot be read whole.
bool read_whole_file(const std::string& path, std::string& out);

}  // namespace cfgutil
