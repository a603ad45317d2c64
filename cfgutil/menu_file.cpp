#include "cfgutil/menu_file.h"

#include <vector>

#include "cfgutil/held_file.h"
#include "cfgutil/text.h"
#include "platform/file.h"

namespace cfgutil {

namespace {

constexpr size_t kPieceWidth = 509;
constexpr char kCtrlZ = 0x1a;
constexpr std::string_view kDoorName = "TAVR.EXE";

// Bytes a DOS text reader sees: everything before the first Ctrl-Z.
size_t visible_end(std::string_view content) {
  size_t z = content.find(kCtrlZ);
  return z == std::string_view::npos ? content.size() : z;
}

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
// a blank), and of that the last path component, DOS or Linux style.
std::string_view program_name(std::string_view line) {
  size_t start = 0;
  while (start < line.size() && is_blank(line[start])) ++start;
  size_t end = start;
  while (end < line.size() && !is_blank(line[end]) && line[end] != '\r' && line[end] != '\n') {
    ++end;
  }
  std::string_view program = line.substr(start, end - start);
  const size_t cut = program.find_last_of("/\\:");
  return cut == std::string_view::npos ? program : program.substr(cut + 1);
}

// The door's command line: the program it starts is TAVR.EXE, in any
// letter case. A line that merely holds the text (XTAVR.EXE, an argument,
// TAVR.EXE.BAK) is another module's.
bool names_door(std::string_view piece) { return same_letters(program_name(piece), kDoorName); }

std::string menu_path(const std::string& host_directory) {
  return trimmed(host_directory + kMenuName);
}

}  // namespace

std::string entry_command(const std::string& door_path) { return door_path + " /N:*"; }
std::string entry_title() { return "`$Grumbleby's Bar & Grill"; }

bool contains_entry(std::string_view content) {
  for (std::string_view piece : pieces(content)) {
    if (names_door(piece)) return true;
  }
  return false;
}

std::string without_entry(std::string_view content) {
  std::vector<std::string_view> lines = pieces(content);
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (names_door(lines[i])) {
      ++i;  // the title line that follows the command line
      continue;
    }
    out += lines[i];
  }
  out += content.substr(visible_end(content));  // a Ctrl-Z and what follows it stay
  return out;
}

std::string created_menu_text(const std::string& door_path) {
  return entry_command(door_path) + "\r\n" + entry_title();
}

std::string appended_menu_text(std::string_view content, const std::string& door_path) {
  size_t end = visible_end(content);
  std::string out(content.substr(0, end));
  if (!out.empty() && out.back() != '\n') out += "\r\n";
  out += entry_command(door_path) + "\r\n" + entry_title() + "\r\n";
  out += content.substr(end);
  return out;
}

bool read_whole_file(const std::string& path, std::string& out) {
  HeldFile held = hold_file(path, false);
  if (held.state != HeldFile::State::held) return false;
  out = std::move(held.content);
  return true;
}

bool find_entry(const std::string& host_directory) {
  std::string content;
  return read_whole_file(menu_path(host_directory), content) && contains_entry(content);
}

AddResult add_entry(const std::string& host_directory, const std::string& door_path, bool create) {
  HeldFile menu = hold_file(menu_path(host_directory), create);
  if (menu.state == HeldFile::State::missing) return AddResult::no_menu_file;
  if (menu.state == HeldFile::State::unreadable) return AddResult::unreadable;
  if (contains_entry(menu.content)) return AddResult::already_installed;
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

RemoveResult remove_entry(const std::string& host_directory) {
  HeldFile menu = hold_file(menu_path(host_directory), false);
  if (menu.state == HeldFile::State::missing) return RemoveResult::no_menu_file;
  if (menu.state == HeldFile::State::unreadable) return RemoveResult::unreadable;
  if (!contains_entry(menu.content)) return RemoveResult::not_installed;
  platform::Status status;
  if (save_replacing(menu, without_entry(menu.content), kMenuTempName, &status)) {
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
