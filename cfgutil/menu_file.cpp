#include "cfgutil/menu_file.h"

#include <vector>

#include "cfgutil/held_file.h"
#include "cfgutil/text.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text_end.h"

namespace cfgutil {

namespace {

constexpr size_t kPieceWidth = 509;
constexpr std::string_view kDoorName = "TAVR.EXE";

// Bytes a DOS text reader sees: everything before the first Ctrl-Z.
size_t visible_end(std::string_view content) { return platform::text_length(content); }

// Splits the visible part into the pieces a 509-character line reader
// returns, each as its stored bytes (line end included). CR LF counts as
// one character.
std::vector<std::string_view> pieces(std::string_view content) {
  std::vector<std::string_view> out;
  size_t end = visible_end(content);
  size_t pos = 0;
  while (pos < end) {
    size_t start = pos;
    for (size_t count = 0; count < kPieceWidth && pos < end; ++count) {
      if (content[pos] == '\r' && pos + 1 < end && content[pos + 1] == '\n') {
        pos += 2;
        break;
      }
      if (content[pos++] == '\n') break;
    }
    out.push_back(content.substr(start, pos - start));
  }
  return out;
}

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper_key(static_cast<unsigned char>(a[i])) !=
        upper_key(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The program a command line starts: its first word (the arguments follow
// a blank).
std::string_view program_path(std::string_view line) {
  size_t start = 0;
  while (start < line.size() && is_blank(line[start])) ++start;
  size_t end = start;
  while (end < line.size() && !is_blank(line[end]) && line[end] != '\r' && line[end] != '\n') {
    ++end;
  }
  return line.substr(start, end - start);
}

// The last path component of the program, DOS or Linux style.
std::string_view program_name(std::string_view line) {
  std::string_view program = program_path(line);
  const size_t cut = program.find_last_of("/\\:");
  return cut == std::string_view::npos ? program : program.substr(cut + 1);
}

// A command line of the door program, this copy's or another's: the
// program it starts is TAVR.EXE, in any letter case. A line that merely
// holds the text (XTAVR.EXE, an argument, TAVR.EXE.BAK) is another
// module's.
bool names_door(std::string_view piece) { return same_letters(program_name(piece), kDoorName); }

// This door's command line: its program is written as Install writes it,
// the door's own path (by the system's rule for names: any letter case on
// Windows). Another spelling of a path (another copy's directory, a relative
// name, a link) is never taken for this door's.
bool names_this_door(std::string_view piece, const std::string& door_path) {
  return names_door(piece) && platform::same_path_text(std::string(program_path(piece)), door_path);
}

std::string menu_path(const std::string& host_directory) {
  return trimmed(host_directory + kMenuName);
}

}  // namespace

std::string entry_command(const std::string& door_path) { return door_path + " /N:*"; }
std::string entry_title() { return "`$Grumbleby's Bar & Grill"; }

MenuEntries entries_of(std::string_view content, const std::string& door_path) {
  MenuEntries found;
  for (std::string_view piece : pieces(content)) {
    if (!names_door(piece)) continue;
    if (names_this_door(piece, door_path)) {
      found.ours = true;
    } else if (found.other_copy.empty()) {
      found.other_copy = program_path(piece);
    }
  }
  return found;
}

bool contains_entry(std::string_view content, const std::string& door_path) {
  return entries_of(content, door_path).ours;
}

std::string without_entry(std::string_view content, const std::string& door_path) {
  const std::vector<std::string_view> lines = pieces(content);
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!names_this_door(lines[i], door_path)) {
      out += lines[i];
      continue;
    }
    // The title line that follows the command line goes with it, unless
    // it is a command line of the door itself (an entry that lost its
    // title, before another copy's or this door's next one).
    if (i + 1 < lines.size() && !names_door(lines[i + 1])) ++i;
  }
  out += content.substr(visible_end(content));  // a Ctrl-Z and what follows it stay
  return out;
}

std::string created_menu_text(const std::string& door_path) {
  return entry_command(door_path) + "\r\n" + entry_title();
}

std::string appended_menu_text(std::string_view content, const std::string& door_path) {
  return platform::with_text_added(
      content, entry_command(door_path) + "\r\n" + entry_title() + "\r\n", true);
}

bool read_whole_file(const std::string& path, std::string& out) {
  HeldFile held = hold_file(path, false);
  if (held.state != HeldFile::State::held) return false;
  out = std::move(held.content);
  return true;
}

bool find_entry(const std::string& host_directory, const std::string& door_path) {
  std::string content;
  return read_whole_file(menu_path(host_directory), content) && contains_entry(content, door_path);
}

AddResult add_entry(const std::string& host_directory, const std::string& door_path, bool create,
                    std::string* other_copy) {
  HeldFile menu = hold_file(menu_path(host_directory), create);
  if (menu.state == HeldFile::State::missing) return AddResult::no_menu_file;
  if (menu.state == HeldFile::State::unreadable) return AddResult::unreadable;
  const MenuEntries entries = entries_of(menu.content, door_path);
  if (other_copy) *other_copy = entries.other_copy;
  if (entries.ours) return AddResult::already_installed;
  // A file created just now holds the entry alone, its title without a
  // line end, as the host game's own installers leave it.
  const std::string text = menu.content.empty() ? created_menu_text(door_path)
                                                : appended_menu_text(menu.content, door_path);
  return save_in_place(menu, text) ? AddResult::added : AddResult::not_written;
}

bool create_menu_file(const std::string& host_directory, const std::string& door_path) {
  return add_entry(host_directory, door_path, true) == AddResult::added;
}

bool append_entry(const std::string& host_directory, const std::string& door_path) {
  return add_entry(host_directory, door_path, false) == AddResult::added;
}

RemoveResult remove_entry(const std::string& host_directory, const std::string& door_path,
                          std::string* other_copy) {
  HeldFile menu = hold_file(menu_path(host_directory), false);
  if (menu.state == HeldFile::State::missing) return RemoveResult::no_menu_file;
  if (menu.state == HeldFile::State::unreadable) return RemoveResult::unreadable;
  const MenuEntries entries = entries_of(menu.content, door_path);
  if (other_copy) *other_copy = entries.other_copy;
  if (!entries.ours) return RemoveResult::not_installed;
  platform::Status status;
  if (save_replacing(menu, without_entry(menu.content, door_path), kMenuTempName, &status)) {
    return RemoveResult::removed;
  }
  switch (status.step()) {
    case platform::Step::rename:
      return RemoveResult::rename_failed;
    case platform::Step::in_place:
      return RemoveResult::in_place_failed;
    default:
      return RemoveResult::temp_failed;
  }
}

}  // namespace cfgutil
